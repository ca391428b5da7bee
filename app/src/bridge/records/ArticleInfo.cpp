/*
 * Reads one stored article from JSON through a single schema that both overloads share, so either
 * input form reads the same keys.
 */
#include "ArticleInfo.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// The backend's snake_case keys differ from several field names (source_id, fetched_at,
// source_name, word_count), so renaming either side means changing this mapping.
constexpr RecordCoding::Schema articleInfoSchema{
    "ArticleInfo",
    member("id", &ArticleInfo::id),
    member("source_id", &ArticleInfo::sourceId),
    member("title", &ArticleInfo::title),
    member("url", &ArticleInfo::url),
    member("author", &ArticleInfo::author),
    member("published", &ArticleInfo::published),
    member("fetched_at", &ArticleInfo::fetchedAt),
    member("summary", &ArticleInfo::summary),
    member("category", &ArticleInfo::category),
    member("source_name", &ArticleInfo::sourceName),
    member("word_count", &ArticleInfo::wordCount),
};

} // namespace

ArticleInfo ArticleInfo::fromJson(const QJsonValue &value)
{
    return articleInfoSchema.read(value);
}
ArticleInfo ArticleInfo::fromJson(const JSONNode &value)
{
    return articleInfoSchema.read(value);
}
