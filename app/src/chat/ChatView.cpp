/*
 * Builds the chat screen and keeps it in step with a ChatRoundTrip, which holds the input text,
 * the error, whether sending is possible and the cursor on the current session. Signals from the
 * round trip, the backend and the store drive updateComposer, updateSongCard and syncSelection.
 * User actions (typing, sending, a new session, picking or deleting a row) go back to the round
 * trip. Two guards, m_syncingSelection and m_sessionsChanging, make sessionChosen ignore selection
 * changes that the view or the list makes itself. buildSidebar has to run before buildComposer and
 * before the shortcuts are connected, because both use the m_newSession button it creates.
 */
#include "ChatView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/records/Song.h"
#include "chat/ChatAvatar.h"
#include "chat/ChatInputField.h"
#include "chat/ChatMessageArea.h"
#include "chat/ChatSessionDelegate.h"
#include "chat/ChatSongCard.h"
#include "chat/core/ChatConversationStore.h"
#include "library/AccessibleMenuItem.h"
#include "chat/core/ChatRoundTrip.h"
#include "chat/core/ChatSessionListModel.h"
#include "shell/PayloadBinding.h"
#include "ui/Color.h"
#include "ui/FailureNotice.h"
#include "ui/Icons.h"
#include "ui/InfoBanner.h"
#include "ui/SymbolView.h"
#include "ui/TextStyles.h"
#include "ui/seams/Seams.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A one-pixel plain horizontal rule. A plain HLine frame is drawn in the WindowText colour, so
// that role is set to the palette's Mid colour.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

// A bar-like background with rounded corners for the input row.
class InputRow : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // Fills the whole frame with AlternateBase at a 12-pixel corner radius and no outline.
    // QFrame::paintEvent is not called, so no frame border is drawn over the fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::AlternateBase));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

// The one persona the screen uses; its last field is left empty.
AgentInfo ChatView::builtInAgent()
{
    return AgentInfo{u"tevrin"_s, u"Tevrin"_s, u"ZidIrarad"_s,
                     u"Your AI lyrantis \u2014 turns conversations into songs"_s, std::nullopt};
}

