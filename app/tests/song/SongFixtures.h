#pragma once

// The fixture songs of the song screen's tests.

#include "bridge/records/Song.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace SongFixtures {

inline QJsonValue json(const char *name)
{
    QFile file(QString::fromUtf8(LYRANTIS_TEST_DIR "/song/fixtures/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every field set (a conversation song with theory, tabs, ecosystem, audio and analysis).
inline Song full()
{
    return Song::fromJson(json("song_full.json"));
}

// Only an id.
inline Song empty()
{
    return Song::fromJson(json("song_empty.json"));
}

} // namespace SongFixtures
