/*
 * Reads the article store's totals from JSON. One schema pairs each key with its SourceStatusInfo
 * field, and both fromJson overloads, for a QJsonValue or a JSONNode, read through it.
 */
#include "SourceStatusInfo.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema sourceStatusInfoSchema{
    "SourceStatusInfo",
    member("total_sources", &SourceStatusInfo::totalSources),
    member("total_articles", &SourceStatusInfo::totalArticles),
    member("total_chunks", &SourceStatusInfo::totalChunks),
    member("categories", &SourceStatusInfo::categories),
};

} // namespace

SourceStatusInfo SourceStatusInfo::fromJson(const QJsonValue &value)
{
    return sourceStatusInfoSchema.read(value);
}
SourceStatusInfo SourceStatusInfo::fromJson(const JSONNode &value)
{
    return sourceStatusInfoSchema.read(value);
}