// The round trip and the session model are created in the initializer list, and m_agent is set
// before them. buildSidebar and buildComposer need all three.
ChatView::ChatView(BackendViewModel *backend, ChatConversationStore *store, PayloadBinding *incomingPayload,
                   QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_store(store),
      m_agent(builtInAgent()),
      m_roundTrip(new ChatRoundTrip(backend, store, this)),
      m_sessions(new ChatSessionListModel(store, this))
{
    setObjectName(u"ChatView"_s);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"chatSplitter"_s);
    splitter->setChildrenCollapsible(false);
    QWidget *sidebar = buildSidebar();
    splitter->addWidget(sidebar);

    auto *column = new QWidget(splitter);
    column->setObjectName(u"chatColumn"_s);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // The message area gets the round trip's cursor, the same object whose
    // currentConversationChanged drives syncSelection below.
    m_messages = new ChatMessageArea(m_roundTrip->cursor(), backend, m_agent, column);
    columnLayout->addWidget(m_messages, 1);
    columnLayout->addWidget(divider(column));
    m_songCardBox = new QWidget(column);
    auto *cardLayout = new QVBoxLayout(m_songCardBox);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    m_songCard = new ChatSongCard(backend, m_songCardBox);
    cardLayout->addWidget(m_songCard);
    cardLayout->addWidget(divider(m_songCardBox));
    columnLayout->addWidget(m_songCardBox);
    columnLayout->addWidget(buildComposer());
    splitter->addWidget(column);
    // Only the chat column takes extra width. The sidebar's 220 starting width stays within its
    // 180–280 limits.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Shortcuts of the Chat tab: active only while this screen is shown.
    auto *newShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newShortcut->setObjectName(u"newSessionShortcut"_s);
    // Ctrl+N clicks the button rather than calling the round trip directly, so it also runs the
    // focus handler that buildComposer connects to the button.
    connect(newShortcut, &QShortcut::activated, m_newSession, &QToolButton::click);
    auto *sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    sendShortcut->setObjectName(u"sendShortcut"_s);
    // Sends only while the button is enabled, which is whatever canSend was at the last
    // updateComposer.
    connect(sendShortcut, &QShortcut::activated, this, [this] {
        if (m_send->isEnabled())
            m_send->click();
    });
    auto *sendEnterShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    // Ctrl+Enter (the keypad key) emits the Return shortcut's signal, so both keys share one
    // handler.
    connect(sendEnterShortcut, &QShortcut::activated, sendShortcut, &QShortcut::activated);

    // Writing the field emits textChanged, which feeds setInputText again. The comparison leaves
    // the field alone when the change came from the field itself, which ends that loop.
    connect(m_roundTrip, &ChatRoundTrip::inputTextChanged, this, [this] {
        if (m_input->toPlainText() != m_roundTrip->inputText())
            m_input->setText(m_roundTrip->inputText());
    });
    connect(m_roundTrip, &ChatRoundTrip::errorChanged, this, &ChatView::updateComposer);
    connect(m_roundTrip, &ChatRoundTrip::lastSentMessageChanged, this, &ChatView::updateComposer);
    connect(m_roundTrip, &ChatRoundTrip::canSendChanged, this, &ChatView::updateComposer);
    // Without a backend these signals never come. updateComposer then shows the offline banner and
    // updateSongCard hides the card.
    if (backend) {
        connect(backend, &BackendViewModel::isConnectedChanged, this, &ChatView::updateComposer);
        connect(backend, &BackendViewModel::lastChatSongChanged, this, &ChatView::updateSongCard);
    }
    if (store) {
        // The list shows the store's current session again once its rows have settled.
        connect(m_roundTrip->cursor(), &ChatSessionCursor::currentConversationChanged, this, &ChatView::syncSelection);
        connect(store, &ChatConversationStore::conversationsChanged, this, &ChatView::syncSelection);
    }
    // These signals fire only on a change, so the starting state is set once here.
    updateComposer();
    updateSongCard();
    syncSelection();

    // The lambda passes on whether takePayload took the payload, which is true only for a payload
    // with a prompt.
    if (incomingPayload)
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) { return takePayload(payload); });
}

