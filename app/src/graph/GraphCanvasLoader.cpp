/*
 * Finds the graph web library's file, lets tests point elsewhere, and resolves the factory symbol,
 * caching it once it is found.
 */
#include "GraphCanvasLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace {

// A function-local static holds the override, and an empty string means the default path is used.
QString &pathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString GraphCanvasLoader::libraryPath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    // The path climbs from the executable's folder to lib/lyrantis, and cleanPath folds the ".."
    // away.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../lib/lyrantis/liblyrantis_graphweb.so"_s);
}

void GraphCanvasLoader::setLibraryPath(const QString &path)
{
    pathOverride() = path;
}

GraphCanvas::Factory GraphCanvasLoader::factory(QString *error)
{
    // Only a successful resolution is cached. After a failure the next call loads again, picking
    // up any path set in the meantime.
    static GraphCanvas::Factory loaded = nullptr;
    if (loaded)
        return loaded;
    // Never unloaded: the web engine stays for the rest of the run.
    QLibrary library(libraryPath());
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    loaded = reinterpret_cast<GraphCanvas::Factory>(library.resolve(GraphCanvas::factoryName));
    // A library that loads but lacks the symbol still returns null, and the reason names both the
    // file and the symbol.
    if (!loaded && error)
        *error = library.fileName() + u" has no "_s + QLatin1StringView(GraphCanvas::factoryName);
    return loaded;
}
