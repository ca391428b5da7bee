#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The resolver's handle-to-name map ("ContactResolverCache") in a file of its own, as a JSON
// object. Large address books make this map megabytes; kept out of the settings, it is read
// and written off the GUI thread and no settings write has to carry it. Safe on any thread.
namespace ContactNameFile {

// The map in the application's data folder.
QString defaultPath();
// The stored map; nullopt when there is no file. A file that does not read as a map of
// texts gives an empty map.
std::optional<QHash<QString, QString>> read(const QString &path);
// Replaces the file at once (never half written), readable by its owner only.
bool write(const QString &path, const QHash<QString, QString> &map);

} // namespace ContactNameFile
