/*
 * A contact store for tests that answers every call with the access and contacts fixed at
 * construction, and counts each access request and each enumeration so a test can check how often
 * it was asked.
 */
#pragma once

#include "bridge/ContactStore.h"

#include <atomic>

namespace TestKit {

// A contact store with a fixed answer that counts its calls.
class FakeContactStore : public ContactStore
{
public:
    FakeContactStore(Access access, QList<ContactRecord> contacts, bool failed = false)
        : m_access(access), m_contacts(std::move(contacts)), m_failed(failed)
    { }

    Access requestAccess() const override
    {
        ++accessRequests;
        return m_access;
    }
    QList<ContactRecord> enumerateContacts(bool *failed) const override
    {
        ++enumerations;
        if (failed)
            *failed = m_failed;
        return m_contacts;
    }

    // Mutable so the const overrides can count.
    mutable std::atomic<int> accessRequests = 0;
    mutable std::atomic<int> enumerations = 0;

private:
    Access m_access;
    QList<ContactRecord> m_contacts;
    bool m_failed;
};

} // namespace TestKit
