/*
 * Presents one screen's session as list rows: its non-system messages in order, then a placeholder
 * row while the session has no messages, then one live row while a reply to this session is
 * awaited. m_shown maps each message row to its index in the session, which data() reads from the
 * cursor on each call. The cursor's change signal drives sessionChanged, which inserts appended
 * messages or resets the model. Backend and store signals drive liveStateChanged, which adds,
 * swaps or removes the live row. scrollRequested names, by identity, the row the view should
 * scroll to.
 */
#include "ChatMessageListModel.h"

#include "bridge/BackendViewModel.h"
#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatSessionCursor.h"

using namespace Qt::StringLiterals;

namespace {
const QString thinkingIdentity = u"thinking"_s;
const QString streamingIdentity = u"streaming"_s;
} // namespace

ChatMessageListModel::ChatMessageListModel(ChatSessionCursor *session, BackendViewModel *backend, QObject *parent)
    : QAbstractListModel(parent), m_session(session), m_backend(backend)
{
    // The single-shot timer limits streaming-text refreshes to one per interval instead of one per
    // text change.
    m_streamingTimer.setSingleShot(true);
    m_streamingTimer.setInterval(streamingIntervalMs);
    connect(&m_streamingTimer, &QTimer::timeout, this, &ChatMessageListModel::announceStreaming);
    if (session) {
        connect(session, &ChatSessionCursor::currentConversationChanged, this, &ChatMessageListModel::sessionChanged);
        if (ChatConversationStore *store = session->store())
            connect(store, &ChatConversationStore::awaitingRepliesChanged, this,
                    &ChatMessageListModel::liveStateChanged);
    }
    if (backend) {
        connect(backend, &BackendViewModel::isThinkingChanged, this, &ChatMessageListModel::thinkingChanged);
        connect(backend, &BackendViewModel::isStreamingChanged, this, &ChatMessageListModel::liveStateChanged);
        connect(backend, &BackendViewModel::streamingTextChanged, this, &ChatMessageListModel::liveStateChanged);
        // Only the thinking row shows the progress message, so a streaming row is left alone.
        connect(backend, &BackendViewModel::progressMessageChanged, this, [this] {
            if (m_live == Kind::thinking) {
                // The live row, when present, is always the last row.
                const QModelIndex live = index(rowCount() - 1);
                Q_EMIT dataChanged(live, live);
            }
        });
    }
    // The first display: rows without any scroll request.
    const ChatConversation *current = currentSession();
    // Rows are filled without begin/end notifications, since no view can be attached during
    // construction.
    if (current) {
        m_sessionId = current->id;
        m_messageCount = current->messages.size();
        for (qsizetype i = 0; i < current->messages.size(); ++i)
            if (current->messages.at(i).role != ChatMessage::Role::system)
                m_shown.append(int(i));
        // The placeholder appears only for a session with no messages at all; a session holding
        // only system messages has zero session rows.
        m_placeholder = current->messages.isEmpty();
    }
    // Computed after the rows so the live row takes its place below them.
    m_live = wantedLive();
}

const ChatConversation *ChatMessageListModel::currentSession() const
{
    return m_session ? m_session->currentConversation() : nullptr;
}

int ChatMessageListModel::sessionRowCount() const
{
    // Counts the session's own rows; this is also the row index of the live row when there is one.
    return int(m_shown.size()) + (m_placeholder ? 1 : 0);
}

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sessionRowCount() + (m_live ? 1 : 0);
}

ChatMessageListModel::Kind ChatMessageListModel::kindAt(int row) const
{
    if (row < m_shown.size())
        return Kind::message;
    if (m_placeholder && row == m_shown.size())
        return Kind::placeholder;
    // Past the session rows only the live row remains; thinking is the fallback for a row that
    // rowCount does not offer.
    return m_live.value_or(Kind::thinking);
}

QString ChatMessageListModel::accessibleText(const ChatMessage &message)
{
    return (message.role == ChatMessage::Role::user ? u"You"_s : u"Tevrin"_s) + u": "_s + message.content;
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Kind kind = kindAt(index.row());
    if (role == KindRole)
        return QVariant::fromValue(kind);
    switch (kind) {
    case Kind::message: {
        // The rows follow the session once the cursor has told of its change.
        const ChatConversation *current = currentSession();
        // The cursor may already point at a shorter or different session before sessionChanged has
        // run, so an index past its messages yields nothing.
        if (!current || m_shown.at(index.row()) >= current->messages.size())
            return {};
        const ChatMessage &message = current->messages.at(m_shown.at(index.row()));
        switch (role) {
        case Qt::DisplayRole:
        case ContentRole:
            return message.content;
        case Qt::AccessibleTextRole:
            return accessibleText(message);
        case IdentityRole:
            return message.id.toString(QUuid::WithoutBraces);
        case IsUserRole:
            return message.role == ChatMessage::Role::user;
        case TimestampRole:
            return message.timestamp;
        default:
            return {};
        }
    }
    case Kind::placeholder:
        // The headline and the line under it, both read out.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return u"Start writing with Tevrin. Tell me about the song you want to write..."_s;
        return {};
    case Kind::thinking:
    case Kind::streaming: {
        // Fixed identities let rowOf find the live row even though it holds no message.
        if (role == IdentityRole)
            return kind == Kind::thinking ? thinkingIdentity : streamingIdentity;
        if (role != Qt::DisplayRole && role != ContentRole && role != Qt::AccessibleTextRole)
            return {};
        if (!m_backend)
            return QString();
        if (kind == Kind::streaming)
            return m_backend->streamingText();
        // Without progress text the row falls back to a fixed label.
        return m_backend->progressMessage().isEmpty() ? u"Thinking..."_s : m_backend->progressMessage();
    }
    }
    return {};
}

