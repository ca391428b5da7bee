/*
 * Keeps a text-to-text map as one compact JSON object in a file. read tells a missing file
 * (nullopt) apart from one that cannot be opened or parsed (empty map), and write creates the
 * folder first, then replaces the file through QSaveFile so a reader sees either the old content
 * or the new.
 */
#include "ContactNameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ContactNameFile {

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/ContactResolverCache.json"_s;
}

std::optional<QHash<QString, QString>> read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    QHash<QString, QString> map;
    // An existing file that cannot be opened gives an empty map, not nullopt, so callers treat it
    // as present but empty.
    if (!file.open(QIODevice::ReadOnly))
        return map;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return map;
    const QJsonObject object = document.object();
    map.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return QHash<QString, QString>(); // a map with anything but texts is ignored whole
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

bool write(const QString &path, const QHash<QString, QString> &map)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // commit() moves the finished temporary file over the target; on false the earlier file stays
    // as it was.
    return file.commit();
}

} // namespace ContactNameFile
