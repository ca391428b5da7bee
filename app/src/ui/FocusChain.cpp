#include "FocusChain.h"

#include <QWidget>

QList<QWidget *> FocusChain::stopsOf(QWidget *widget)
{
    QList<QWidget *> stops;
    if (!widget)
        return stops;
    QWidget *next = widget;
    do {
        if ((next == widget || widget->isAncestorOf(next)) && next->focusPolicy() != Qt::NoFocus && !next->focusProxy())
            stops.append(next);
        next = next->nextInFocusChain();
    } while (next && next != widget);
    return stops;
}

QWidget *FocusChain::placeAfter(QWidget *anchor, const QList<QWidget *> &widgets)
{
    QWidget *before = anchor;
    for (QWidget *widget : widgets) {
        for (QWidget *stop : stopsOf(widget)) {
            if (before && before != stop)
                QWidget::setTabOrder(before, stop);
            before = stop;
        }
    }
    return before;
}
