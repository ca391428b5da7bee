#pragma once

#include "bridge/records/Song.h"

#include <QString>
#include <QStringList>

// One state of the song edit form: its seven texts (the BPM as typed) and its tags.
struct EditSnapshot
{
    QString title{};
    QString genre{};
    QString mood{};
    QString bpm{};
    QString key{};
    QString lyrics{};
    QString notes{};
    QStringList tags{};

    // The form filled from a stored song: absent texts empty, the BPM in decimal, the
    // lyrics flattened into one text with a label line per section.
    static EditSnapshot fromSong(const Song &song);

    bool operator==(const EditSnapshot &) const = default;
};
