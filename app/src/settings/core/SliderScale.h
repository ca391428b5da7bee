#pragma once

#include <QString>

// Maps a value range with a step onto the whole-number positions of a slider, and writes
// the value as its row shows it. Values are never clamped by the form: a value outside the
// range only places the handle at the nearest end.
struct SliderScale
{
    enum class Format { twoDecimals, whole };

    double minimum = 0;
    double maximum = 1;
    double step = 0.05;
    Format format = Format::twoDecimals;

    static SliderScale temperature() { return {0.1, 1.5, 0.05, Format::twoDecimals}; }
    static SliderScale maxTokens() { return {1000, 8000, 500, Format::whole}; }
    static SliderScale loraScale() { return {0, 1, 0.05, Format::twoDecimals}; }

    // The last position (the first is 0).
    int lastPosition() const;
    // The position nearest to the value, within the range.
    int positionOf(double value) const;
    // The value at a position, on the step grid (no rounding noise).
    double valueAt(int position) const;
    // The step of the range nearest to the value.
    double nearestStep(double value) const { return valueAt(positionOf(value)); }
    // "%.2f", or the value as a whole number in decimal (cut toward zero, never wrapped).
    QString text(double value) const;
    // A whole value in decimal.
    static QString text(qint64 value) { return QString::number(value); }
};
