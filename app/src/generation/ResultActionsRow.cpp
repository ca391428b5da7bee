/*
 * Places the leading and trailing widgets in one box layout. The layout switches from
 * left-to-right to top-to-bottom when the width cannot fit both at their preferred sizes, and each
 * resize decides the direction again.
 */
#include "ResultActionsRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

constexpr int margin = 8;
constexpr int spacing = 12;

} // namespace

ResultActionsRow::ResultActionsRow(QWidget *leading, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_leading(leading), m_trailing(trailing)
{
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(spacing);
    m_layout->addWidget(leading, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addStretch(1);
    m_layout->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
}

bool ResultActionsRow::isWrapped() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

QSize ResultActionsRow::minimumSizeHint() const
{
    // Wrapped, the row needs only its wider part.
    const QSize leading = m_leading->minimumSizeHint().expandedTo(m_leading->minimumSize());
    const QSize trailing = m_trailing->isHidden() ? QSize() : m_trailing->sizeHint();
    // Example: leading 200 by 30 and trailing 150 by 28 give max(200, 150) + 16 = 216 wide and 30
    // + 28 + 12 + 16 = 86 tall; a hidden trailing widget adds nothing.
    return QSize(std::max(leading.width(), trailing.width()) + 2 * margin,
                 leading.height() + (trailing.isValid() ? trailing.height() + spacing : 0) + 2 * margin);
}

void ResultActionsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void ResultActionsRow::arrange(int width)
{
    // The trailing widget counts only while shown, together with the spacing before it.
    const int trailing = m_trailing->isHidden() ? 0 : m_trailing->sizeHint().width() + spacing;
    const bool wrap = width < m_leading->sizeHint().width() + trailing + 2 * margin;
    const auto direction = wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_layout->direction() != direction) {
        m_layout->setDirection(direction);
        // updateGeometry tells the parent that the size hints changed, since wrapping changes the
        // row's height.
        updateGeometry();
    }
}
