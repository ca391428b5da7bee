#pragma once

#include <QDateTime>
#include <QStyledItemDelegate>
#include <functional>

struct ContentSourceInfo;

// Paints one article source: type icon, name (and "disabled"), type, category and article
// count, and for feeds when they were last fetched; the hovered row gets a tinted
// background and leaves room at its trailing edge for the hover buttons.
class SourceRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Gap below each row (the rows' spacing) and the room kept for the hover buttons.
    static constexpr int rowGap = 6;

    explicit SourceRowDelegate(QObject *parent = nullptr);

    // Whether a row is under the pointer (set by the list).
    void setHoverTest(std::function<bool(const QModelIndex &index)> isHovered);
    // Width the hover buttons take at the trailing edge of a hovered row.
    void setActionsWidth(int width);
    // The clock the last-fetched text is told against (tests).
    void setClock(std::function<QDateTime()> clock);

    // The row's own rectangle inside an item rectangle (without the gap below).
    static QRect rowRect(const QRect &itemRect);
    // The last-fetched text as drawn now ("" for sources that are not feeds).
    QString lastFetchedText(const ContentSourceInfo &source) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(const QModelIndex &)> m_isHovered;
    std::function<QDateTime()> m_clock;
    int m_actionsWidth = 0;
};
