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
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace

bool LibraryFilter::accepts(const SongSummary &song) const
{
    if (contentType == u"conversation"_s) {
        if (song.contentType && (*song.contentType == u"article"_s || *song.contentType == u"manual"_s))
            return false;
    } else if (contentType == u"article"_s || contentType == u"manual"_s) {
        if (song.contentType != contentType)
            return false;
    }
    if (tag && !(song.tags && song.tags->contains(*tag)))
        return false;
    return true;
}

QList<qsizetype> LibraryFilter::passing(const QList<SongSummary> &songs) const
{
    QList<qsizetype> positions;
    positions.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (accepts(songs[i]))
            positions.append(i);
    }
    if (favoritesFirst) {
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
    QHash<QString, QString> byCanonical; // normalised form -> first spelling seen
    for (const QString &tag : std::as_const(spellings)) {
        QString canonical = tag.normalized(QString::NormalizationForm_C);
        if (!byCanonical.contains(canonical))
            byCanonical.insert(std::move(canonical), tag);
    }
    QStringList keys = byCanonical.keys();
    std::sort(keys.begin(), keys.end(), codePointLess);
    QStringList tags;
    tags.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        tags.append(byCanonical.value(key));
    return tags;
}
