#pragma once

#include "GraphCanvas.h"

#include <QString>

// Loads the graph web library, and with it the web engine, on first use. The library lies in
// lib/lyrantis/ beside the program's bin/ folder, in the build tree as in an installed copy.
class GraphCanvasLoader
{
public:
    GraphCanvasLoader() = delete;

    // The library's file.
    static QString libraryPath();
    // Tests: another file to load (before the library was loaded).
    static void setLibraryPath(const QString &path);

    // The library's factory, loading it the first time; null (with the reason in `error`)
    // when the library cannot be loaded or lacks the factory.
    static GraphCanvas::Factory factory(QString *error = nullptr);
};
