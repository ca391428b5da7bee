#pragma once

#include "bridge/models/RecordListModel.h"

#include <QPointer>
#include <QUuid>

class ChatConversationStore;

// What the session list shows of one session.
struct ChatSessionRow
{
    QUuid id{};
    QString title{};
    qsizetype messageCount = 0;
    bool operator==(const ChatSessionRow &) const = default;
};
Q_DECLARE_METATYPE(ChatSessionRow)

// The sessions of the store, newest first, one row per session, kept by each session's id
// (insert, remove, move, change), so selection and scroll position survive a change.
class ChatSessionListModel : public RecordListModel<ChatSessionRow>
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 10, TitleRole, MessageCountRole };

    explicit ChatSessionListModel(ChatConversationStore *store, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The row of the session, or -1.
    int rowOf(const QUuid &id) const;
    QUuid idAt(int row) const;

    // The caption under a session's title: the count followed by " messages".
    static QString messageCountText(qsizetype count);

private:
    void sync();

    QPointer<ChatConversationStore> m_store;
};
