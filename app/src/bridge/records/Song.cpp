/*
 * Defines the schemas for a song and its nested records and routes every fromJson and toJson
 * through them, so reading and writing follow one list of keys. Song's schema reads its nested
 * records by calling their own fromJson through the record codec. A failure deep inside therefore
 * gains a path such as Song.structure[1].lyrics before it reaches the caller.
 */
#include "Song.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// Only section and lyrics are required, so a section lacking either fails the whole song. Chords,
// dynamics, energy and guitar tab may be absent or null.
constexpr RecordCoding::Schema songSectionSchema{
    "SongSection",
    member("section", &SongSection::section),
    member("lyrics", &SongSection::lyrics),
    member("chords", &SongSection::chords),
    member("dynamics", &SongSection::dynamics),
    member("energy", &SongSection::energy),
    member("guitar_tab", &SongSection::guitarTab),
};

// All three members are optional, so an empty object reads as a SongMeta with no values and writes
// back as an empty object.
constexpr RecordCoding::Schema songMetaSchema{
    "SongMeta",
    member("model", &SongMeta::model),
    member("provider", &SongMeta::provider),
    member("mode", &SongMeta::mode),
};

// Every member is optional; a value that is present must still be text, so a numeric title fails
// the read.
constexpr RecordCoding::Schema articleSourceRefSchema{
    "ArticleSourceRef",
    member("title", &ArticleSourceRef::title),
    member("source_name", &ArticleSourceRef::sourceName),
    member("published", &ArticleSourceRef::published),
    member("category", &ArticleSourceRef::category),
};

// Participants is read as a list of text, so a null element inside it fails even though the member
// itself may be absent or null.
constexpr RecordCoding::Schema songSourceInfoSchema{
    "SongSourceInfo",
    member("content_type", &SongSourceInfo::contentType),
    member("participants", &SongSourceInfo::participants),
    member("date_range_start", &SongSourceInfo::dateRangeStart),
    member("date_range_end", &SongSourceInfo::dateRangeEnd),
    member("chunks_explored", &SongSourceInfo::chunksExplored),
    member("total_messages", &SongSourceInfo::totalMessages),
    member("articles_used", &SongSourceInfo::articlesUsed),
};

constexpr RecordCoding::Schema musicTheorySchema{
    "MusicTheory",
    member("chord_progression", &MusicTheory::chordProgression),
    member("chord_progression_analysis", &MusicTheory::chordProgressionAnalysis),
    member("scale", &MusicTheory::scale),
    member("time_signature", &MusicTheory::timeSignature),
    member("suggested_tempo_feel", &MusicTheory::suggestedTempoFeel),
};

// Every member is optional, yet a value that is present must have the right type. For example, a
// bpm of 120.5 or given as text still fails the read. The JSON keys "_meta" and "source_info" map
// to the fields meta and songSourceInfo.
constexpr RecordCoding::Schema songSchema{
    "Song",
    member("id", &Song::id),
    member("title", &Song::title),
    member("genre", &Song::genre),
    member("mood", &Song::mood),
    member("bpm", &Song::bpm),
    member("key", &Song::key),
    member("structure", &Song::structure),
    member("notes", &Song::notes),
    member("tags", &Song::tags),
    member("error", &Song::error),
    member("person", &Song::person),
    member("favorited", &Song::favorited),
    member("instrumentation", &Song::instrumentation),
    member("ecosystem", &Song::ecosystem),
    member("inspired_by", &Song::inspiredBy),
    member("created_at", &Song::createdAt),
    member("updated_at", &Song::updatedAt),
    member("_meta", &Song::meta),
    member("content_type", &Song::contentType),
    member("source_info", &Song::songSourceInfo),
    member("music_theory", &Song::musicTheory),
    member("guitar_tabs", &Song::guitarTabs),
    member("midi_file", &Song::midiFile),
    member("audio_file", &Song::audioFile),
    member("audio_metadata", &Song::audioMetadata),
};

} // namespace

// The two overloads give the same section or the same error text. The node overload finds all
// members in one pass over the object before reading them in schema order.
SongSection SongSection::fromJson(const QJsonValue &value)
{
    return songSectionSchema.read(value);
}
SongSection SongSection::fromJson(const JSONNode &value)
{
    return songSectionSchema.read(value);
}
QJsonValue SongSection::toJson() const
{
    return songSectionSchema.write(*this);
}

SongMeta SongMeta::fromJson(const QJsonValue &value)
{
    return songMetaSchema.read(value);
}
SongMeta SongMeta::fromJson(const JSONNode &value)
{
    return songMetaSchema.read(value);
}
QJsonValue SongMeta::toJson() const
{
    return songMetaSchema.write(*this);
}

ArticleSourceRef ArticleSourceRef::fromJson(const QJsonValue &value)
{
    return articleSourceRefSchema.read(value);
}
ArticleSourceRef ArticleSourceRef::fromJson(const JSONNode &value)
{
    return articleSourceRefSchema.read(value);
}
QJsonValue ArticleSourceRef::toJson() const
{
    return articleSourceRefSchema.write(*this);
}

SongSourceInfo SongSourceInfo::fromJson(const QJsonValue &value)
{
    return songSourceInfoSchema.read(value);
}
SongSourceInfo SongSourceInfo::fromJson(const JSONNode &value)
{
    return songSourceInfoSchema.read(value);
}
QJsonValue SongSourceInfo::toJson() const
{
    return songSourceInfoSchema.write(*this);
}

MusicTheory MusicTheory::fromJson(const QJsonValue &value)
{
    return musicTheorySchema.read(value);
}
MusicTheory MusicTheory::fromJson(const JSONNode &value)
{
    return musicTheorySchema.read(value);
}
QJsonValue MusicTheory::toJson() const
{
    return musicTheorySchema.write(*this);
}

Song Song::fromJson(const QJsonValue &value)
{
    return songSchema.read(value);
}
Song Song::fromJson(const JSONNode &value)
{
    return songSchema.read(value);
}
// Optional members without a value are left out of the written object, so a default Song writes as
// an empty object.
QJsonValue Song::toJson() const
{
    return songSchema.write(*this);
}
