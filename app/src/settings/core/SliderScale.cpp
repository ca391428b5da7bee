/*
 * Converts between values and slider positions through the range and step, and writes a value in
 * its row's format. positionOf rounds and clamps a value onto 0..lastPosition, and valueAt clamps
 * a position back and snaps the result to hundredths.
 */
#include "SliderScale.h"

#include <algorithm>
#include <cmath>

int SliderScale::lastPosition() const
{
    return int(std::lround((maximum - minimum) / step));
}

int SliderScale::positionOf(double value) const
{
    if (!std::isfinite(value))
        return 0;
    // With temperature(), 0.27 gives 0.17 / 0.05 = 3.4, which rounds to position 3 of 28, and
    // valueAt(3) is 0.25.
    const double position = std::round((value - minimum) / step);
    return int(std::clamp(position, 0.0, double(lastPosition())));
}

double SliderScale::valueAt(int position) const
{
    const double value = minimum + std::clamp(position, 0, lastPosition()) * step;
    // Whole hundredths keep 0.1 + 3 × 0.05 from reading 0.25000000000000006.
    return std::round(value * 100) / 100;
}

QString SliderScale::text(double value) const
{
    if (format == Format::twoDecimals)
        return QString::asprintf("%.2f", value);
    const double whole = std::trunc(value);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Only a whole value inside qint64's range goes through the integer; NaN, infinities and
    // larger values take the fixed-point branch.
    if (whole >= -limit && whole < limit)
        return QString::number(qint64(whole));
    return QString::number(whole, 'f', 0);
}
