#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One address-book entry as the resolver needs it.
struct ContactRecord
{
    QString givenName;
    QString familyName;
    QStringList phoneNumbers; // as the user wrote them
    QStringList emailAddresses; // as stored

    friend bool operator==(const ContactRecord &, const ContactRecord &) = default;
};

// The address book the resolver reads. Both calls may block; the resolver makes them on a
// worker thread, so an implementation must not touch objects of the GUI thread.
class ContactStore
{
public:
    enum class Access { granted, denied, error };

    virtual ~ContactStore() = default;

    // Whether the application may read the address book.
    virtual Access requestAccess() const = 0;
    // Every contact, in the store's order. On a failure part way the contacts read so far
    // are returned and `failed` is set.
    virtual QList<ContactRecord> enumerateContacts(bool *failed) const = 0;
};
