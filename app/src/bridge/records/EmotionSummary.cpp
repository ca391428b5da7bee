/*
 * Reads an EmotionSummary, with its name, occurrence count and average intensity, from a Qt JSON
 * value or a JSONNode through one schema; "avg_intensity" fills avgIntensity.
 */
#include "EmotionSummary.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema emotionSummarySchema{
    "EmotionSummary",
    member("name", &EmotionSummary::name),
    member("occurrences", &EmotionSummary::occurrences),
    member("avg_intensity", &EmotionSummary::avgIntensity),
};

} // namespace

EmotionSummary EmotionSummary::fromJson(const QJsonValue &value)
{
    return emotionSummarySchema.read(value);
}
EmotionSummary EmotionSummary::fromJson(const JSONNode &value)
{
    return emotionSummarySchema.read(value);
}
