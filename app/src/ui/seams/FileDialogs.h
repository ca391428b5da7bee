#pragma once

#include <QString>

class QWidget;

// Open and save panels. A filter reads as QFileDialog's ("JSON (*.json);;Text (*.txt)");
// an empty result means the user cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    virtual QString openFile(QWidget *parent, const QString &caption, const QString &filter,
                             const QString &directory = QString()) = 0;
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                             const QString &filter) = 0;
    virtual QString openDirectory(QWidget *parent, const QString &caption, const QString &directory = QString()) = 0;
};
