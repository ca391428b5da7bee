/*
 * Reads a ContentSourceInfo from a Qt JSON value or a JSONNode, and both overloads go through one
 * schema that ties each snake_case JSON key to its member.
 */
#include "ContentSourceInfo.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// Keys differ from member names where the JSON uses snake_case, e.g. "refresh_interval" fills
// refreshInterval and "last_fetched" fills lastFetched.
constexpr RecordCoding::Schema contentSourceInfoSchema{
    "ContentSourceInfo",
    member("id", &ContentSourceInfo::id),
    member("source_type", &ContentSourceInfo::sourceType),
    member("name", &ContentSourceInfo::name),
    member("url", &ContentSourceInfo::url),
    member("category", &ContentSourceInfo::category),
    member("refresh_interval", &ContentSourceInfo::refreshInterval),
    member("enabled", &ContentSourceInfo::enabled),
    member("last_fetched", &ContentSourceInfo::lastFetched),
    member("article_count", &ContentSourceInfo::articleCount),
    member("created_at", &ContentSourceInfo::createdAt),
};

} // namespace

ContentSourceInfo ContentSourceInfo::fromJson(const QJsonValue &value)
{
    return contentSourceInfoSchema.read(value);
}
ContentSourceInfo ContentSourceInfo::fromJson(const JSONNode &value)
{
    return contentSourceInfoSchema.read(value);
}
