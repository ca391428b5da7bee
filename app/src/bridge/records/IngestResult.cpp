/*
 * Reads the counts of one import from a Qt value or a parsed document node through one shared
 * schema, so both overloads accept and reject the same input.
 */
#include "IngestResult.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// All three counts are required and must be whole numbers, so a value such as 2.5 fails as
// corrupted data.
constexpr RecordCoding::Schema ingestResultSchema{
    "IngestResult",
    member("messages_found", &IngestResult::messagesFound),
    member("chunks_created", &IngestResult::chunksCreated),
    member("total_chunks", &IngestResult::totalChunks),
};

} // namespace

IngestResult IngestResult::fromJson(const QJsonValue &value)
{
    return ingestResultSchema.read(value);
}
IngestResult IngestResult::fromJson(const JSONNode &value)
{
    return ingestResultSchema.read(value);
}
