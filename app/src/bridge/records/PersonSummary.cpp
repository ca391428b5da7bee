/*
 * Reads a person summary through one schema shared by both overloads. Name, role and chunk count
 * are all required, so a null role fails the read instead of becoming empty text.
 */
#include "PersonSummary.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema personSummarySchema{
    "PersonSummary",
    member("name", &PersonSummary::name),
    member("role", &PersonSummary::role),
    member("chunk_count", &PersonSummary::chunkCount),
};

} // namespace

PersonSummary PersonSummary::fromJson(const QJsonValue &value)
{
    return personSummarySchema.read(value);
}
PersonSummary PersonSummary::fromJson(const JSONNode &value)
{
    return personSummarySchema.read(value);
}
