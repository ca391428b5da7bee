#pragma once

#include <QColor>

// The fill of a prominent control that carries white text: the given tint, darkened until
// the text reads at 4.5:1 or better.
class AccentFill
{
public:
    AccentFill() = delete;

    static QColor forWhiteText(const QColor &tint);
    // The contrast ratio of white text on the colour.
    static double whiteContrast(const QColor &color);
};
