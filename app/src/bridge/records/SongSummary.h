#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class JSONNode;

// The article source of a library entry: "source_info" of a SongSummary. (A whole song's
// "source_info" is a different record, SongSourceInfo.) Read only.
struct SourceAttribution
{
    std::optional<QString> sourceName{};
    std::optional<QString> articleTitle{};
    std::optional<QString> category{};

    static SourceAttribution fromJson(const QJsonValue &value);
    static SourceAttribution fromJson(const JSONNode &value);
    bool operator==(const SourceAttribution &) const = default;
};

// One entry of the song library ("list_songs", "search_songs"). Identity: id. Read only.
struct SongSummary
{
    QString id{};
    QString title{};
    std::optional<QString> genre{};
    std::optional<QString> mood{};
    std::optional<QString> person{}; // contact handle or name
    bool favorited = false;
    std::optional<QStringList> tags{};
    std::optional<QString> createdAt{};
    std::optional<QString> provider{};
    std::optional<QString> contentType{};
    std::optional<SourceAttribution> sourceInfo{}; // "source_info"
    std::optional<QString> audioFile{};

    static SongSummary fromJson(const QJsonValue &value);
    static SongSummary fromJson(const JSONNode &value);
    bool operator==(const SongSummary &) const = default;
};
