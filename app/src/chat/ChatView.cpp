#include "ChatView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

ChatView::ChatView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent),
      m_context(context),
      m_agent{QStringLiteral("tevrin"), QStringLiteral("Tevrin"), QStringLiteral("ZidIrarad"),
              QStringLiteral("Your AI lyrantis \u2014 turns conversations into songs"), std::nullopt}
{
    setObjectName(QStringLiteral("ChatView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Chat"));
    if (incomingPayload)
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) { return takePayload(payload); });
}

bool ChatView::takePayload(const TabNavigationPayload &payload)
{
    if (!payload.prompt)
        return false;
    startNewConversation();
    m_inputText = *payload.prompt;
    return true;
}

void ChatView::startNewConversation()
{
    // The conversation store comes with the chat screen's body.
}
