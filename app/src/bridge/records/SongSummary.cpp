/*
 * Reads the song library's entry records from JSON. Each schema names its record type and pairs
 * every JSON key with the field it fills, so the key list here must be kept in step with the
 * structs. The two fromJson overloads of a record pass the same schema either a QJsonValue or a
 * JSONNode, so both input forms go through one mapping.
 */
#include "SongSummary.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema sourceAttributionSchema{
    "SourceAttribution",
    member("source_name", &SourceAttribution::sourceName),
    member("article_title", &SourceAttribution::articleTitle),
    member("category", &SourceAttribution::category),
};

constexpr RecordCoding::Schema songSummarySchema{
    "SongSummary",
    member("id", &SongSummary::id),
    member("title", &SongSummary::title),
    member("genre", &SongSummary::genre),
    member("mood", &SongSummary::mood),
    member("person", &SongSummary::person),
    member("favorited", &SongSummary::favorited),
    member("tags", &SongSummary::tags),
    member("provider", &SongSummary::provider),
    member("created_at", &SongSummary::createdAt),
    member("content_type", &SongSummary::contentType),
    member("source_info", &SongSummary::sourceInfo),
    member("audio_file", &SongSummary::audioFile),
};

} // namespace

SourceAttribution SourceAttribution::fromJson(const QJsonValue &value)
{
    return sourceAttributionSchema.read(value);
}
SourceAttribution SourceAttribution::fromJson(const JSONNode &value)
{
    return sourceAttributionSchema.read(value);
}

SongSummary SongSummary::fromJson(const QJsonValue &value)
{
    return songSummarySchema.read(value);
}
SongSummary SongSummary::fromJson(const JSONNode &value)
{
    return songSummarySchema.read(value);
}
