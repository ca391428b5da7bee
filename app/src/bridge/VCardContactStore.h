#pragma once

#include "ContactStore.h"

#include <QByteArray>
#include <QString>

// The user's contacts as vCard 3 and 4 files (*.vcf, *.vcard) in a folder and its
// subfolders: LYRANTIS_CONTACTS_DIR when set, else "contacts" in the user's data folder
// ($XDG_DATA_HOME). Access is granted when the folder can be read. Files are read in
// path order; oversized files and malformed cards are skipped.
class VCardContactStore : public ContactStore
{
public:
    static constexpr qint64 defaultMaximumFileSize = 32 * 1024 * 1024;

    // The folder above.
    VCardContactStore();
    explicit VCardContactStore(QString folder);

    const QString &folder() const { return m_folder; }
    // Files larger than this are skipped.
    void setMaximumFileSize(qint64 bytes) { m_maximumFileSize = bytes; }
    static QString defaultFolder();

    Access requestAccess() const override;
    QList<ContactRecord> enumerateContacts(bool *failed) const override;

    // The cards of one vCard text; a card that is not well formed is left out.
    static QList<ContactRecord> parse(const QByteArray &data);

private:
    QString m_folder;
    qint64 m_maximumFileSize = defaultMaximumFileSize;
};
