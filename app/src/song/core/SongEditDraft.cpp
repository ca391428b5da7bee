/*
 * Keeps per-song edit drafts in the app settings as one map keyed by song id. Every public call
 * first reads all drafts through drafts(), which merges in the earlier single-draft entry. Writing
 * calls then put the whole map back through store(), which drops that old entry, so the migration
 * is finished by the first save or removal. toMap and fromMap convert between an EditSnapshot and
 * its stored map, and fromMap checks the song id kept inside it.
 */
#include "SongEditDraft.h"

#include "bridge/AppSettings.h"

using namespace Qt::StringLiterals;

namespace {

// Any value not held as a string, a missing key included, reads as an empty text rather than as a
// converted one.
QString textOf(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Accepts a string list, or a list whose entries are all strings; one non-string entry makes the
// whole result empty rather than partly read.
QStringList tagsOf(const QVariantMap &map)
{
    const QVariant value = map.value(u"tags"_s);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList tags;
    for (const QVariant &entry : value.toList()) {
        if (entry.typeId() != QMetaType::QString)
            return {};
        tags.append(entry.toString());
    }
    return tags;
}

// The stored id must be a string equal to the requested one, so a draft filed under one key but
// naming another song is not taken.
bool belongsTo(const QVariantMap &map, const QString &songId)
{
    const QVariant id = map.value(u"songId"_s);
    return id.typeId() == QMetaType::QString && id.toString() == songId;
}

} // namespace

QVariantMap SongEditDraft::toMap(const QString &songId, const EditSnapshot &snapshot)
{
    return {{u"songId"_s, songId},          {u"title"_s, snapshot.title}, {u"genre"_s, snapshot.genre},
            {u"mood"_s, snapshot.mood},     {u"bpm"_s, snapshot.bpm},     {u"key"_s, snapshot.key},
            {u"lyrics"_s, snapshot.lyrics}, {u"notes"_s, snapshot.notes}, {u"tags"_s, snapshot.tags}};
}

std::optional<EditSnapshot> SongEditDraft::fromMap(const QVariantMap &map, const QString &songId)
{
    if (!belongsTo(map, songId))
        return std::nullopt;
    EditSnapshot snapshot;
    snapshot.title = textOf(map, u"title"_s);
    snapshot.genre = textOf(map, u"genre"_s);
    snapshot.mood = textOf(map, u"mood"_s);
    snapshot.bpm = textOf(map, u"bpm"_s);
    snapshot.key = textOf(map, u"key"_s);
    snapshot.lyrics = textOf(map, u"lyrics"_s);
    snapshot.notes = textOf(map, u"notes"_s);
    snapshot.tags = tagsOf(map);
    return snapshot;
}

QVariantMap SongEditDraft::drafts(const AppSettings &settings)
{
    QVariantMap all = settings.value(AppSettings::songEditDraftsKey());
    // A single draft with a missing or empty id is ignored, and one for a song that already has a
    // draft in the map is dropped, so the map wins.
    if (settings.contains(AppSettings::songEditDraftKey())) {
        const QVariantMap single = settings.value(AppSettings::songEditDraftKey());
        const QVariant id = single.value(u"songId"_s);
        if (id.typeId() == QMetaType::QString && !id.toString().isEmpty() && !all.contains(id.toString()))
            all.insert(id.toString(), single);
    }
    return all;
}

void SongEditDraft::store(AppSettings &settings, const QVariantMap &drafts)
{
    // An empty map removes the key instead of storing an empty map.
    if (drafts.isEmpty())
        settings.remove(AppSettings::songEditDraftsKey());
    else
        settings.setValue(AppSettings::songEditDraftsKey(), drafts);
    // The earlier version's single draft now lives among the drafts (or was served).
    if (settings.contains(AppSettings::songEditDraftKey()))
        settings.remove(AppSettings::songEditDraftKey());
}

std::optional<EditSnapshot> SongEditDraft::load(const AppSettings &settings, const QString &songId)
{
    const QVariantMap all = drafts(settings);
    const auto found = all.constFind(songId);
    if (found == all.cend())
        return std::nullopt;
    // toMap() on a value that is not a map gives an empty map, which then fails the id check in
    // fromMap.
    return fromMap(found->toMap(), songId);
}

void SongEditDraft::save(AppSettings &settings, const QString &songId, const EditSnapshot &snapshot)
{
    QVariantMap all = drafts(settings);
    // insert replaces any earlier draft for this song.
    all.insert(songId, toMap(songId, snapshot));
    store(settings, all);
}

void SongEditDraft::removeFor(AppSettings &settings, const QString &songId)
{
    QVariantMap all = drafts(settings);
    const bool had = all.remove(songId) > 0;
    // Writes back when something was removed or when the old single entry still exists, so a
    // removal also finishes the migration; otherwise the settings are left untouched.
    if (had || settings.contains(AppSettings::songEditDraftKey()))
        store(settings, all);
}

QStringList SongEditDraft::songIds(const AppSettings &settings)
{
    return drafts(settings).keys();
}
