#include "PaneScrollArea.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

PaneScrollArea::PaneScrollArea(int leastWidth, QWidget *parent) : QScrollArea(parent), m_leastWidth(leastWidth)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize PaneScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    int content = 0;
    if (const QWidget *inside = widget())
        content = inside->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    return QSize(std::max(m_leastWidth, content), base.height());
}

bool PaneScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // QScrollArea watches the widget it scrolls (for its size). The content's needs changed
    // too (a row shown, a longer text): the pane's minimum follows.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
