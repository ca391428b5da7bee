#pragma once

#include "bridge/records/SongSummary.h"

#include <QList>

// One row of the library list: a place in the shared song list it was taken from. Rows
// share that list instead of copying the songs, so narrowing 10,000 songs copies no song.
struct LibraryRow
{
    QList<SongSummary> songs;
    qsizetype index = 0;

    const SongSummary &song() const { return songs.at(index); }
    // Equal when they show the same song (the same element, or equal records).
    bool operator==(const LibraryRow &other) const { return &song() == &other.song() || song() == other.song(); }
};
