#pragma once

#include <QString>

// Loads one of the application's own libraries on first use, so that what it links (Qt
// Multimedia, Qt Print Support) is not loaded at start. The libraries lie in lib/lyrantis/
// beside the program's bin/ folder, in the build tree as in an installed copy, and are named
// lib<name>.so. A loaded library stays for the rest of the run.
class LibraryLoader
{
public:
    LibraryLoader() = delete;

    // The file of the library `name` (as "lyrantis_audio").
    static QString libraryPath(const QString &name);
    // Tests: another file to load for `name` (before the library was loaded).
    static void setLibraryPath(const QString &name, const QString &path);

    // The export `symbol` of the library, loading it the first time; null (with the reason in
    // `error`) when the library cannot be loaded or lacks the export.
    static void *resolve(const QString &name, const char *symbol, QString *error = nullptr);
};
