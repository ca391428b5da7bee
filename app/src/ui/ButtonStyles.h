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
    // white text and icon at `minimumContrast` or more (a light tint is darkened as far as
    // needed). Disabled, the button takes the window's plain disabled look: no fill of the tint,
    // dimmed text. The fill follows the palette, so focus and hover keep the style's drawing.
    static void makeProminent(QAbstractButton *button, const QColor &tint = Color::brandAccent());
    // The fill a prominent button of the tint is drawn with.
    static QColor prominentFill(const QColor &tint);
};
