/*
 * Mirrors the store's sessions into rows keyed by id. Every conversationsChanged rebuilds the
 * whole row list and passes it to setRecords, which keeps the rows by each session's id. A data
 * role reads the title, id and count from the row; other roles are left to the base class.
 */
#include "ChatSessionListModel.h"

#include "chat/core/ChatConversationStore.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
QString keyOf(const QUuid &id)
{
    // The same text is used by the key function and by rowOf, so lookups match the row keys.
    return id.toString(QUuid::WithoutBraces);
}
} // namespace

ChatSessionListModel::ChatSessionListModel(ChatConversationStore *store, QObject *parent)
    : RecordListModel<ChatSessionRow>([](const ChatSessionRow &row) { return keyOf(row.id); }, parent), m_store(store)
{
    setDisplayText([](const ChatSessionRow &row) { return row.title; });
    if (store)
        connect(store, &ChatConversationStore::conversationsChanged, this, &ChatSessionListModel::sync);
    sync();
}

QVariant ChatSessionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatSessionRow &row = at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case Qt::AccessibleTextRole:
        // Reads as the title, a comma, then the caption, e.g. "Trip, 12 messages".
        return QString(row.title + u", "_s + messageCountText(row.messageCount));
    case IdRole:
        return row.id;
    case MessageCountRole:
        return qlonglong(row.messageCount);
    default:
        return RecordListModel<ChatSessionRow>::data(index, role);
    }
}

int ChatSessionListModel::rowOf(const QUuid &id) const
{
    return KeyedListModel::rowOf(keyOf(id));
}

QUuid ChatSessionListModel::idAt(int row) const
{
    // Out-of-range rows give a null QUuid.
    return row >= 0 && row < rowCount() ? at(row).id : QUuid();
}

QString ChatSessionListModel::messageCountText(qsizetype count)
{
    // For example, a count of 12 gives "12 messages".
    return QString::number(count) + u" messages"_s;
}

void ChatSessionListModel::sync()
{
    QList<ChatSessionRow> rows;
    if (m_store) {
        // A file may repeat an id; only its first session gets a row.
        QSet<QUuid> seen;
        rows.reserve(m_store->conversations().size());
        for (const ChatConversation &conversation : m_store->conversations())
            if (!seen.contains(conversation.id)) {
                seen.insert(conversation.id);
                rows.append({conversation.id, conversation.title, conversation.messages.size()});
            }
    }
    // With no store the list is empty, which clears every row.
    setRecords(rows);
}
