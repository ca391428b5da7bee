/*
 * Narrows and orders song summaries, and gathers the tag bar's list. Tags are compared under
 * Unicode canonical (NFC) equivalence. passing() checks each song's content type and tag, and
 * keeps the positions of those that pass. If favourites come first, it moves them ahead while
 * keeping their order, and apply() copies songs at those positions. computeAllTags() first
 * collects the distinct spellings and then merges spellings that share a canonical form. It sorts
 * the canonical forms by code point and returns the first spelling seen for each.
 */
#include "LibraryFilter.h"

#include "bridge/records/SongSummary.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Code point order (UTF-16 order differs for characters above the surrogates).
bool codePointLess(const QString &a, const QString &b)
{
    // Converting to UCS-4 compares a surrogate pair as one code point. U+1F600 sorts after U+FF61
    // here, while its high surrogate 0xD83D would put it first in UTF-16 order.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

// The canonical (NFC) form; text below U+0300 is already in it.
QString canonical(const QString &text)
{
    // Fast path: normalisation is skipped when every UTF-16 unit is below 0x300.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    return plain ? text : text.normalized(QString::NormalizationForm_C);
}

// Whether a song carries a tag canonically equal to `wanted` (given also in canonical form).
bool carries(const SongSummary &song, const QString &wanted, const QString &wantedCanonical)
{
    // A song with no tag list never matches a tag filter.
    if (!song.tags)
        return false;
    // The cheap equality checks run first, and a tag is normalised only when both fail.
    for (const QString &tag : *song.tags)
        if (tag == wanted || tag == wantedCanonical || canonical(tag) == wantedCanonical)
            return true;
    return false;
}

} // namespace

bool LibraryFilter::sameTag(const QString &a, const QString &b)
{
    return a == b || canonical(a) == canonical(b);
}

bool LibraryFilter::accepts(const SongSummary &song) const
{
    // With no tag set, only the content type decides. Unlike passing(), this normalises the wanted
    // tag on each call.
    return acceptsType(song) && (!tag || carries(song, *tag, canonical(*tag)));
}

bool LibraryFilter::acceptsType(const SongSummary &song) const
{
    // "conversation" excludes articles and manuals but keeps songs with no content type. "article"
    // and "manual" need an exact match. Any other value, such as "all", accepts every song.
    if (contentType == u"conversation"_s) {
        if (song.contentType && (*song.contentType == u"article"_s || *song.contentType == u"manual"_s))
            return false;
    } else if (contentType == u"article"_s || contentType == u"manual"_s) {
        // Comparing the optional with a QString fails for a song without a content type.
        if (song.contentType != contentType)
            return false;
    }
    return true;
}

QList<qsizetype> LibraryFilter::passing(const QList<SongSummary> &songs) const
{
    QList<qsizetype> positions;
    positions.reserve(songs.size());
    // Normalised once for the whole list rather than once per song.
    const QString wantedCanonical = tag ? canonical(*tag) : QString();
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (acceptsType(songs[i]) && (!tag || carries(songs[i], *tag, wantedCanonical)))
            positions.append(i);
    }
    if (favoritesFirst) {
        // The partition is stable, so favourites and the rest each keep the backend's order.
        std::stable_partition(positions.begin(), positions.end(), [&songs](qsizetype i) { return songs[i].favorited; });
    }
    return positions;
}

QList<SongSummary> LibraryFilter::apply(const QList<SongSummary> &songs) const
{
    QList<SongSummary> result;
    for (const qsizetype i : passing(songs))
        result.append(songs[i]);
    return result;
}

QStringList LibraryFilter::computeAllTags(const QList<SongSummary> &songs)
{
    // Distinct spellings first: a library repeats few tags many times.
    QStringList spellings;
    // Exact-spelling set: each distinct spelling is normalised only once below.
    QSet<QString> seen;
    for (const SongSummary &song : songs) {
        if (!song.tags)
            continue;
        for (const QString &tag : *song.tags) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                spellings.append(tag);
            }
        }
    }
    // Of two spellings with the same canonical form, such as precomposed and decomposed "café",
    // the one met first in song order is the one shown.
    QHash<QString, QString> byCanonical; // normalised form -> first spelling seen
    for (const QString &tag : std::as_const(spellings)) {
        QString form = canonical(tag);
        if (!byCanonical.contains(form))
            byCanonical.insert(std::move(form), tag);
    }
    QStringList keys = byCanonical.keys();
    // The sort uses the canonical keys, while the stored spellings are what is returned.
    std::sort(keys.begin(), keys.end(), codePointLess);
    QStringList tags;
    tags.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        tags.append(byCanonical.value(key));
    return tags;
}
