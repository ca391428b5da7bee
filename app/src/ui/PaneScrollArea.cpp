#include "PaneScrollArea.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

PaneScrollArea::PaneScrollArea(int leastWidth, QWidget *parent) : QScrollArea(parent), m_leastWidth(leastWidth)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->installEventFilter(this);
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
    // The content's needs changed (a row shown, a longer text): the pane's minimum follows.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (watched == viewport() && event->type() == QEvent::ChildAdded) {
        if (auto *added = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            added->installEventFilter(this);
    }
    return QScrollArea::eventFilter(watched, event);
}
