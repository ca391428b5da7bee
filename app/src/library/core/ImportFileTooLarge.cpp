/*
 * Gives each import kind a byte limit and refuses larger files with an exception that can describe
 * itself. check() reads the file's size through QFileInfo, compares it with limitBytes(), and
 * throws with the name, size and kind. localizedDescription() turns these into a sentence with
 * sizes in mebibytes.
 */
#include "ImportFileTooLarge.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 megabyte = 1024 * 1024;

// Sizes of 10 MB and above are truncated to whole numbers, and smaller ones keep one decimal:
// 2621440 bytes gives "2.5".
QString megabytes(qint64 bytes)
{
    const double size = double(bytes) / double(megabyte);
    return size >= 10 ? QString::number(qint64(size)) : QString::number(size, 'f', 1);
}

} // namespace

qint64 ImportFileTooLarge::limitBytes(Kind kind)
{
    switch (kind) {
    case Kind::songFile:
        return 5 * megabyte;
    case Kind::library:
        return 200 * megabyte;
    case Kind::audio:
        return 500 * megabyte;
    }
    // Reached only by a Kind value outside the listed cases, which gets a limit of 0.
    return 0;
}

void ImportFileTooLarge::check(const QString &path, Kind kind)
{
    const QFileInfo file(path);
    // A file that does not exist passes, and a file exactly at the limit passes as well.
    if (file.exists() && file.size() > limitBytes(kind))
        throw ImportFileTooLarge(file.fileName(), file.size(), kind);
}

ImportFileTooLarge::ImportFileTooLarge(QString fileName, qint64 size, Kind kind)
    : m_fileName(std::move(fileName)), m_size(size), m_kind(kind)
{
}

QString ImportFileTooLarge::localizedDescription() const
{
    QString what;
    switch (m_kind) {
    case Kind::songFile:
        what = u"Song files"_s;
        break;
    case Kind::library:
        what = u"Library files"_s;
        break;
    case Kind::audio:
        what = u"Audio files"_s;
        break;
    }
    // The limit is a whole number of mebibytes, so the integer division is exact; a 7 MB song file
    // reads "… is 7.0 MB. Song files can be imported up to 5 MB."
    return u"%1 is %2 MB. %3 can be imported up to %4 MB."_s.arg(m_fileName, megabytes(m_size), what,
                                                                 QString::number(limitBytes(m_kind) / megabyte));
}
