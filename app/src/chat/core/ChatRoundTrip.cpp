/*
 * Runs the chat screen's send-and-reply cycle. sendMessage and retryLastMessage put the user
 * message into the store. startExchange then counts the exchange, marks the session as awaiting
 * and starts the runExchange coroutine, which asks the backend, stores the reply or keeps the
 * failure, and lowers the count again. Every change of state passes through updateDerived, which
 * compares the computed isAwaitingReply and canSend with cached copies, so each signal fires only
 * on a real change. The session cursor is made here with this object as its parent. The backend
 * and store are held through QPointer and may disappear.
 */
#include "ChatRoundTrip.h"

#include "bridge/AppError.h"
#include "bridge/BackendViewModel.h"
#include "bridge/records/Song.h"

using namespace Qt::StringLiterals;

ChatRoundTrip::ChatRoundTrip(BackendViewModel *backend, ChatConversationStore *store, QObject *parent)
    : QObject(parent), m_backend(backend), m_store(store), m_cursor(new ChatSessionCursor(store, this))
{
    // Backend thinking and connection both feed isAwaitingReply and canSend, so a change in either
    // one must recompute the cached flags.
    if (backend) {
        connect(backend, &BackendViewModel::isThinkingChanged, this, &ChatRoundTrip::updateDerived);
        connect(backend, &BackendViewModel::isConnectedChanged, this, &ChatRoundTrip::updateDerived);
    }
    // Seeds m_awaiting and m_canSend from the backend's current state before anything reads them.
    updateDerived();
}

void ChatRoundTrip::setInputText(const QString &text)
{
    if (m_inputText == text)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged();
    updateDerived();
}

bool ChatRoundTrip::isAwaitingReply() const
{
    // The counter is raised in startExchange before the backend call begins, so this is already
    // true while that call is being set up, before the backend reports thinking.
    return m_exchanges > 0 || (m_backend && m_backend->isThinking());
}

bool ChatRoundTrip::canSend() const
{
    // Whitespace-only text counts as empty, the same test sendMessage applies before sending.
    return !m_inputText.trimmed().isEmpty() && !isAwaitingReply() && m_backend && m_backend->isConnected();
}

void ChatRoundTrip::updateDerived()
{
    const bool awaiting = isAwaitingReply();
    if (awaiting != m_awaiting) {
        m_awaiting = awaiting;
        Q_EMIT isAwaitingReplyChanged();
    }
    const bool sendable = canSend();
    if (sendable != m_canSend) {
        m_canSend = sendable;
        Q_EMIT canSendChanged();
    }
}

