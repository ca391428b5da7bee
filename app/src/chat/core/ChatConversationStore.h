#pragma once

#include "chat/core/ChatConversation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// Every chat session of the application and the current one, kept in step with the sessions
// file "conversations.json" in the "LyrantisAgent" data folder. The application makes one and
// every chat screen shares it; each screen shows its own session through a ChatSessionCursor,
// and the current session here is the one last chosen in any of them. GUI thread only.
class ChatConversationStore : public QObject
{
    Q_OBJECT

public:
    // Marks the changes made while it lives as made by `origin` (a screen's cursor), so that the
    // other screens keep their own sessions.
    class ChangeOrigin
    {
    public:
        ChangeOrigin(ChatConversationStore *store, const QObject *origin)
            : m_store(store), m_previous(store->m_changeOrigin)
        {
            store->m_changeOrigin = origin;
        }
        ~ChangeOrigin() { m_store->m_changeOrigin = m_previous; }
        ChangeOrigin(const ChangeOrigin &) = delete;
        ChangeOrigin &operator=(const ChangeOrigin &) = delete;

    private:
        ChatConversationStore *m_store;
        const QObject *m_previous;
    };

    // Messages that the history for the backend holds at most.
    static constexpr int historyLimit = 20;

    // The file in the user's data folder ("…/LyrantisAgent/conversations.json").
    explicit ChatConversationStore(QObject *parent = nullptr);
    // The file at the given path (tests); its folder is created when missing.
    explicit ChatConversationStore(const QString &savePath, QObject *parent = nullptr);

    static QString defaultSavePath();
    const QString &savePath() const { return m_savePath; }

    // Newest update first.
    const QList<ChatConversation> &conversations() const { return m_conversations; }
    // A copy of the current session; also present in conversations() with the same content.
    const std::optional<ChatConversation> &currentConversation() const { return m_currentConversation; }
    std::optional<ChatConversation> conversation(const QUuid &id) const;
    // The session with that id, or null; good until the sessions next change.
    const ChatConversation *find(const QUuid &id) const;
    // Where a screen goes when its session is gone: the newest session, or null without any.
    const ChatConversation *newest() const;

    // Replaces the sessions with those of the file. An unreadable file is logged, leaves the
    // sessions as they were and is moved aside by the next save instead of being overwritten.
    void load();
    // Writes every session to the file at once (atomically, readable by its owner only).
    void save();

    // Opens a new empty session first in the list, makes it current and saves.
    void createNew();
    // Makes the first session with that id current; false (nothing changes) when none has it.
    // Saves nothing.
    bool selectConversation(const QUuid &id);
    // Appends to the current session; nothing happens without one.
    void addMessage(const ChatMessage &message);
    // Appends to the session with that id (current or not); false when no session has it.
    bool addMessage(const ChatMessage &message, const QUuid &conversationId);
    // Removes the session; the newest remaining one becomes current if it was current. Saves.
    void deleteConversation(const QUuid &id);

    // The history for the backend: the last 20 user and assistant messages of the session.
    QList<QHash<QString, QString>> apiMessages(const QUuid &conversationId) const;
    QList<QHash<QString, QString>> currentApiMessages() const;

    // The sessions whose reply is awaited (sent from any window): only those show the wait.
    bool isAwaitingReply(const QUuid &conversationId) const { return m_awaiting.contains(conversationId); }
    void setAwaitingReply(const QUuid &conversationId, bool awaiting);

    // Who makes the change being announced: a screen's cursor, or null for anything else.
    const QObject *changeOrigin() const { return m_changeOrigin; }

Q_SIGNALS:
    void conversationsChanged();
    void currentConversationChanged();
    void awaitingRepliesChanged();

private:
    void setCurrent(std::optional<ChatConversation> conversation);
    void sortConversations();
    // Moves an unreadable file found by load() out of the way; false when it is still there.
    bool setAsideUnreadableFile();

    QList<ChatConversation> m_conversations;
    std::optional<ChatConversation> m_currentConversation;
    QString m_savePath;
    bool m_fileUnreadable = false;
    const QObject *m_changeOrigin = nullptr;
    QHash<QUuid, int> m_awaiting; // session id -> replies awaited
};
