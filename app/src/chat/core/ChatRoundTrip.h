#pragma once

#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatSessionCursor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>

class BackendViewModel;

// The chat screen's state and actions without its widgets: the composer's text, the error
// line, the last message sent, and the exchange of a message and its reply with the backend.
// A reply is stored in the session its message was sent from, even when another session has
// become current meanwhile; a reply whose session was deleted is dropped.
class ChatRoundTrip : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::optional<QString> lastSentMessage READ lastSentMessage NOTIFY lastSentMessageChanged)
    Q_PROPERTY(bool isAwaitingReply READ isAwaitingReply NOTIFY isAwaitingReplyChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    // Neither is owned; both outlive the screen in the application.
    ChatRoundTrip(BackendViewModel *backend, ChatConversationStore *store, QObject *parent = nullptr);

    const QString &inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &lastSentMessage() const { return m_lastSentMessage; }
    // A reply is awaited (by this screen, or by any chat of the application).
    bool isAwaitingReply() const;
    // The send button's state: text to send, no reply awaited, the backend answering.
    bool canSend() const;

    // The session this screen shows (its own; other windows show theirs).
    ChatSessionCursor *cursor() const { return m_cursor; }

    // The screen came on screen: opens a first session when there is none.
    void appear();
    // A prompt handed over from another tab: a new session with the prompt in the composer.
    void takePrompt(const QString &prompt);
    // The new-session button: a new empty session; the song card goes.
    void startNewSession();
    // Selecting a session in the list; the song card goes. False when no session has the id.
    bool selectConversation(const QUuid &id);

    // Sends the composer's trimmed text into the current session (opened first when there is
    // none). Blank text, or a reply still awaited, sends nothing and keeps the composer's text.
    void sendMessage();
    // Sends the last failed message again into the session it was sent from.
    void retryLastMessage();

Q_SIGNALS:
    void inputTextChanged();
    void errorChanged();
    void lastSentMessageChanged();
    void isAwaitingReplyChanged();
    void canSendChanged();
    // An exchange ended, with its reply stored or its error shown.
    void exchangeFinished();

private:
    void setError(std::optional<QString> error);
    void setLastSentMessage(std::optional<QString> text);
    void resetStreaming();
    void updateDerived();
    void startExchange(const QString &text, const QUuid &conversationId);
    QCoro::Task<> runExchange(QString text, QList<QHash<QString, QString>> history, QUuid conversationId);

    QPointer<BackendViewModel> m_backend;
    QPointer<ChatConversationStore> m_store;
    ChatSessionCursor *m_cursor;
    QString m_inputText;
    std::optional<QString> m_error;
    std::optional<QString> m_lastSentMessage;
    QUuid m_lastSentConversationId;
    int m_exchanges = 0;
    bool m_awaiting = false;
    bool m_canSend = false;
};
