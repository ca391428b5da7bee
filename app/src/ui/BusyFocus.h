#pragma once

class QWidget;

// A control that turns busy while it holds its window's focus keeps that focus: Qt would
// hand the focus of a control it disables to the next one in the chain, which does
// something else when the user presses Space again. Such a control stays enabled until the
// focus leaves it; its owner ignores its presses while busy. One that is not focused is
// disabled at once, as usual.
class BusyFocus
{
public:
    BusyFocus() = delete;

    // Disables `control` for a busy spell (busy) or enables it again.
    static void setBusy(QWidget *control, bool busy);
    // Whether `control` is busy while it keeps the focus.
    static bool isHeld(const QWidget *control);
};
