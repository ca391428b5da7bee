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
    // such widget before it in the window's chain that is not itself being placed (all between
    // the two take none, or are placed anew).
    QWidget *window = anchor->window();
    QWidget *before = anchor;
    while (before && (before->focusPolicy() == Qt::NoFocus || moving.contains(before))) {
        before = before->previousInFocusChain();
        if (before == anchor || before == window)
            before = nullptr;
    }
    // Nothing of the window comes before them: they lead, and the others follow in their order.
    const bool leads = !before;
    for (QWidget *stop : std::as_const(stops)) {
        if (before && before != stop)
            QWidget::setTabOrder(before, stop);
        before = stop;
    }
    if (leads && !stops.isEmpty()) {
        QList<QWidget *> others;
        for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
            if (next->focusPolicy() != Qt::NoFocus && !next->focusProxy() && !moving.contains(next))
                others.append(next);
        }
        QWidget *after = stops.last();
        for (QWidget *other : std::as_const(others)) {
            QWidget::setTabOrder(after, other);
            after = other;
        }
    }
    return before ? before : anchor;
}
