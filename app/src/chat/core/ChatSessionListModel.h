#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QUuid>

class ChatConversationStore;

// The sessions of the store, newest first, one row per session. Follows the store by each
// session's id (insert, remove, move, change), so selection and scroll position survive.
class ChatSessionListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, MessageCountRole };

    explicit ChatSessionListModel(ChatConversationStore *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the session, or -1.
    int rowOf(const QUuid &id) const;
    QUuid idAt(int row) const;

    // The caption under a session's title: the count followed by " messages".
    static QString messageCountText(qsizetype count);

private:
    struct Row
    {
        QUuid id;
        QString title;
        qsizetype messageCount = 0;
        bool operator==(const Row &) const = default;
    };
    void sync();

    QPointer<ChatConversationStore> m_store;
    QList<Row> m_rows;
};
