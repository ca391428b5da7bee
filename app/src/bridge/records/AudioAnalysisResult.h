#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class JSONNode;

// One point of an energy curve.
struct EnergyPoint
{
    double time = 0;
    double energy = 0;

    static EnergyPoint fromJson(const QJsonValue &value);
    static EnergyPoint fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const EnergyPoint &) const = default;
};

// The analysis of an audio file ("analysis" of "analyze_audio", "audio_metadata" of a song).
// Its tempo is a real, unlike a song's.
struct AudioAnalysisResult
{
    std::optional<double> bpm{};
    std::optional<QString> key{};
    std::optional<double> duration{};
    std::optional<QList<EnergyPoint>> energyCurve{};
    std::optional<double> spectralCentroid{};
    std::optional<QStringList> chords{};
    std::optional<QStringList> genreTags{};
    std::optional<QStringList> moodTags{};
    std::optional<QStringList> instruments{};
    std::optional<QString> midiPath{};
    std::optional<QStringList> backendsUsed{};

    static AudioAnalysisResult fromJson(const QJsonValue &value);
    static AudioAnalysisResult fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const AudioAnalysisResult &) const = default;
};
