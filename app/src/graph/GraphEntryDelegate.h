#pragma once

#include <QStyledItemDelegate>

// Paints a row of the knowledge graph's lists: a person's name over its role with its chunk
// count, a theme's name with its frequency ("12x"), or an emotion's name over its average
// intensity with its occurrences.
class GraphEntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts of a row: the name, the line under it (may be empty) and the count at the right.
    struct Texts
    {
        QString name;
        QString subtitle;
        QString count;
    };
    static Texts textsOf(const QModelIndex &index);
};
