/*
 * Writes export files on the calling thread or, wrapped in QCoro tasks, through QtConcurrent. Each
 * writer returns an error text, or nothing on success. Output always goes through QSaveFile, so a
 * target is replaced only by a commit after every byte was written.
 */
#include "ExportFiles.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

std::optional<QString> ExportFiles::copyRegularFile(const QString &source, const QString &target)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    // Opened without blocking, so a fifo cannot hold us up; the type is read from what was opened.
    const int fd = ::open(sourcePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return source + u": "_s + qt_error_string(errno);
    struct stat info;
    // The type is checked on the opened descriptor, so the file read is the file that was checked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return source + u" is not a regular file"_s;
    }
    QFile in;
    // With AutoCloseHandle the QFile closes fd from here on; only a failed open leaves it to be
    // closed by hand.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return in.errorString();
    }

    QSaveFile out(target);
    // An uncommitted QSaveFile discards its temporary file when destroyed, so each early return
    // leaves the target untouched.
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    constexpr qint64 chunk = 64 * 1024;
    while (true) {
        const QByteArray bytes = in.read(chunk);
        // read() returns empty both at end of file and on error; error() tells the two apart.
        if (bytes.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                out.cancelWriting();
                return in.errorString();
            }
            break;
        }
        if (out.write(bytes) != bytes.size())
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

std::optional<QString> ExportFiles::writeText(const QString &target, const QString &text)
{
    QSaveFile file(target);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

// Arguments are taken by value, so the coroutine keeps its own copies while the worker runs.
QCoro::Task<std::optional<QString>> ExportFiles::copyRegularFileInBackground(QString source, QString target)
{
    QFuture<std::optional<QString>> copying = QtConcurrent::run(&ExportFiles::copyRegularFile, source, target);
    co_return co_await copying;
}

QCoro::Task<std::optional<QString>> ExportFiles::writeTextInBackground(QString target, QString text)
{
    QFuture<std::optional<QString>> writing = QtConcurrent::run(&ExportFiles::writeText, target, text);
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> ExportFiles::inBackground(std::function<std::optional<QString>()> write)
{
    QFuture<std::optional<QString>> writing = QtConcurrent::run(std::move(write));
    co_return co_await writing;
}
