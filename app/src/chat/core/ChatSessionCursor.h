#pragma once

#include "chat/core/ChatConversation.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <optional>

class ChatConversationStore;

// The session one chat screen shows, over the one store every window shares: choosing or
// opening a session in one window leaves the others on theirs. It starts on the store's
// current session (the one last chosen anywhere), follows the store when something other than
// a screen changes the current session (a reload, the application itself), and moves to the
// newest remaining session when its own is deleted. GUI thread only.
class ChatSessionCursor : public QObject
{
    Q_OBJECT

public:
    explicit ChatSessionCursor(ChatConversationStore *store, QObject *parent = nullptr);

    ChatConversationStore *store() const { return m_store; }
    // The session shown, as the store holds it (good until the sessions next change), or null.
    const ChatConversation *currentConversation() const;

    // Shows the session with that id; false (nothing changes) when none has it.
    bool selectConversation(const QUuid &id);
    // Opens a new empty session and shows it.
    void createNew();
    // Deletes a session; when it was the one shown, the newest remaining one is shown.
    void deleteConversation(const QUuid &id);

Q_SIGNALS:
    // Another session is shown, or the one shown changed (a message added, a new title).
    void currentConversationChanged();

private:
    void storeCurrentChanged();
    void conversationsChanged();
    void setCurrent(const ChatConversation *conversation);

    // What of the shown session was last announced, to tell its changes from other sessions'.
    struct Seen
    {
        qsizetype messages = 0;
        QString title;
        QDateTime updatedAt;
        bool operator==(const Seen &) const = default;
    };
    static Seen seenOf(const ChatConversation &conversation);

    QPointer<ChatConversationStore> m_store;
    std::optional<QUuid> m_currentId;
    Seen m_seen;
};
