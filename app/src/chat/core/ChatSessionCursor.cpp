#include "ChatSessionCursor.h"

#include "chat/core/ChatConversationStore.h"

ChatSessionCursor::ChatSessionCursor(ChatConversationStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    if (!store)
        return;
    m_current = store->currentConversation();
    connect(store, &ChatConversationStore::currentConversationChanged, this, &ChatSessionCursor::storeCurrentChanged);
    connect(store, &ChatConversationStore::conversationsChanged, this, &ChatSessionCursor::conversationsChanged);
}

bool ChatSessionCursor::selectConversation(const QUuid &id)
{
    if (!m_store)
        return false;
    std::optional<ChatConversation> found = m_store->conversation(id);
    if (!found)
        return false;
    // The store remembers the last choice (a new window opens on it); the other screens stay.
    {
        const ChatConversationStore::ChangeOrigin origin(m_store, this);
        m_store->selectConversation(id);
    }
    setCurrent(std::move(found));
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
    setCurrent(m_store->currentConversation());
}

void ChatSessionCursor::deleteConversation(const QUuid &id)
{
    if (!m_store)
        return;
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
    if (current.has_value() != m_current.has_value() || (current && current->id != m_current->id))
        setCurrent(current);
}

void ChatSessionCursor::conversationsChanged()
{
    if (!m_current) {
        // Nothing shown yet: the first session that appears.
        if (!m_store->conversations().isEmpty() && !m_store->changeOrigin())
            setCurrent(m_store->currentConversation() ? m_store->currentConversation()
                                                       : std::optional(m_store->conversations().first()));
        return;
    }
    std::optional<ChatConversation> found = m_store->conversation(m_current->id);
    if (!found) {
        // Deleted: the newest remaining session.
        setCurrent(m_store->conversations().isEmpty() ? std::nullopt
                                                      : std::optional(m_store->conversations().first()));
        return;
    }
    if (found->messages.size() != m_current->messages.size() || found->title != m_current->title
        || found->updatedAt != m_current->updatedAt)
        setCurrent(std::move(found));
}

void ChatSessionCursor::setCurrent(std::optional<ChatConversation> conversation)
{
    const bool hadOne = m_current.has_value();
    m_current = std::move(conversation);
    if (hadOne || m_current)
        Q_EMIT currentConversationChanged();
}
