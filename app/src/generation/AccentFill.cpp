/*
 * Computes the contrast of white text from the colour's sRGB relative luminance, and darkens a
 * tint in 10% steps, at most 40 of them, until the ratio reaches 4.5.
 */
#include "AccentFill.h"

#include <cmath>

namespace {

double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double AccentFill::whiteContrast(const QColor &color)
{
    // White has luminance 1, so black gives 1.05 / 0.05 = 21 and white gives 1.
    return 1.05 / (luminance(color) + 0.05);
}

QColor AccentFill::forWhiteText(const QColor &tint)
{
    QColor fill = tint.toRgb();
    fill.setAlpha(255);
    for (int step = 0; step < 40 && whiteContrast(fill) < 4.5; ++step)
        fill = fill.darker(110);
    return fill;
}
