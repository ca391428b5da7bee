#pragma once

#include <chrono>

class QStackedWidget;
class QWidget;

// The animated changes of the generation screens, on an ease-in-out curve: a widget that
// appears fades in (and slides in from its top edge), one that goes leaves a picture of itself
// that fades out (and slides out towards its top edge), a stack's page change cross-fades, a
// fixed height glides to its new value. What is shown, enabled and read by a screen reader
// changes at once; only the picture moves. A widget in a column of a layout may also close up
// the room it held as it goes: the widgets below glide up while its picture, cut to the room
// left, fades (so it never covers them). Without motion (the desktop asks for reduced
// motion, or the widget is not on screen) every change is immediate.
class ScreenTransition
{
public:
    using Duration = std::chrono::milliseconds;
    enum class Motion { fade, slideFromTop };
    enum class Room { freedAtOnce, closesUp };

    // Shows or hides `widget` (nothing when it already is so); `room` says what becomes of the
    // room a hidden widget held in its column.
    static void setShown(QWidget *widget, bool shown, Duration duration, Motion motion = Motion::fade,
                         Room room = Room::freedAtOnce);
    // Fades in a widget that has just been shown.
    static void fadeIn(QWidget *widget, Duration duration);
    // Makes `page` the stack's current page.
    static void setCurrentPage(QStackedWidget *stack, QWidget *page, Duration duration);
    // Gives `widget` this fixed height.
    static void setFixedHeight(QWidget *widget, int height, Duration duration);

    // Whether a change of `widget` would be animated now.
    static bool animates(const QWidget *widget);
};
