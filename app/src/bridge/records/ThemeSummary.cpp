/*
 * Reads a knowledge-graph theme from JSON. One schema maps name and frequency, and both fromJson
 * overloads, QJsonValue and JSONNode, use it.
 */
#include "ThemeSummary.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema themeSummarySchema{
    "ThemeSummary",
    member("name", &ThemeSummary::name),
    member("frequency", &ThemeSummary::frequency),
};

} // namespace

ThemeSummary ThemeSummary::fromJson(const QJsonValue &value)
{
    return themeSummarySchema.read(value);
}
ThemeSummary ThemeSummary::fromJson(const JSONNode &value)
{
    return themeSummarySchema.read(value);
}
