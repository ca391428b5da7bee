#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class JSONNode;

// The lighting cue of one section. Identity: section.
struct LightingCue
{
    QString section{};
    std::optional<QString> description{};
    std::optional<QString> color{}; // hexadecimal RGB text
    std::optional<double> intensity{};

    static LightingCue fromJson(const QJsonValue &value);
    static LightingCue fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const LightingCue &) const = default;
};

// The energy (0 to 1) and dynamics of one section. Identity: section.
struct EnergyMapEntry
{
    QString section{};
    std::optional<double> energy{};
    std::optional<QString> dynamics{};

    static EnergyMapEntry fromJson(const QJsonValue &value);
    static EnergyMapEntry fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const EnergyMapEntry &) const = default;
};

// Audio-processing suggestions.
struct DSPSuggestions
{
    std::optional<QString> reverb{};
    std::optional<QString> compression{};
    std::optional<QString> eqNotes{};
    std::optional<QStringList> effects{};

    static DSPSuggestions fromJson(const QJsonValue &value);
    static DSPSuggestions fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const DSPSuggestions &) const = default;
};

// Production metadata of a song (its "ecosystem" member).
struct EcosystemMetadata
{
    std::optional<QString> visualizerPrompt{};
    std::optional<QStringList> colorPalette{}; // hexadecimal RGB texts
    std::optional<QString> visualMood{};
    std::optional<QList<LightingCue>> lightingCues{};
    std::optional<DSPSuggestions> dspSuggestions{};
    std::optional<QList<EnergyMapEntry>> energyMap{};
    // "post-production" when made from an audio analysis; any other value is pre-production.
    std::optional<QString> source{};

    static EcosystemMetadata fromJson(const QJsonValue &value);
    static EcosystemMetadata fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const EcosystemMetadata &) const = default;
};
