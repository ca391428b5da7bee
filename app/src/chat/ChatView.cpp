#include "ChatView.h"

#include "bridge/BackendViewModel.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

ChatView::ChatView(BackendViewModel *backend, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_agent{u"tevrin"_s, u"Tevrin"_s, u"ZidIrarad"_s, u"Your AI lyrantis \u2014 turns conversations into songs"_s,
              std::nullopt}
{
    setObjectName(u"ChatView"_s);
    ScreenPlaceholder::fill(this, u"Chat"_s);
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
