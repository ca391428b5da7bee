/*
 * A placeholder text-messages screen that holds a write-about callback and takes contact-filter
 * payloads from the tab container. From each such payload it keeps the name of the first matching
 * backend contact as the selection.
 */
#include "ConversationBrowserView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "bridge/records/VectorContact.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

ConversationBrowserView::ConversationBrowserView(BackendViewModel *backend, ContactResolver *contactResolver,
                                                 PayloadBinding *incomingPayload, WriteAboutAction onWriteAbout,
                                                 QWidget *parent)
    : QWidget(parent), m_backend(backend), m_contactResolver(contactResolver), m_onWriteAbout(std::move(onWriteAbout))
{
    setObjectName(u"ConversationBrowserView"_s);
    ScreenPlaceholder::fill(this, u"Text Messages"_s);
    if (incomingPayload)
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) { return takePayload(payload); });
}

void ConversationBrowserView::writeAbout(const QString &name) const
{
    if (m_onWriteAbout)
        m_onWriteAbout(name);
}

bool ConversationBrowserView::takePayload(const TabNavigationPayload &payload)
{
    // A payload without a contact filter is not taken.
    if (!payload.contactFilter)
        return false;
    // With no backend, or no matching contact, the payload is still taken and the selection stays
    // as it was.
    if (m_backend) {
        const QString &filter = *payload.contactFilter;
        for (const VectorContact &contact : m_backend->contacts()) {
            // A filter "ann" selects "Joanna" when she comes first in the contact list; an empty
            // filter matches the first contact.
            if (contact.name.contains(filter, Qt::CaseInsensitive)) {
                m_selectedContact = contact.name;
                break;
            }
        }
    }
    return true;
}
