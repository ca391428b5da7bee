#pragma once

#include <QStyledItemDelegate>

// Paints one row of the session list: the title cut to one line, and below it the number
// of messages followed by " messages".
class ChatSessionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
