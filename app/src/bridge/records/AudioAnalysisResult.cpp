/*
 * Converts EnergyPoint and AudioAnalysisResult records to and from JSON through two RecordCoding
 * schemas. Each schema pairs a JSON key with a member pointer. Both fromJson overloads, one taking
 * a Qt value and one a JSONNode, give their input to the same schema, so the two input kinds read
 * the same keys. toJson writes through that schema as well.
 */
#include "AudioAnalysisResult.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema energyPointSchema{
    "EnergyPoint",
    member("time", &EnergyPoint::time),
    member("energy", &EnergyPoint::energy),
};

// Read and write match the key named here, not the member's own name. For example, the JSON key
// "energy_curve" fills energyCurve, and "backends_used" fills backendsUsed.
constexpr RecordCoding::Schema audioAnalysisSchema{
    "AudioAnalysisResult",
    member("bpm", &AudioAnalysisResult::bpm),
    member("key", &AudioAnalysisResult::key),
    member("duration", &AudioAnalysisResult::duration),
    member("chords", &AudioAnalysisResult::chords),
    member("instruments", &AudioAnalysisResult::instruments),
    member("energy_curve", &AudioAnalysisResult::energyCurve),
    member("spectral_centroid", &AudioAnalysisResult::spectralCentroid),
    member("genre_tags", &AudioAnalysisResult::genreTags),
    member("mood_tags", &AudioAnalysisResult::moodTags),
    member("midi_path", &AudioAnalysisResult::midiPath),
    member("backends_used", &AudioAnalysisResult::backendsUsed),
};

} // namespace

EnergyPoint EnergyPoint::fromJson(const QJsonValue &value)
{
    return energyPointSchema.read(value);
}
EnergyPoint EnergyPoint::fromJson(const JSONNode &value)
{
    return energyPointSchema.read(value);
}
QJsonValue EnergyPoint::toJson() const
{
    return energyPointSchema.write(*this);
}

AudioAnalysisResult AudioAnalysisResult::fromJson(const QJsonValue &value)
{
    return audioAnalysisSchema.read(value);
}
AudioAnalysisResult AudioAnalysisResult::fromJson(const JSONNode &value)
{
    return audioAnalysisSchema.read(value);
}
QJsonValue AudioAnalysisResult::toJson() const
{
    return audioAnalysisSchema.write(*this);
}
