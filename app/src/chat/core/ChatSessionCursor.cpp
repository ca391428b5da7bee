/*
 * Keeps one screen's shown session in step with the store that all screens share. Its own calls
 * into the store are wrapped in a ChangeOrigin naming this cursor, so that store signals caused by
 * a screen can be told apart from outside changes. setCurrent then records the shown id and a Seen
 * snapshot. Store current-session changes are followed only when no screen caused them. Content
 * changes announce only when the shown session's snapshot differs.
 */
#include "ChatSessionCursor.h"

#include "chat/core/ChatConversationStore.h"

ChatSessionCursor::ChatSessionCursor(ChatConversationStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    if (!store)
        return;
    // Starts on the store's current session. With none, m_currentId stays empty until
    // conversationsChanged picks one.
    if (const std::optional<ChatConversation> &current = store->currentConversation()) {
        m_currentId = current->id;
        m_seen = seenOf(*current);
    }
    connect(store, &ChatConversationStore::currentConversationChanged, this, &ChatSessionCursor::storeCurrentChanged);
    connect(store, &ChatConversationStore::conversationsChanged, this, &ChatSessionCursor::conversationsChanged);
}

const ChatConversation *ChatSessionCursor::currentConversation() const
{
    return m_store && m_currentId ? m_store->find(*m_currentId) : nullptr;
}

bool ChatSessionCursor::selectConversation(const QUuid &id)
{
    if (!m_store || !m_store->find(id))
        return false;
    // The store remembers the last choice (a new window opens on it); the other screens stay.
    {
        // The braces end the origin's lifetime before setCurrent runs and emits.
        const ChatConversationStore::ChangeOrigin origin(m_store, this);
        m_store->selectConversation(id);
    }
    setCurrent(m_store->find(id));
    return true;
}

void ChatSessionCursor::createNew()
{
    if (!m_store)
        return;
    {
        const ChatConversationStore::ChangeOrigin origin(m_store, this);
        m_store->createNew();
    }
    const std::optional<ChatConversation> &made = m_store->currentConversation();
    // Looked up by id, so the pointer kept is the store's own entry and not the current-session
    // value.
    setCurrent(made ? m_store->find(made->id) : nullptr);
}

void ChatSessionCursor::deleteConversation(const QUuid &id)
{
    if (!m_store)
        return;
    // No setCurrent here. The store's conversationsChanged reaches conversationsChanged below,
    // which moves off a deleted session.
    const ChatConversationStore::ChangeOrigin origin(m_store, this);
    m_store->deleteConversation(id);
}

void ChatSessionCursor::storeCurrentChanged()
{
    // A screen's choice is its own; a change made otherwise (a reload) is followed. Changes of
    // the content arrive with conversationsChanged.
    if (m_store->changeOrigin())
        return;
    const std::optional<ChatConversation> &current = m_store->currentConversation();
    const std::optional<QUuid> id = current ? std::optional(current->id) : std::nullopt;
    if (id != m_currentId)
        setCurrent(current ? m_store->find(current->id) : nullptr);
}

void ChatSessionCursor::conversationsChanged()
{
    if (!m_currentId) {
        // Nothing shown yet: the first session that appears.
        if (!m_store->conversations().isEmpty() && !m_store->changeOrigin()) {
            const std::optional<ChatConversation> &current = m_store->currentConversation();
            // Falls back to the newest session when the store has no current one.
            setCurrent(current ? m_store->find(current->id) : m_store->newest());
        }
        return;
    }
    const ChatConversation *found = m_store->find(*m_currentId);
    if (!found) {
        // Deleted: the newest remaining session.
        setCurrent(m_store->newest());
        return;
    }
    // Announces only when the shown session's message count, title or update time differ. A
    // message added to another session leaves m_seen equal and emits nothing.
    if (seenOf(*found) != m_seen)
        setCurrent(found);
}

void ChatSessionCursor::setCurrent(const ChatConversation *conversation)
{
    const bool hadOne = m_currentId.has_value();
    m_currentId = conversation ? std::optional(conversation->id) : std::nullopt;
    m_seen = conversation ? seenOf(*conversation) : Seen();
    // Going from no session to no session emits nothing.
    if (hadOne || conversation)
        Q_EMIT currentConversationChanged();
}

ChatSessionCursor::Seen ChatSessionCursor::seenOf(const ChatConversation &conversation)
{
    return {conversation.messages.size(), conversation.title, conversation.updatedAt};
}
