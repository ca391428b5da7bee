/*
 * Turns analysis and player numbers into label texts with printf-style formatting; each function
 * stands alone and shares no state.
 */
#include "MeasureFormat.h"

#include <cmath>

using namespace Qt::StringLiterals;

std::optional<QString> MeasureFormat::minutesSeconds(double seconds)
{
    // 2^63 and above (or NaN) has no whole-number value.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9223372036854775808.0)
        return std::nullopt;
    // The cast truncates toward zero, so 125.9 becomes 125, which prints as 125 / 60 = 2 and 125 %
    // 60 = 5, giving "2:05".
    const qint64 whole = qint64(seconds);
    return QString::asprintf("%lld:%02lld", (long long)(whole / 60), (long long)(whole % 60));
}

QString MeasureFormat::bpm(double bpm)
{
    return QString::asprintf("%.1f", bpm);
}

QString MeasureFormat::spectralCentroid(double hertz)
{
    return QString::asprintf("%.0f Hz", hertz);
}
