#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Writes the files the song screen exports. Each returns the error text, none on success.
class ExportFiles
{
public:
    ExportFiles() = delete;

    // Copies source to target when source is a regular file (a link to one counts); a folder,
    // fifo, device or socket is refused without being read. The copy goes to a temporary file
    // beside target and is renamed over it, so a file already at target is replaced and a
    // failed copy leaves it as it was.
    static std::optional<QString> copyRegularFile(const QString &source, const QString &target);
    // Writes text as UTF-8 to target in one step (temporary file and rename).
    static std::optional<QString> writeText(const QString &target, const QString &text);

    // The same on a worker thread.
    static QCoro::Task<std::optional<QString>> copyRegularFileInBackground(QString source, QString target);
    static QCoro::Task<std::optional<QString>> writeTextInBackground(QString target, QString text);
    // Any write (returning its error text, none on success) on a worker thread.
    static QCoro::Task<std::optional<QString>> inBackground(std::function<std::optional<QString>()> write);
};
