#include "ChatView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

ChatView::ChatView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_incomingPayload(incomingPayload),
      m_agent{QStringLiteral("tevrin"), QStringLiteral("Tevrin"), QStringLiteral("ZidIrarad"),
              QStringLiteral("Your AI lyrantis \u2014 turns conversations into songs"), std::nullopt}
{
    setObjectName(QStringLiteral("ChatView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Chat"), this));
    if (incomingPayload)
        connect(incomingPayload, &PayloadBinding::valueChanged, this, &ChatView::receivePayload);
}

void ChatView::receivePayload(const std::optional<TabNavigationPayload> &payload)
{
    if (!payload || !payload->prompt)
        return;
    startNewConversation();
    m_inputText = *payload->prompt;
    if (m_incomingPayload)
        m_incomingPayload->setValue(std::nullopt);
}

void ChatView::startNewConversation()
{
    // The conversation store comes with the chat screen's body.
}
