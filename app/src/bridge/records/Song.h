#pragma once

#include "bridge/records/AudioAnalysisResult.h"
#include "bridge/records/EcosystemMetadata.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class JSONNode;

// One section of a song's lyrics. Identity: section.
struct SongSection
{
    QString section{};
    QString lyrics{};
    std::optional<QString> chords{};
    std::optional<QString> guitarTab{};
    std::optional<double> energy{};
    std::optional<QString> dynamics{};

    static SongSection fromJson(const QJsonValue &value);
    static SongSection fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const SongSection &) const = default;
};

// How a song was generated (its "_meta" member).
struct SongMeta
{
    std::optional<QString> model{};
    std::optional<QString> provider{};
    std::optional<QString> mode{};

    static SongMeta fromJson(const QJsonValue &value);
    static SongMeta fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const SongMeta &) const = default;
};

// One article a song was drawn from.
struct ArticleSourceRef
{
    std::optional<QString> title{};
    std::optional<QString> sourceName{};
    std::optional<QString> published{};
    std::optional<QString> category{};

    static ArticleSourceRef fromJson(const QJsonValue &value);
    static ArticleSourceRef fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const ArticleSourceRef &) const = default;
};

// The material a song was drawn from: "source_info" of a whole song. (The library entry's
// "source_info" is a different record, SourceAttribution.)
struct SongSourceInfo
{
    std::optional<QString> contentType{};
    std::optional<QStringList> participants{};
    std::optional<QString> dateRangeStart{};
    std::optional<QString> dateRangeEnd{};
    std::optional<qint64> chunksExplored{};
    std::optional<qint64> totalMessages{};
    std::optional<QList<ArticleSourceRef>> articlesUsed{};

    static SongSourceInfo fromJson(const QJsonValue &value);
    static SongSourceInfo fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const SongSourceInfo &) const = default;
};

// Music-theory notes for a song.
struct MusicTheory
{
    std::optional<QString> chordProgression{};
    std::optional<QString> chordProgressionAnalysis{};
    std::optional<QString> scale{};
    std::optional<QString> timeSignature{};
    std::optional<QString> suggestedTempoFeel{};

    static MusicTheory fromJson(const QJsonValue &value);
    static MusicTheory fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const MusicTheory &) const = default;
};

// A whole song as the backend returns it. Every member is optional. Identity: id.
struct Song
{
    std::optional<QString> id{};
    std::optional<QString> createdAt{}; // ISO 8601, with or without fractional seconds
    std::optional<QString> updatedAt{};
    std::optional<bool> favorited{};
    std::optional<QString> person{}; // contact handle or name
    std::optional<QString> title{};
    std::optional<QString> genre{};
    std::optional<QString> mood{};
    std::optional<qint64> bpm{};
    std::optional<QString> key{};
    std::optional<QList<SongSection>> structure{};
    std::optional<QString> notes{};
    std::optional<QStringList> tags{};
    std::optional<QStringList> inspiredBy{}; // knowledge-graph node ids
    std::optional<SongMeta> meta{}; // "_meta"
    std::optional<QString> error{};
    std::optional<QString> contentType{}; // "conversation", "article", "manual", …
    std::optional<SongSourceInfo> songSourceInfo{}; // "source_info"
    std::optional<MusicTheory> musicTheory{};
    std::optional<QString> guitarTabs{};
    std::optional<QStringList> instrumentation{};
    std::optional<QString> midiFile{};
    std::optional<EcosystemMetadata> ecosystem{};
    std::optional<QString> audioFile{};
    std::optional<AudioAnalysisResult> audioMetadata{};

    static Song fromJson(const QJsonValue &value);
    static Song fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const Song &) const = default;
};
