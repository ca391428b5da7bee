#include "LibraryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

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

void *LibraryLoader::resolve(const QString &name, const char *symbol, QString *error)
{
    // Never unloaded: what the library made lives on after the QLibrary is gone.
    QLibrary library(libraryPath(name));
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    void *found = reinterpret_cast<void *>(library.resolve(symbol));
    if (!found && error)
        *error = library.fileName() + u" has no "_s + QLatin1StringView(symbol);
    return found;
}
