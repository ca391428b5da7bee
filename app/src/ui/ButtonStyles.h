#pragma once

#include "Color.h"

#include <QColor>

class QAbstractButton;

// Button looks shared by the screens.
class ButtonStyles
{
public:
    ButtonStyles() = delete;

    // The text contrast every prominent button keeps.
    static constexpr qreal minimumContrast = 4.5;

    // The prominent look: filled with the tint (the brand accent unless a screen names another),
    // white text at `minimumContrast` or more (a light tint is darkened as far as needed), a ring
    // while focused. Disabled, the button looks like the window's plain buttons with dimmed
    // text, nothing of the tint. Replaces the button's style sheet.
    static void makeProminent(QAbstractButton *button, const QColor &tint = Color::brandAccent());
    // The small control size: the button keeps its (smaller) font and is only as large as its
    // text with a little room round it, not the style's least button size.
    static void makeSmall(QAbstractButton *button);
    // The fill a prominent button of the tint is drawn with.
    static QColor prominentFill(const QColor &tint);
};
