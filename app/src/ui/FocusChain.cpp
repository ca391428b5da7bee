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
    // such widget before its own first stop in the window's chain that is not itself being placed.
    QWidget *window = anchor->window();
    // Widgets just made stand at the end of the chain, not yet in their place.
    QSet<QWidget *> made;
    for (QWidget *last = window->previousInFocusChain(); last && last != window; last = last->previousInFocusChain()) {
        if (last->focusPolicy() != Qt::NoFocus && !last->focusProxy() && !moving.contains(last))
            break;
        made.insert(last);
    }
    // Where the anchor's own stops already stand, the place is right before the first of them:
    // a container keeps its old place in the chain when the stops inside it were ordered elsewhere.
    QWidget *before = nullptr;
    bool placed = false;
    for (QWidget *next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (next->focusPolicy() == Qt::NoFocus || next->focusProxy() || made.contains(next))
            continue;
        if (next == anchor && !moving.contains(anchor)) {
            before = anchor;
            placed = true;
            break;
        }
        if (anchor->isAncestorOf(next)) {
            placed = true;
            break;
        }
        if (!moving.contains(next))
            before = next;
    }
    if (!placed) {
        before = anchor;
        while (before && (before->focusPolicy() == Qt::NoFocus || moving.contains(before))) {
            before = before->previousInFocusChain();
            if (before == anchor || before == window)
                before = nullptr;
        }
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