QWidget *ChatView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(u"chatSidebar"_s);
    sidebar->setMinimumWidth(180);
    sidebar->setMaximumWidth(280);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(sidebar);
    header->setObjectName(u"chatSidebarHeader"_s);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 8, 8, 8);
    auto *avatar = new QLabel(header);
    avatar->setObjectName(u"sidebarAvatar"_s);
    avatar->setFixedSize(24, 24);
    // The pixmap is made at the widget's device pixel ratio, so the 24-pixel avatar stays sharp on
    // high-density screens.
    avatar->setPixmap(ChatAvatar::pixmap(m_agent, 24, devicePixelRatioF()));
    auto *name = new QLabel(m_agent.name, header);
    name->setObjectName(u"sidebarAgentName"_s);
    TextStyles::apply(name, TextStyle::Headline);
    TextStyles::setTextColor(name, Color::brandAccent());
    m_newSession = new QToolButton(header);
    m_newSession->setObjectName(u"newSessionButton"_s);
    m_newSession->setAutoRaise(true);
    m_newSession->setIcon(Icons::icon(u"plus"_s));
    m_newSession->setAccessibleName(u"New session"_s);
    m_newSession->setAccessibleDescription(u"Create a new chat session"_s);
    m_newSession->setToolTip(u"New session"_s);
    // The list's selection follows through currentConversationChanged and syncSelection, not
    // through this click.
    connect(m_newSession, &QToolButton::clicked, m_roundTrip, &ChatRoundTrip::startNewSession);
    headerLayout->addWidget(avatar);
    headerLayout->addWidget(name);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_newSession);
    layout->addWidget(header);
    layout->addWidget(divider(sidebar));

    m_sessionList = new QListView(sidebar);
    m_sessionList->setObjectName(u"chatSessionList"_s);
    m_sessionList->setAccessibleName(u"Chat sessions"_s);
    m_sessionList->setFrameShape(QFrame::NoFrame);
    // The list moves its selection by itself while rows come and go (to the next row when the
    // selected one is removed): no choice of the user. These run before the list's own handlers
    // (connected by setModel) and the matching ends after them.
    const auto changing = [this] { ++m_sessionsChanging; };
    const auto changed = [this] { --m_sessionsChanging; };
    connect(m_sessions, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(m_sessions, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(m_sessions, &QAbstractItemModel::rowsAboutToBeMoved, this, changing);
    connect(m_sessions, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
    connect(m_sessions, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    // The connections before setModel and after it bracket the view's own handlers. Example:
    // removing the selected row raises the counter to 1, the view moves its selection,
    // sessionChosen sees 1 and ignores it, and rowsRemoved brings the counter back to 0. Every
    // "about to" signal needs its matching end; otherwise the counter stays raised and every later
    // choice is ignored.
    m_sessionList->setModel(m_sessions);
    connect(m_sessions, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_sessions, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_sessions, &QAbstractItemModel::rowsMoved, this, changed);
    connect(m_sessions, &QAbstractItemModel::layoutChanged, this, changed);
    connect(m_sessions, &QAbstractItemModel::modelReset, this, changed);
    // The delegate is parented to the list, so it is deleted with the list.
    m_sessionList->setItemDelegate(new ChatSessionDelegate(m_sessionList));
    m_sessionList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sessionList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes let the view measure one row instead of all of them.
    m_sessionList->setUniformItemSizes(true);
    m_sessionList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-button press only opens the row's menu; it does not select the row.
    m_sessionList->viewport()->installEventFilter(this);
    connect(m_sessionList, &QWidget::customContextMenuRequested, this, &ChatView::showSessionMenu);
    // A row selected by the user (pointer, keys or assistive technology) becomes the session.
    connect(m_sessionList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChatView::sessionChosen);
    layout->addWidget(m_sessionList, 1);
    return sidebar;
}

// Uses m_newSession, so it has to run after buildSidebar.
QWidget *ChatView::buildComposer()
{
    auto *composer = new QWidget(this);
    composer->setObjectName(u"chatComposer"_s);
    auto *layout = new QVBoxLayout(composer);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    m_errorRow = new FailureNotice(composer);
    m_errorRow->setObjectName(u"chatErrorRow"_s);
    m_errorRow->setContentsMargins(16, 0, 16, 0);
    m_errorRow->setTextStyle(TextStyle::Caption);
    m_errorRow->label()->setObjectName(u"chatErrorText"_s);
    layout->addWidget(m_errorRow);

    m_offlineBanner = new InfoBanner(
        u"exclamationmark.triangle"_s,
        u"Backend not responding. Check that the Python server is running, or reconnect in Settings."_s, composer);
    m_offlineBanner->setObjectName(u"chatOfflineBanner"_s);
    layout->addWidget(m_offlineBanner);

    auto *inputRow = new InputRow(composer);
    inputRow->setObjectName(u"chatInputRow"_s);
    auto *inputLayout = new QHBoxLayout(inputRow);
    inputLayout->setContentsMargins(12, 12, 12, 12);
    inputLayout->setSpacing(8);
    m_input = new ChatInputField(inputRow);
    m_input->setObjectName(u"messageInput"_s);
    m_input->setPlaceholderText(u"Write a song about..."_s);
    m_input->setAccessibleName(u"Message input"_s);
    m_input->setAccessibleDescription(u"Type your message to Tevrin"_s);
    // Every edit copies the whole text to the round trip. Its inputTextChanged echo is dropped by
    // the comparison in the constructor.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] { m_roundTrip->setInputText(m_input->toPlainText()); });
    // Submitting from the field and clicking the button both go to the same sendMessage.
    connect(m_input, &ChatInputField::submitted, m_roundTrip, &ChatRoundTrip::sendMessage);
    // A new session is made for typing: the composer takes the focus (button or Ctrl+N).
    connect(m_newSession, &QToolButton::clicked, m_input, [this] { m_input->setFocus(Qt::OtherFocusReason); });
    m_send = new QToolButton(inputRow);
    m_send->setObjectName(u"sendButton"_s);
    m_send->setAutoRaise(true);
    // The send icon is as tall as a line of the Title2 font.
    const int sendSize = QFontMetrics(TextStyles::font(TextStyle::Title2)).height();
    m_send->setIcon(Icons::icon(u"arrow.up.circle.fill"_s, Color::brandAccent()));
    m_send->setIconSize(QSize(sendSize, sendSize));
    m_send->setToolTip(u"Send message (Ctrl+Return)"_s);
    m_send->setAccessibleName(u"Send message"_s);
    m_send->setAccessibleDescription(u"Send your message to Tevrin"_s);
    connect(m_send, &QToolButton::clicked, m_roundTrip, &ChatRoundTrip::sendMessage);
    // Both are aligned to the bottom, so the button stays on the last line as the field grows
    // taller.
    inputLayout->addWidget(m_input, 1, Qt::AlignBottom);
    inputLayout->addWidget(m_send, 0, Qt::AlignBottom);
    layout->addWidget(inputRow);
    return composer;
}

// Read from the round trip; it matches the field once textChanged has passed the text on.
QString ChatView::inputText() const
{
    return m_roundTrip->inputText();
}

void ChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Called on every show, including every switch back to the tab.
    m_roundTrip->appear();
    // Shown as its window opens (the application starting on Chat): typing goes to the
    // composer. A switch to the tab later leaves the focus where the user has it.
    if (!window()->isActiveWindow() && !m_input->hasFocus())
        m_input->setFocus(Qt::OtherFocusReason);
}

bool ChatView::takePayload(const TabNavigationPayload &payload)
{
    // Without a prompt the payload is left untaken (false).
    if (!payload.prompt)
        return false;
    m_roundTrip->takePrompt(*payload.prompt);
    return true;
}

bool ChatView::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowing right-button presses and double-clicks on the viewport keeps them from moving the
    // selection. The context menu still opens, because it comes from a separate context-menu
    // event.
    if (watched == m_sessionList->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return true;
    return QWidget::eventFilter(watched, event);
}

void ChatView::showSessionMenu(const QPoint &position)
{
    // The position is in viewport coordinates; a click below the last row finds no index and opens
    // no menu.
    const QModelIndex index = m_sessionList->indexAt(position);
    if (!index.isValid())
        return;
    // The id is taken when the menu opens, so the delete acts on that session even if rows move
    // while the menu is up.
    const QUuid id = m_sessions->idAt(index.row());
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sessionContextMenu"_s);
    // The menu deletes itself when it closes; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(u"Delete"_s);
    remove->setObjectName(u"deleteSessionAction"_s);
    remove->setToolTip(u"Permanently delete this chat session"_s);
    // What a screen reader reads for the item: which thing it deletes, and how.
    AccessibleMenuItem::setTexts(remove, u"Delete session"_s, u"Permanently delete this chat session"_s);
    connect(remove, &QAction::triggered, this, [this, id] { confirmDelete(id); });
    menu->popup(m_sessionList->viewport()->mapToGlobal(position));
}

void ChatView::confirmDelete(const QUuid &id)
{
    // Kept while the question is open so pendingDeleteId() can report it.
    m_pendingDeleteId = id;
    const MessageBoxes::Message alert{
        MessageBoxes::Icon::Warning,
        u"Delete this session?"_s,
        u"Delete this session?"_s,
        u"This cannot be undone."_s,
        {{u"Delete"_s, MessageBoxes::Role::Destructive}, {u"Cancel"_s, MessageBoxes::Role::Cancel}},
        {}};
    // Answer 0 is the first button, "Delete"; Cancel or closing the box gives some other value.
    const int answer = Seams::current().messageBoxes().ask(this, alert);
    // The store is a QPointer and may be gone once the modal question returns, so both are checked
    // again here.
    if (answer == 0 && m_pendingDeleteId && m_store)
        m_roundTrip->cursor()->deleteConversation(*m_pendingDeleteId);
    // Cleared whatever the answer.
    m_pendingDeleteId.reset();
}

void ChatView::sessionChosen(const QItemSelection &selected)
{
    // Changes made by syncSelection, or by the list itself during a row change, are not the user's
    // choice.
    if (m_syncingSelection || m_sessionsChanging > 0)
        return;
    // Single selection, so the first index is the chosen row.
    const QModelIndexList chosen = selected.indexes();
    if (!chosen.isEmpty()) {
        m_roundTrip->selectConversation(m_sessions->idAt(chosen.first().row()));
        // Makes the list show the cursor's actual current session, in case the selection did not
        // become it.
        syncSelection();
    } else {
        // Unselecting chooses nothing (assistive technology clears the selection before it selects
        // a row): once that is over, the current session shows as selected again.
        QMetaObject::invokeMethod(this, &ChatView::syncSelection, Qt::QueuedConnection);
    }
}

void ChatView::syncSelection()
{
    // With no store there are no sessions to reflect.
    if (!m_store)
        return;
    const ChatConversation *current = m_roundTrip->cursor()->currentConversation();
    // -1 when there is no current session or the model has no row for it; the selection is then
    // cleared.
    const int row = current ? m_sessions->rowOf(current->id) : -1;
    // Raised while this method changes the selection, so sessionChosen ignores the change.
    m_syncingSelection = true;
    if (row < 0) {
        m_sessionList->selectionModel()->clear();
    } else if (m_sessionList->currentIndex().row() != row
               || !m_sessionList->selectionModel()->isSelected(m_sessions->index(row))) {
        // Runs only when the list's current row or its selection differs from the cursor. Example:
        // the current session is row 3 and row 3 is already current and selected, so nothing is
        // emitted.
        m_sessionList->selectionModel()->setCurrentIndex(m_sessions->index(row), QItemSelectionModel::ClearAndSelect);
    }
    m_syncingSelection = false;
}

void ChatView::updateComposer()
{
    const std::optional<QString> &error = m_roundTrip->error();
    // A Retry action is offered only while a last sent message exists; otherwise the action is
    // removed. The action button is named and styled on every call.
    if (m_roundTrip->lastSentMessage().has_value()) {
        m_errorRow->setAction(u"Retry"_s, [this] { m_roundTrip->retryLastMessage(); });
        QPushButton *retry = m_errorRow->actionButton();
        retry->setObjectName(u"retryButton"_s);
        retry->setAccessibleName(u"Retry sending message"_s);
        TextStyles::apply(retry, TextStyle::Caption);
    } else {
        m_errorRow->setAction(QString(), {});
    }
    // setFailure gets the optional error as it is, whether or not it holds a message.
    m_errorRow->setFailure(error);
    // The banner shows when the backend is gone (the QPointer is null) or not connected.
    m_offlineBanner->setVisible(!m_backend || !m_backend->isConnected());
    m_send->setEnabled(m_roundTrip->canSend());
}

void ChatView::updateSongCard()
{
    // The card keeps its last song while hidden, since setSong is called only with a song; the box
    // is hidden whenever there is none.
    const std::optional<Song> song = m_backend ? m_backend->lastChatSong() : std::nullopt;
    if (song)
        m_songCard->setSong(*song);
    m_songCardBox->setVisible(song.has_value());
}
