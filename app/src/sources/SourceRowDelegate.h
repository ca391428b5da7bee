#pragma once

#include <QDateTime>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

struct ContentSourceInfo;

// Paints one article source: type icon, name (and "disabled"), type, category and article
// count (and, in red, why its last refresh failed), and for feeds when they were last
// fetched; the row of the action buttons gets a tinted background and leaves room at its
// trailing edge for them.
class SourceRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Gap below each row (the rows' spacing) and the room kept for the hover buttons.
    static constexpr int rowGap = 6;

    explicit SourceRowDelegate(QObject *parent = nullptr);

    // Whether a row shows the action buttons (set by the list).
    void setHoverTest(std::function<bool(const QModelIndex &index)> isHovered);
    // Why a source's last refresh failed, none when it did not (set by the list).
    void setFailureLookup(std::function<std::optional<QString>(const QString &sourceId)> failureOf);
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
    std::function<std::optional<QString>(const QString &)> m_failureOf;
    std::function<QDateTime()> m_clock;
    int m_actionsWidth = 0;
};
