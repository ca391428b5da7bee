#include "DesktopFileDialogs.h"

#include <QDir>
#include <QFileDialog>

QString DesktopFileDialogs::openFile(QWidget *parent, const QString &caption, const QString &filter,
                                     const QString &directory)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString DesktopFileDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                                     const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedName, filter);
}

QString DesktopFileDialogs::openDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}
