#pragma once

#include <QString>
#include <optional>

// Numbers of an audio analysis and of the player as label texts.
class MeasureFormat
{
public:
    MeasureFormat() = delete;

    // Whole seconds (truncated toward zero) as "%d:%02d" minutes and seconds, no hour field;
    // none for a value that is not finite or does not fit a 64-bit integer.
    static std::optional<QString> minutesSeconds(double seconds);
    // One decimal, point as separator: 120 gives "120.0".
    static QString bpm(double bpm);
    // Rounded to a whole number with " Hz": 1523.6 gives "1524 Hz".
    static QString spectralCentroid(double hertz);
};
