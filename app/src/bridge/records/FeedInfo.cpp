/*
 * Reads a FeedInfo, a name and a url, from a Qt JSON value or a JSONNode through one two-key
 * schema. This record is never written back.
 */
#include "FeedInfo.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema feedInfoSchema{
    "FeedInfo",
    member("name", &FeedInfo::name),
    member("url", &FeedInfo::url),
};

} // namespace

FeedInfo FeedInfo::fromJson(const QJsonValue &value)
{
    return feedInfoSchema.read(value);
}
FeedInfo FeedInfo::fromJson(const JSONNode &value)
{
    return feedInfoSchema.read(value);
}
