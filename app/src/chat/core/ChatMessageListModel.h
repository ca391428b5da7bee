#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <optional>

class BackendViewModel;
class ChatSessionCursor;
struct ChatConversation;
struct ChatMessage;

// The rows of the chat's message area: the shown session's messages (system messages left
// out), or the placeholder for a session without messages, followed while a reply is awaited
// by one live row, the thinking row or, once reply text arrives, the streaming row.
// Appending to the session inserts rows; switching sessions resets the model. Growth of the
// streamed text is announced at most once per frame interval.
class ChatMessageListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { message, placeholder, thinking, streaming };
    Q_ENUM(Kind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdentityRole, // message id text, "thinking" or "streaming"
        IsUserRole,
        ContentRole, // message text, streamed text, or the thinking row's status text
        TimestampRole,
    };

    static constexpr int streamingIntervalMs = 33;

    ChatMessageListModel(ChatSessionCursor *session, BackendViewModel *backend, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Kind kindAt(int row) const;
    // The row with that identity (a message id's text, "thinking" or "streaming"), or -1.
    int rowOf(const QString &identity) const;
    // The live row's kind, when there is one.
    std::optional<Kind> liveKind() const { return m_live; }

    // "You" or "Tevrin", then ": " and the text.
    static QString accessibleText(const ChatMessage &message);

Q_SIGNALS:
    // The view should bring the row with that identity to its bottom edge: the last message
    // after the message count changed or another session became current (the view itself
    // shows the newest row on first display), or the thinking row when a reply starts to be
    // awaited.
    void scrollRequested(const QString &identity);

private:
    void sessionChanged();
    void liveStateChanged();
    void thinkingChanged();
    void announceStreaming();
    std::optional<Kind> wantedLive() const;
    int sessionRowCount() const;
    const ChatConversation *currentSession() const;

    QPointer<ChatSessionCursor> m_session;
    QPointer<BackendViewModel> m_backend;
    QList<int> m_shown; // indexes into the current session's messages
    bool m_placeholder = false;
    std::optional<Kind> m_live;
    QUuid m_sessionId;
    std::optional<qsizetype> m_messageCount;
    QTimer m_streamingTimer;
};
