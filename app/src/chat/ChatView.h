#pragma once

#include "bridge/records/AgentInfo.h"
#include "shell/TabNavigationPayload.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class BackendViewModel;
class ChatConversationStore;
class ChatInputField;
class ChatMessageArea;
class ChatRoundTrip;
class ChatSessionListModel;
class ChatSongCard;
class FailureNotice;
class InfoBanner;
class PayloadBinding;
class QLabel;
class QItemSelection;
class QListView;
class QPushButton;
class QToolButton;

// The chat screen: the sessions sidebar, the message area, the song card of the last
// exchange and the composer. The sessions live in the application's one store.
class ChatView : public QWidget
{
    Q_OBJECT

public:
    // A payload with a prompt that arrives while the screen exists starts a new session with
    // the prompt in the message field, not sent.
    ChatView(BackendViewModel *backend, ChatConversationStore *store, PayloadBinding *incomingPayload,
             QWidget *parent = nullptr);

    // The screen's one persona, handed to every chat bubble.
    const AgentInfo &agent() const { return m_agent; }
    // The text of the message input field.
    QString inputText() const;

    ChatRoundTrip *roundTrip() const { return m_roundTrip; }
    // The session the open delete confirmation is about.
    std::optional<QUuid> pendingDeleteId() const { return m_pendingDeleteId; }

    static AgentInfo builtInAgent();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildComposer();
    bool takePayload(const TabNavigationPayload &payload);
    void showSessionMenu(const QPoint &position);
    void confirmDelete(const QUuid &id);
    void sessionChosen(const QItemSelection &selected);
    void syncSelection();
    void updateComposer();
    void updateSongCard();

    QPointer<BackendViewModel> m_backend;
    QPointer<ChatConversationStore> m_store;
    const AgentInfo m_agent;
    ChatRoundTrip *m_roundTrip;
    ChatSessionListModel *m_sessions;
    std::optional<QUuid> m_pendingDeleteId;

    QToolButton *m_newSession = nullptr;
    QListView *m_sessionList = nullptr;
    ChatMessageArea *m_messages = nullptr;
    QWidget *m_songCardBox = nullptr;
    ChatSongCard *m_songCard = nullptr;
    FailureNotice *m_errorRow = nullptr;
    InfoBanner *m_offlineBanner = nullptr;
    ChatInputField *m_input = nullptr;
    QToolButton *m_send = nullptr;
    bool m_syncingSelection = false;
    // Inside a change of the session list's rows, which moves the list's selection by itself.
    int m_sessionsChanging = 0;
};