int ChatMessageListModel::rowOf(const QString &identity) const
{
    // The identity of the live row as it is now gives its row; the other live identity is stale
    // and gives -1.
    if (m_live && identity == (m_live == Kind::thinking ? thinkingIdentity : streamingIdentity))
        return sessionRowCount();
    if (identity == thinkingIdentity || identity == streamingIdentity)
        return -1;
    const QUuid id(identity);
    const ChatConversation *current = currentSession();
    if (!current || id.isNull())
        return -1;
    // scrollRequested names the last message, so searching from the end finds it first; indexes
    // the session no longer has are skipped.
    for (qsizetype row = m_shown.size() - 1; row >= 0; --row)
        if (m_shown.at(row) < current->messages.size() && current->messages.at(m_shown.at(row)).id == id)
            return int(row);
    return -1;
}

std::optional<ChatMessageListModel::Kind> ChatMessageListModel::wantedLive() const
{
    // Only the session whose reply is awaited shows the wait.
    const ChatConversation *current = currentSession();
    if (!m_backend || !m_backend->isThinking() || !current || !m_session->store()
        || !m_session->store()->isAwaitingReply(current->id))
        return std::nullopt;
    // Streaming with no text yet still shows thinking: isStreaming true with empty text gives
    // Kind::thinking.
    if (m_backend->isStreaming() && !m_backend->streamingText().isEmpty())
        return Kind::streaming;
    return Kind::thinking;
}

void ChatMessageListModel::sessionChanged()
{
    const ChatConversation *current = currentSession();
    const std::optional<qsizetype> count = current ? std::optional<qsizetype>(current->messages.size()) : std::nullopt;
    // Counts as the same session only when the id matches, a count was recorded and the messages
    // have not shrunk; a deletion or a switch resets the whole model.
    const bool sameSession =
        current && current->id == m_sessionId && m_messageCount && current->messages.size() >= *m_messageCount;

    if (sameSession) {
        // Messages are only ever appended: insert the new visible ones.
        QList<int> added;
        // Only messages past the recorded count are new, because this branch assumes messages are
        // appended, never inserted.
        for (qsizetype i = *m_messageCount; i < current->messages.size(); ++i)
            if (current->messages.at(i).role != ChatMessage::Role::system)
                added.append(int(i));
        const bool placeholder = current->messages.isEmpty();
        // The placeholder row sits right after the message rows, at m_shown.size(), so it is
        // removed before new messages are inserted at that position.
        if (m_placeholder && !placeholder) {
            beginRemoveRows({}, int(m_shown.size()), int(m_shown.size()));
            m_placeholder = false;
            endRemoveRows();
        }
        if (!added.isEmpty()) {
            const int first = int(m_shown.size());
            beginInsertRows({}, first, first + int(added.size()) - 1);
            m_shown.append(added);
            endInsertRows();
        }
    } else {
        beginResetModel();
        m_shown.clear();
        m_placeholder = false;
        if (current) {
            for (qsizetype i = 0; i < current->messages.size(); ++i)
                if (current->messages.at(i).role != ChatMessage::Role::system)
                    m_shown.append(int(i));
            m_placeholder = current->messages.isEmpty();
        }
        // The live row is recomputed inside the reset because the new session may not be the one
        // awaiting a reply; the same-session branch leaves it to liveStateChanged.
        m_live = wantedLive();
        endResetModel();
    }
    const bool countChanged = count != m_messageCount;
    m_sessionId = current ? current->id : QUuid();
    m_messageCount = count;
    // Scrolls to the last message after a switch or a count change, never for an unchanged or
    // empty session.
    if ((countChanged || !sameSession) && current && !current->messages.isEmpty())
        Q_EMIT scrollRequested(current->messages.last().id.toString(QUuid::WithoutBraces));
}

void ChatMessageListModel::liveStateChanged()
{
    const std::optional<Kind> wanted = wantedLive();
    const int row = sessionRowCount();
    // An unchanged streaming row only starts the throttle timer when it is idle, so rapid text
    // changes give one refresh per interval.
    if (wanted == m_live) {
        if (m_live == Kind::streaming && !m_streamingTimer.isActive())
            m_streamingTimer.start();
        return;
    }
    // Any change of kind cancels a pending streaming refresh aimed at a row that has now changed
    // or gone.
    m_streamingTimer.stop();
    // Thinking to streaming or back keeps the row and only refreshes it; appearing or vanishing
    // inserts or removes it at row, the end of the list.
    if (m_live && wanted) {
        m_live = wanted;
        Q_EMIT dataChanged(index(row), index(row));
    } else if (wanted) {
        beginInsertRows({}, row, row);
        m_live = wanted;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_live = std::nullopt;
        endRemoveRows();
    }
}

void ChatMessageListModel::thinkingChanged()
{
    liveStateChanged();
    // Scrolls only when the thinking row is shown, so the view follows only the wait for this
    // session's reply.
    if (m_live == Kind::thinking)
        Q_EMIT scrollRequested(thinkingIdentity);
}

void ChatMessageListModel::announceStreaming()
{
    // Checked again because a timeout may arrive after the live row has stopped streaming.
    if (m_live == Kind::streaming) {
        const QModelIndex live = index(sessionRowCount());
        Q_EMIT dataChanged(live, live);
    }
}
