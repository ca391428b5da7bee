#pragma once

#include "ui/seams/FileDialogs.h"

#include <QList>
#include <QStringList>

// File dialogs for tests: each request takes the next preset answer (a path, or an
// empty text for Cancel); without one the dialog counts as cancelled. Every request is
// recorded.
class TestFileDialogs : public FileDialogs
{
public:
    enum class Kind { OpenFile, SaveFile, OpenDirectory };
    struct Request
    {
        Kind kind;
        QString caption;
        QString filter;
        QString suggestedName; // save: the suggested name; open: the start folder
    };

    QStringList nextAnswers;
    QList<Request> requests;

    QString openFile(QWidget *parent, const QString &caption, const QString &filter, const QString &directory) override;
    QString saveFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                     const QString &filter) override;
    QString openDirectory(QWidget *parent, const QString &caption, const QString &directory) override;

private:
    QString answer(Request request);
};
