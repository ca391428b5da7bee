#pragma once

#include "bridge/records/AgentInfo.h"
#include "shell/TabNavigationPayload.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BackendViewModel;
class PayloadBinding;

// The chat screen with its songwriting partner.
class ChatView : public QWidget
{
    Q_OBJECT

public:
    // Takes the backend and the tab container's pending payload for the Chat tab; a
    // payload with a prompt that arrives while the screen exists starts a new conversation
    // with the prompt in the input field, not sent.
    ChatView(BackendViewModel *backend, PayloadBinding *incomingPayload, QWidget *parent = nullptr);

    // The screen's one persona, handed to every chat bubble.
    const AgentInfo &agent() const { return m_agent; }
    // The text of the message input field.
    const QString &inputText() const { return m_inputText; }

private:
    // Whether the payload was for this screen (it carries a prompt).
    bool takePayload(const TabNavigationPayload &payload);
    // Starts a new conversation in the screen's store and makes it current.
    void startNewConversation();

    QPointer<BackendViewModel> m_backend;
    const AgentInfo m_agent;
    QString m_inputText;
};
