/*
 * Pure arithmetic for the inline player's rewind, seek and progress fill, all in seconds and with
 * no state.
 */
#include "PlaybackRules.h"

#include <algorithm>
#include <cmath>

bool PlaybackRules::restartsFromBeginning(double currentTime, double duration)
{
    // With a duration of 30, any time from 29.9 on counts as at the end.
    return currentTime >= duration - restartMargin;
}

std::optional<double> PlaybackRules::seekTime(double x, double width, double duration)
{
    if (!std::isfinite(duration) || !(duration > 0))
        return std::nullopt;
    // A tap at x 50 on a width of 200 gives 0.25, which is 7.5 s of a 30 s file; a zero or
    // negative width reads as 0.
    double fraction = width > 0 && std::isfinite(x) ? x / width : 0;
    // A quotient that overflows, such as a huge x over a tiny width, falls back to the start.
    if (!std::isfinite(fraction))
        fraction = 0;
    return duration * std::clamp(fraction, 0.0, 1.0);
}

double PlaybackRules::progress(double currentTime, double duration)
{
    if (!std::isfinite(duration) || !std::isfinite(currentTime) || !(duration > 0))
        return 0;
    return std::clamp(currentTime / duration, 0.0, 1.0);
}
