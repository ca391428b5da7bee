/*
 * Reads a message-index contact from JSON. One schema maps name, chunk_count and the first and
 * last dates, and the QJsonValue and JSONNode overloads of fromJson share it.
 */
#include "VectorContact.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema vectorContactSchema{
    "VectorContact",
    member("name", &VectorContact::name),
    member("chunk_count", &VectorContact::chunkCount),
    member("first_date", &VectorContact::firstDate),
    member("last_date", &VectorContact::lastDate),
};

} // namespace

VectorContact VectorContact::fromJson(const QJsonValue &value)
{
    return vectorContactSchema.read(value);
}
VectorContact VectorContact::fromJson(const JSONNode &value)
{
    return vectorContactSchema.read(value);
}
