#include "ConversationBrowserView.h"

#include "bridge/BackendViewModel.h"
#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

ConversationBrowserView::ConversationBrowserView(AppContext *context, PayloadBinding *incomingPayload,
                                                 WriteAboutAction onWriteAbout, QWidget *parent)
    : QWidget(parent), m_context(context), m_incomingPayload(incomingPayload), m_onWriteAbout(std::move(onWriteAbout))
{
    setObjectName(QStringLiteral("ConversationBrowserView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Text Messages"), this));
    if (incomingPayload)
        connect(incomingPayload, &PayloadBinding::valueChanged, this, &ConversationBrowserView::receivePayload);
}

void ConversationBrowserView::writeAbout(const QString &name) const
{
    if (m_onWriteAbout)
        m_onWriteAbout(name);
}

void ConversationBrowserView::receivePayload(const std::optional<TabNavigationPayload> &payload)
{
    if (!payload || !payload->contactFilter)
        return;
    if (m_context) {
        const QString &filter = *payload->contactFilter;
        for (const VectorContact &contact : m_context->backend()->contacts()) {
            if (contact.name.contains(filter, Qt::CaseInsensitive)) {
                m_selectedContact = contact.name;
                break;
            }
        }
    }
    if (m_incomingPayload)
        m_incomingPayload->setValue(std::nullopt);
}
