#pragma once

#include "shell/TabNavigationPayload.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BackendViewModel;
class ContactResolver;
class PayloadBinding;

// The text-messages screen: the imported conversations by contact.
class ConversationBrowserView : public QWidget
{
    Q_OBJECT

public:
    using WriteAboutAction = std::function<void(const QString &name)>;

    // Takes the backend, the contact resolver, the tab container's pending payload for the
    // Text Messages tab and an optional write-about action (called with the contact's name
    // as the archive holds it). A payload with a contact filter
    // that arrives while the screen exists selects the first contact whose name contains
    // it, ignoring case.
    ConversationBrowserView(BackendViewModel *backend, ContactResolver *contactResolver,
                            PayloadBinding *incomingPayload, WriteAboutAction onWriteAbout, QWidget *parent = nullptr);

    // The name of the selected contact, as the backend's contact list gives it.
    const std::optional<QString> &selectedContact() const { return m_selectedContact; }
    bool hasWriteAboutAction() const { return bool(m_onWriteAbout); }
    // Calls the write-about action for a contact's name (nothing without an action).
    void writeAbout(const QString &name) const;

private:
    // Takes a payload with a contact filter, whether or not a contact matches it.
    bool takePayload(const TabNavigationPayload &payload);

    QPointer<BackendViewModel> m_backend;
    QPointer<ContactResolver> m_contactResolver;
    WriteAboutAction m_onWriteAbout;
    std::optional<QString> m_selectedContact;
};
