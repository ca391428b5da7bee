#pragma once

#include "bridge/records/SongSummary.h"

// One row of the library list: a song of the shared list the library model holds while the row
// shows (LibraryModel keeps that list), so narrowing 10,000 songs copies no song and no list.
struct LibraryRow
{
    const SongSummary *entry = nullptr;

    const SongSummary &song() const { return *entry; }
    // Equal when they show the same song (the same element, or equal records).
    bool operator==(const LibraryRow &other) const { return entry == other.entry || *entry == *other.entry; }
};
