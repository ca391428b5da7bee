/*
 * Reads contacts from vCard files in one folder and all its subfolders. The folder comes from an
 * environment variable or the generic data location; requestAccess() checks it, and
 * enumerateContacts() walks it, streaming each file through a VCardReader in fixed-size chunks. A
 * file that cannot be opened or read is logged and skipped, and the optional flag reports the
 * failure while the other files are still read. parse() reads one buffer that is already in
 * memory.
 */
#include "VCardContactStore.h"

#include "AppLog.h"
#include "VCardReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

VCardContactStore::VCardContactStore() : m_folder(defaultFolder())
{ }

VCardContactStore::VCardContactStore(QString folder) : m_folder(std::move(folder))
{ }

QString VCardContactStore::defaultFolder()
{
    const QString overridden = qEnvironmentVariable("LYRANTIS_CONTACTS_DIR");
    // An empty value counts as unset and falls back to the default location.
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/contacts"_s;
}

ContactStore::Access VCardContactStore::requestAccess() const
{
    const QFileInfo info(m_folder);
    // A missing folder counts as denied rather than an error; a path that exists but is no
    // directory is an error.
    if (!info.exists())
        return Access::denied;
    if (!info.isDir())
        return Access::error;
    // Listing entries needs read permission, and opening files under the folder needs execute
    // (search) permission.
    return info.isReadable() && info.isExecutable() ? Access::granted : Access::denied;
}

QList<ContactRecord> VCardContactStore::enumerateContacts(bool *failed) const
{
    if (failed)
        *failed = false;
    QStringList files;
    QDirIterator it(m_folder, {u"*.vcf"_s, u"*.vcard"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // QDirIterator yields entries in no set order; sorting full paths keeps the order of contacts
    // the same from run to run.
    std::sort(files.begin(), files.end());

    QList<ContactRecord> contacts;
    // One buffer serves every file, and only the first got bytes are fed each time.
    QByteArray chunk(readChunkSize, Qt::Uninitialized);
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            AppLog::error(u"[Contacts] Could not read "_s + path + u": "_s + file.errorString());
            if (failed)
                *failed = true;
            continue;
        }
        // Streamed: a phone's single-file export with photos can be far larger than memory
        // should hold, and the photos are skipped as they pass.
        VCardReader reader;
        for (;;) {
            const qint64 got = file.read(chunk.data(), chunk.size());
            if (got < 0) {
                AppLog::error(u"[Contacts] Could not read "_s + path + u": "_s + file.errorString());
                if (failed)
                    *failed = true;
                // Stops this file only: cards already taken stay, and finish() still runs on what
                // was fed.
                break;
            }
            if (got == 0)
                break;
            reader.feed(QByteArrayView(chunk.constData(), got));
            // Cards completed so far are collected after each chunk rather than held in the reader
            // until the file ends.
            contacts.append(reader.takeCards());
        }
        // Closes out what the reader still holds after the last chunk, so those cards can be taken
        // too.
        reader.finish();
        contacts.append(reader.takeCards());
    }
    return contacts;
}

QList<ContactRecord> VCardContactStore::parse(const QByteArray &data)
{
    return VCardReader::read(data);
}
