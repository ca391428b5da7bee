/*
 * Places items in wrapping rows through one pure routine, arrange(), which turns a list of sizes
 * and a width into row positions; heightForWidth(), sizeHint() and setGeometry() each feed it the
 * size hints of the non-empty items. The layout owns its items, and each change to them or to the
 * spacing invalidates it.
 */
#include "FlowLayout.h"

#include <QWidget>
#include <cmath>
#include <limits>

FlowLayout::FlowLayout(QWidget *parent, qreal spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns nullptr once the list is empty, which ends the loop; each item taken is
    // owned here and deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setFlowSpacing(qreal spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::setSpacing(int spacing)
{
    // The int goes into the qreal spacing and spacing() rounds it back, so a spacing of 7.5 set
    // through setFlowSpacing() reads as 8.
    setFlowSpacing(spacing);
}

int FlowLayout::spacing() const
{
    return qRound(m_spacing);
}

FlowLayout::Arrangement FlowLayout::arrange(const QList<QSizeF> &sizes, qreal availableWidth, qreal spacing)
{
    Arrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    result.positions.reserve(sizes.size());
    for (const QSizeF &size : sizes) {
        // The x > 0 test never wraps a row's first item, so an oversized item gets a row to
        // itself. Example: widths 50, 50, 50 in 110 with spacing 8 place at x 0, then 58 (58 + 50
        // = 108 fits), then 116 + 50 > 110 wraps the third.
        if (x > 0 && x + size.width() > availableWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    result.size = QSizeF(availableWidth, y + rowHeight);
    return result;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal available = width - margins.left() - margins.right();
    const Arrangement arrangement = arrange(itemSizes(), available, m_spacing);
    return int(std::ceil(arrangement.size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    // The natural size: every item in one row.
    const QMargins margins = contentsMargins();
    const QList<QSizeF> sizes = itemSizes();
    // An infinite width never wraps, so all items share one row; x ends with a trailing spacing,
    // hence the width is taken from the last position plus the last width.
    const Arrangement arrangement = arrange(sizes, std::numeric_limits<qreal>::infinity(), m_spacing);
    qreal width = 0;
    if (!sizes.isEmpty())
        width = arrangement.positions.last().x() + sizes.last().width();
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(arrangement.size.height())) + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Rows can wrap down to one item each, so the minimum is the largest single item's minimum,
    // not a sum.
    QSize size;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const Arrangement arrangement = arrange(itemSizes(), area.width(), m_spacing);
    // index advances only for non-empty items, matching the items that itemSizes() kept.
    qsizetype index = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QPointF position = arrangement.positions.at(index++);
        item->setGeometry(
            QRect(QPoint(area.x() + qRound(position.x()), area.y() + qRound(position.y())), item->sizeHint()));
    }
}
