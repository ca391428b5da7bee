#pragma once

#include <QObject>
#include <QString>

// Loads one of the application's own libraries on first use, so that what it links (the web
// engine, Qt Multimedia, Qt Print Support) is not loaded at start. Each library is a plugin
// whose one object offers the interface its feature works through. The libraries lie in
// lib/lyrantis/ beside the program's bin/ folder, in the build tree as in an installed copy,
// and are named lib<name>.so. A loaded library stays for the rest of the run.
class LibraryLoader
{
public:
    LibraryLoader() = delete;

    // The file of the library `name` (as "lyrantis_audio").
    static QString libraryPath(const QString &name);
    // Tests: another file to load for `name` (before the library was loaded).
    static void setLibraryPath(const QString &name, const QString &path);

    // The object of the library `name` as the interface its feature uses, loading the library
    // the first time; null when the library is missing, is not a plugin or offers another
    // interface, with the reason (naming the file) in `error` for the feature to report.
    template <typename Interface>
    static Interface *load(const QString &name, QString *error = nullptr)
    {
        return qobject_cast<Interface *>(instance(name, qobject_interface_iid<Interface *>(), error));
    }

private:
    static QObject *instance(const QString &name, const char *interfaceId, QString *error);
};
