#pragma once

#include <QList>

class QWidget;

// Puts widgets made after the ones around them where Tab reaches them as they show: a widget
// joins the focus chain at its end when made, so a row of chips or buttons added later would
// otherwise come after everything else of the window.
class FocusChain
{
public:
    FocusChain() = delete;

    // Places each widget, with the widgets inside it in their own order, right after `anchor`
    // (the one before the first) and after each other; when nothing of the window before the
    // anchor takes the focus, they lead the window's chain. Returns the last one placed, or anchor.
    static QWidget *placeAfter(QWidget *anchor, const QList<QWidget *> &widgets);
    // The widget and those inside it that take the focus, in focus-chain order.
    static QList<QWidget *> stopsOf(QWidget *widget);
};
