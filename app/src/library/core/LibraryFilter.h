#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct SongSummary;

// How the library list is narrowed and ordered: by content type ("all", "conversation",
// "article", "manual"), by one tag, and favourites first. Plain value; apply() is pure.
struct LibraryFilter
{
    QString contentType = QStringLiteral("all");
    std::optional<QString> tag;
    bool favoritesFirst = false;

    // The songs that pass, in the backend's order (favourites moved ahead, stably, when on).
    QList<SongSummary> apply(const QList<SongSummary> &songs) const;
    // The same as positions in `songs`.
    QList<qsizetype> passing(const QList<SongSummary> &songs) const;
    bool accepts(const SongSummary &song) const;

    // Two tags are the same tag when their texts are canonically equivalent (case counts).
    static bool sameTag(const QString &a, const QString &b);

    // Every distinct tag of the songs (canonically equivalent texts are one tag), sorted by
    // code point after canonical normalisation, case-sensitive.
    static QStringList computeAllTags(const QList<SongSummary> &songs);

    bool operator==(const LibraryFilter &) const = default;

private:
    bool acceptsType(const SongSummary &song) const;
};
