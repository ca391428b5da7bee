#pragma once

#include "EditSnapshot.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class AppSettings;

// The one unfinished song edit of the whole application, kept in the settings under
// "SongEditDraft" as a map of the song id and the form's eight fields. Every write
// replaces the entry, whichever song it held.
class SongEditDraft
{
public:
    SongEditDraft() = delete;

    // The stored draft when it belongs to the song; a missing or mistyped field reads empty.
    static std::optional<EditSnapshot> load(const AppSettings &settings, const QString &songId);
    static void save(AppSettings &settings, const QString &songId, const EditSnapshot &snapshot);
    // Removes the stored draft when it belongs to the song; another song's draft stays.
    static void removeFor(AppSettings &settings, const QString &songId);

    // The stored form of a draft, and the reading of one.
    static QVariantMap toMap(const QString &songId, const EditSnapshot &snapshot);
    static std::optional<EditSnapshot> fromMap(const QVariantMap &map, const QString &songId);
};
