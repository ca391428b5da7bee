#pragma once

#include "bridge/records/Song.h"

#include <QList>
#include <QString>

// The items of the song screen's Theory menu for one song, in order, with their dividers.
class TheoryMenuItems
{
public:
    TheoryMenuItems() = delete;

    enum class Action {
        divider,
        generateChords,
        generateTabs,
        generateEcosystem,
        exportMIDI,
        exportMusicXML,
        enrichAll,
        generateAudio,
        alignLyrics,
        reAnalyzeAudio,
        postProductionEcosystem,
    };

    struct Item
    {
        Action action = Action::divider;
        QString text; // empty for a divider
        QString symbol;
        bool enabled = true;
        bool operator==(const Item &) const = default;
    };

    // Align needs an audio file (an empty path counts); re-analysis and post-production, and
    // the divider before them, are offered only then.
    static QList<Item> forSong(const Song &song);
};
