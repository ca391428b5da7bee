/*
 * Converts the production metadata of a song, and the three record types nested in it, to and from
 * JSON. Each type has its own schema, and each fromJson overload and toJson goes through that
 * schema. The outer schema's members hold the inner types: lighting_cues and energy_map are arrays
 * of LightingCue and EnergyMapEntry, and dsp_suggestions is one DSPSuggestions object.
 */
#include "EcosystemMetadata.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// Only section is a plain member, so a cue object may leave out description, color or intensity.
constexpr RecordCoding::Schema lightingCueSchema{
    "LightingCue",
    member("section", &LightingCue::section),
    member("description", &LightingCue::description),
    member("color", &LightingCue::color),
    member("intensity", &LightingCue::intensity),
};

constexpr RecordCoding::Schema energyMapEntrySchema{
    "EnergyMapEntry",
    member("section", &EnergyMapEntry::section),
    member("energy", &EnergyMapEntry::energy),
    member("dynamics", &EnergyMapEntry::dynamics),
};

// The JSON key "eq_notes" fills eqNotes, and effects is an optional list of strings.
constexpr RecordCoding::Schema dspSuggestionsSchema{
    "DSPSuggestions",
    member("reverb", &DSPSuggestions::reverb),
    member("compression", &DSPSuggestions::compression),
    member("effects", &DSPSuggestions::effects),
    member("eq_notes", &DSPSuggestions::eqNotes),
};

// The inner schemas are defined above this one, because a constexpr object must be declared before
// it is used. dsp_suggestions, lighting_cues and energy_map are members whose types are the
// records of those schemas.
constexpr RecordCoding::Schema ecosystemSchema{
    "EcosystemMetadata",
    member("visualizer_prompt", &EcosystemMetadata::visualizerPrompt),
    member("color_palette", &EcosystemMetadata::colorPalette),
    member("visual_mood", &EcosystemMetadata::visualMood),
    member("lighting_cues", &EcosystemMetadata::lightingCues),
    member("dsp_suggestions", &EcosystemMetadata::dspSuggestions),
    member("energy_map", &EcosystemMetadata::energyMap),
    member("source", &EcosystemMetadata::source),
};

} // namespace

LightingCue LightingCue::fromJson(const QJsonValue &value)
{
    return lightingCueSchema.read(value);
}
LightingCue LightingCue::fromJson(const JSONNode &value)
{
    return lightingCueSchema.read(value);
}
QJsonValue LightingCue::toJson() const
{
    return lightingCueSchema.write(*this);
}

EnergyMapEntry EnergyMapEntry::fromJson(const QJsonValue &value)
{
    return energyMapEntrySchema.read(value);
}
EnergyMapEntry EnergyMapEntry::fromJson(const JSONNode &value)
{
    return energyMapEntrySchema.read(value);
}
QJsonValue EnergyMapEntry::toJson() const
{
    return energyMapEntrySchema.write(*this);
}

DSPSuggestions DSPSuggestions::fromJson(const QJsonValue &value)
{
    return dspSuggestionsSchema.read(value);
}
DSPSuggestions DSPSuggestions::fromJson(const JSONNode &value)
{
    return dspSuggestionsSchema.read(value);
}
QJsonValue DSPSuggestions::toJson() const
{
    return dspSuggestionsSchema.write(*this);
}

EcosystemMetadata EcosystemMetadata::fromJson(const QJsonValue &value)
{
    return ecosystemSchema.read(value);
}
EcosystemMetadata EcosystemMetadata::fromJson(const JSONNode &value)
{
    return ecosystemSchema.read(value);
}
QJsonValue EcosystemMetadata::toJson() const
{
    return ecosystemSchema.write(*this);
}
