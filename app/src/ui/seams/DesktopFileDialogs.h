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
};
