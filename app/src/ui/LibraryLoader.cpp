#include "LibraryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> &pathOverrides()
{
    static QHash<QString, QString> paths;
    return paths;
}

} // namespace

QString LibraryLoader::libraryPath(const QString &name)
{
    const QString path = pathOverrides().value(name);
    if (!path.isEmpty())
        return path;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../lib/lyrantis/lib"_s + name + u".so"_s);
}

void LibraryLoader::setLibraryPath(const QString &name, const QString &path)
{
    pathOverrides().insert(name, path);
}

QObject *LibraryLoader::instance(const QString &name, const char *interfaceId, QString *error)
{
    // Only a library that offered what was asked is kept: a failed one is tried again on the
    // next use.
    static QHash<QString, QObject *> loaded;
    if (QObject *object = loaded.value(name))
        return object;
    const QString path = libraryPath(name);
    const auto fail = [&](const QString &reason) -> QObject * {
        if (error)
            *error = u"Cannot load library "_s + path + u": "_s + reason;
        return nullptr;
    };
    if (!QFileInfo::exists(path))
        return fail(u"no such file"_s);
    // Never unloaded: what the library made lives on after the loader is gone.
    QPluginLoader plugin(path);
    QObject *object = plugin.instance();
    if (!object)
        return fail(plugin.errorString());
    if (!object->qt_metacast(interfaceId))
        return fail(u"it offers no "_s + QLatin1StringView(interfaceId));
    loaded.insert(name, object);
    return object;
}
