#include "ChatSessionListModel.h"

#include "chat/core/ChatConversationStore.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ChatSessionListModel::ChatSessionListModel(ChatConversationStore *store, QObject *parent)
    : QAbstractListModel(parent), m_store(store)
{
    if (store)
        connect(store, &ChatConversationStore::conversationsChanged, this, &ChatSessionListModel::sync);
    sync();
}

int ChatSessionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatSessionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return QString(row.title + u", "_s + messageCountText(row.messageCount));
    case IdRole:
        return row.id;
    case MessageCountRole:
        return qlonglong(row.messageCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatSessionListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(TitleRole, "title");
    names.insert(MessageCountRole, "messageCount");
    return names;
}

int ChatSessionListModel::rowOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return int(i);
    return -1;
}

QUuid ChatSessionListModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : QUuid();
}

QString ChatSessionListModel::messageCountText(qsizetype count)
{
    return QString::number(count) + u" messages"_s;
}

void ChatSessionListModel::sync()
{
    QList<Row> wanted;
    if (m_store) {
        wanted.reserve(m_store->conversations().size());
        for (const ChatConversation &conversation : m_store->conversations())
            wanted.append({conversation.id, conversation.title, conversation.messages.size()});
    }
    // Rows whose session has gone.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const QUuid id = m_rows.at(i).id;
        if (std::none_of(wanted.cbegin(), wanted.cend(), [&](const Row &row) { return row.id == id; })) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then row by row: in place, moved up from further down, or new.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Row &row = wanted.at(i);
        if (i < m_rows.size() && m_rows.at(i).id == row.id) {
            if (!(m_rows.at(i) == row)) {
                m_rows[i] = row;
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
            continue;
        }
        const int from = rowOf(row.id);
        if (from > i) {
            beginMoveRows({}, from, from, {}, int(i));
            m_rows.move(from, i);
            endMoveRows();
            if (!(m_rows.at(i) == row)) {
                m_rows[i] = row;
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            m_rows.insert(i, row);
            endInsertRows();
        }
    }
    // Extra copies of a repeated id.
    if (m_rows.size() > wanted.size()) {
        beginRemoveRows({}, int(wanted.size()), int(m_rows.size() - 1));
        m_rows.resize(wanted.size());
        endRemoveRows();
    }
}