void ChatRoundTrip::setError(std::optional<QString> error)
{
    // Two empty optionals, or the same text twice, emit nothing.
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void ChatRoundTrip::setLastSentMessage(std::optional<QString> text)
{
    if (m_lastSentMessage == text)
        return;
    m_lastSentMessage = std::move(text);
    Q_EMIT lastSentMessageChanged();
}

void ChatRoundTrip::resetStreaming()
{
    if (!m_backend)
        return;
    // Clears streamed text left from an earlier reply, so it does not carry over into the next
    // exchange.
    m_backend->setStreamingText(QString());
    m_backend->setIsStreaming(false);
}

void ChatRoundTrip::appear()
{
    // Acts only when the store holds no session at all; an existing session is kept as shown.
    if (m_store && m_store->conversations().isEmpty())
        m_cursor->createNew();
}

void ChatRoundTrip::takePrompt(const QString &prompt)
{
    if (m_store)
        m_cursor->createNew();
    setInputText(prompt);
}

void ChatRoundTrip::startNewSession()
{
    if (m_store)
        m_cursor->createNew();
    if (m_backend)
        m_backend->setLastChatSong(std::nullopt);
}

bool ChatRoundTrip::selectConversation(const QUuid &id)
{
    // Returns false without touching the song card when the store is gone or no session has the
    // id.
    if (!m_store || !m_cursor->selectConversation(id))
        return false;
    if (m_backend)
        m_backend->setLastChatSong(std::nullopt);
    return true;
}

void ChatRoundTrip::sendMessage()
{
    const QString text = m_inputText.trimmed();
    // Blank input or a reply still in flight returns here, before the composer is cleared, so the
    // typed text stays.
    if (text.isEmpty() || isAwaitingReply() || !m_backend || !m_store)
        return;
    // The composer and error are cleared and the old streaming state is reset before the message
    // is stored and the new exchange begins.
    setInputText(QString());
    setError(std::nullopt);
    m_backend->setLastChatSong(std::nullopt);
    resetStreaming();
    if (!m_cursor->currentConversation())
        m_cursor->createNew();
    // The id is fixed now, so the reply goes to this session even if the screen switches sessions
    // while waiting.
    const QUuid conversationId = m_cursor->currentConversation()->id;
    m_store->addMessage(ChatMessage(ChatMessage::Role::user, text), conversationId);
    setLastSentMessage(text);
    // Kept with the text so retryLastMessage can resend into the same session.
    m_lastSentConversationId = conversationId;
    startExchange(text, conversationId);
}

void ChatRoundTrip::retryLastMessage()
{
    // Retry needs a failed send. A successful reply clears m_lastSentMessage, so after success
    // there is nothing to resend.
    if (!m_lastSentMessage || isAwaitingReply() || !m_backend || !m_store)
        return;
    setError(std::nullopt);
    resetStreaming();
    QUuid conversationId = m_lastSentConversationId;
    // When the original session still exists, its user message is already stored and only the
    // exchange runs again, so the message is not added twice.
    if (!m_store->conversation(conversationId)) {
        // Its session was deleted since: the text goes again as a message of the current one.
        if (!m_cursor->currentConversation())
            m_cursor->createNew();
        conversationId = m_cursor->currentConversation()->id;
        m_store->addMessage(ChatMessage(ChatMessage::Role::user, *m_lastSentMessage), conversationId);
        m_lastSentConversationId = conversationId;
    }
    startExchange(*m_lastSentMessage, conversationId);
}

void ChatRoundTrip::startExchange(const QString &text, const QUuid &conversationId)
{
    // Raised before the store is told, so isAwaitingReply reads true from here until runExchange
    // lowers it.
    ++m_exchanges;
    updateDerived();
    m_store->setAwaitingReply(conversationId, true);
    // The history is read after the user message was stored. The returned task is not awaited
    // here; the coroutine carries on by itself after its first suspension.
    runExchange(text, m_store->apiMessages(conversationId), conversationId);
}

QCoro::Task<> ChatRoundTrip::runExchange(QString text, QList<QHash<QString, QString>> history, QUuid conversationId)
{
    // The guards are taken before the first suspension. After co_await, this object, the backend
    // or the store may have been destroyed, and each is checked through its QPointer before it is
    // used.
    QPointer<ChatRoundTrip> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    QPointer<ChatConversationStore> store = m_store;
    // Stays empty on any failure. Whether it holds a value decides between storing a reply and
    // showing the failure text.
    std::optional<QString> reply;
    QString failure;
    try {
        auto call = backend->chatLyrantis(text, history);
        reply = co_await call;
    } catch (const AppError &error) {
        failure = error.localizedDescription();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"Unknown error"_s;
    }
    // The streaming state is cleared on success and on failure alike.
    if (backend) {
        backend->setStreamingText(QString());
        backend->setIsStreaming(false);
    }
    // The reply belongs to its session even when the screen has gone meanwhile.
    if (store) {
        if (reply)
            store->addMessage(ChatMessage(ChatMessage::Role::assistant, *reply), conversationId);
        store->setAwaitingReply(conversationId, false);
    }
    // If the screen is gone, its counter and error line no longer exist. The store work above has
    // already been done.
    if (!self)
        co_return;
    --self->m_exchanges;
    // Success clears the retry text. Failure keeps it and shows the error, so retryLastMessage can
    // resend.
    if (reply)
        self->setLastSentMessage(std::nullopt);
    else
        self->setError(failure);
    self->updateDerived();
    Q_EMIT self->exchangeFinished();
}
