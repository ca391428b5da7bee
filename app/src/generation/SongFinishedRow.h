#pragma once

#include <QStyledItemDelegate>

// Paints one finished job of the queue screen: the status symbol, the song title (of a
// completed job) above the strategy label, and the failure message or "Cancelled".
class SongFinishedRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
