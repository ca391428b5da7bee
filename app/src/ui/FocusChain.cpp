#include "FocusChain.h"

#include <QSet>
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
    QList<QWidget *> stops;
    for (QWidget *widget : widgets)
        stops += stopsOf(widget);
    const QSet<QWidget *> moving(stops.cbegin(), stops.cend());
    // Qt orders only widgets that take the focus: a container anchor stands for the nearest
    // such widget before it in the chain that is not itself being placed (all between the two
    // take none, or are placed anew).
    QWidget *before = anchor;
    while (before && (before->focusPolicy() == Qt::NoFocus || moving.contains(before))) {
        before = before->previousInFocusChain();
        if (before == anchor || (before && before->window() != anchor->window()))
            before = nullptr;
    }
    for (QWidget *stop : std::as_const(stops)) {
        if (before && before != stop)
            QWidget::setTabOrder(before, stop);
        before = stop;
    }
    return before ? before : anchor;
}
