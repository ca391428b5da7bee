#pragma once

#include "EditSnapshot.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class AppSettings;

// The unfinished song edits, one for each song, kept in the settings under "SongEditDrafts"
// as a map from song id to a map of the song id and the form's eight fields. Writing one
// song's draft leaves every other song's. A single draft stored by an earlier version under
// "SongEditDraft" is taken over once as its song's draft (a draft already kept for that song
// wins) and the old entry is removed.
class SongEditDraft
{
public:
    SongEditDraft() = delete;

    // The stored draft when it belongs to the song; a missing or mistyped field reads empty.
    static std::optional<EditSnapshot> load(const AppSettings &settings, const QString &songId);
    static void save(AppSettings &settings, const QString &songId, const EditSnapshot &snapshot);
    // Removes the song's stored draft; another song's draft stays.
    static void removeFor(AppSettings &settings, const QString &songId);
    // The ids of the songs that have a draft.
    static QStringList songIds(const AppSettings &settings);

    // The stored form of a draft, and the reading of one.
    static QVariantMap toMap(const QString &songId, const EditSnapshot &snapshot);
    static std::optional<EditSnapshot> fromMap(const QVariantMap &map, const QString &songId);

private:
    // Every song's draft, the earlier version's single draft taken over.
    static QVariantMap drafts(const AppSettings &settings);
    static void store(AppSettings &settings, const QVariantMap &drafts);
};
