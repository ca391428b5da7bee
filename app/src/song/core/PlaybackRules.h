#pragma once

#include <optional>

// The arithmetic of the inline audio player, in seconds.
class PlaybackRules
{
public:
    PlaybackRules() = delete;

    // A file whose position is within this of its end starts again from the beginning.
    static constexpr double restartMargin = 0.1;

    // Whether pressing play should first rewind to 0.
    static bool restartsFromBeginning(double currentTime, double duration);
    // The time a tap at x on a track of the given width seeks to: duration times x / width
    // clamped to 0…1; none while the duration is not above 0 (or not finite).
    static std::optional<double> seekTime(double x, double width, double duration);
    // The filled fraction of the track: currentTime / duration clamped to 0…1, 0 while the
    // duration is not above 0 or either value is not finite.
    static double progress(double currentTime, double duration);
};
