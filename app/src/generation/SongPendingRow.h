#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

// Paints one queued job of the queue screen's pending list: a drag-handle symbol, the
// strategy label, the genre capsule and, while the pointer is over the row, the remove
// button. A click on that button emits removeRequested with the job's id.
class SongPendingRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the remove button sits in a row's rectangle.
    static QRect removeButtonRect(const QRect &row);
    // The part of a row its list shows: a row laid out while the list was wider (before the
    // pane's scroll bar came) reaches past the viewport's right edge.
    static QRect shownRow(const QRect &row, const QWidget *viewport);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void removeRequested(const QUuid &id);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
