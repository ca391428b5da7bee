/*
 * Wraps QFileDialog's static open, save and directory dialogs. Only saving remembers a folder,
 * kept in a function-local static for the whole run, and uses it with the suggested name to build
 * the dialog's starting path.
 */
#include "DesktopFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The folder of the last file saved through a dialog, for as long as the program runs.
QString &lastSaveFolder()
{
    // Initialised on first use; it stays empty until a save dialog returns a file.
    static QString folder;
    return folder;
}

} // namespace

QString DesktopFileDialogs::startPath(const QString &lastFolder, const QString &suggestedName)
{
    // An absolute suggested name is used as given, and any remembered folder is ignored.
    if (QDir::isAbsolutePath(suggestedName))
        return suggestedName;
    QString folder = lastFolder;
    // The fallback order is the remembered folder if it is still a directory, then Documents, then
    // home. For example, "report.csv" before any save starts in the Documents folder as
    // Documents/report.csv.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(suggestedName);
}

QString DesktopFileDialogs::openFile(QWidget *parent, const QString &caption, const QString &filter,
                                     const QString &directory)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString DesktopFileDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                                     const QString &filter)
{
    const QString chosen =
        QFileDialog::getSaveFileName(parent, caption, startPath(lastSaveFolder(), suggestedName), filter);
    // A cancelled dialog returns empty text and keeps the remembered folder.
    if (!chosen.isEmpty())
        lastSaveFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString DesktopFileDialogs::openDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}
