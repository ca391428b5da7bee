#pragma once

#include "FileDialogs.h"

// The desktop's own file dialogs (QFileDialog).
class DesktopFileDialogs : public FileDialogs
{
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &filter, const QString &directory) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                     const QString &filter) override;
    QString openDirectory(QWidget *parent, const QString &caption, const QString &directory) override;

    // Where a save dialog starts for a suggested name: in `lastFolder` (the folder of the
    // last file saved) when it exists, else in Documents, else in the home folder. A
    // suggested absolute path is kept.
    static QString startPath(const QString &lastFolder, const QString &suggestedName);
};
