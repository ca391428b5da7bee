#pragma once

#include "bridge/AppError.h"

#include <QString>

// A file chosen for import that is larger than the backend takes for that kind of import.
// The sizes are the backend's own limits, checked here so that such a file is refused with
// words before anything is sent.
class ImportFileTooLarge : public AppError
{
public:
    enum class Kind { songFile, library, audio };

    // The largest file, in bytes, an import of the kind takes.
    static qint64 limitBytes(Kind kind);
    // Throws ImportFileTooLarge when the file at `path` is larger than the kind's limit; a
    // file that cannot be read is left for the backend to report.
    static void check(const QString &path, Kind kind);

    ImportFileTooLarge(QString fileName, qint64 size, Kind kind);
    QString localizedDescription() const override;

private:
    QString m_fileName;
    qint64 m_size;
    Kind m_kind;
};
