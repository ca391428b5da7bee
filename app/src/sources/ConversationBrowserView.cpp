#include "ConversationBrowserView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/VectorContact.h"
#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

ConversationBrowserView::ConversationBrowserView(AppContext *context, PayloadBinding *incomingPayload,
                                                 WriteAboutAction onWriteAbout, QWidget *parent)
    : QWidget(parent), m_context(context), m_onWriteAbout(std::move(onWriteAbout))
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
    if (!payload.contactFilter)
        return false;
    if (m_context) {
        const QString &filter = *payload.contactFilter;
        for (const VectorContact &contact : m_context->backend()->contacts()) {
            if (contact.name.contains(filter, Qt::CaseInsensitive)) {
                m_selectedContact = contact.name;
                break;
            }
        }
    }
    return true;
}
