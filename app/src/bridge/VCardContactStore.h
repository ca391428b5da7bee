#pragma once

#include "ContactStore.h"

#include <QByteArray>
#include <QString>

// The user's contacts as vCard 2.1, 3 and 4 files (*.vcf, *.vcard) in a folder and its
// subfolders: LYRANTIS_CONTACTS_DIR when set, else "contacts" in the user's data folder
// ($XDG_DATA_HOME). Access is granted when the folder can be read. Files are read in
// path order, streamed in pieces; a file that cannot be read is logged and reported.
class VCardContactStore : public ContactStore
{
public:
    static constexpr qsizetype readChunkSize = 256 * 1024;

    // The folder above.
    VCardContactStore();
    explicit VCardContactStore(QString folder);

    const QString &folder() const { return m_folder; }
    static QString defaultFolder();

    Access requestAccess() const override;
    QList<ContactRecord> enumerateContacts(bool *failed) const override;

    // The cards of one vCard text; a card that never ends is left out.
    static QList<ContactRecord> parse(const QByteArray &data);

private:
    QString m_folder;
};
