#pragma once

#include <QString>

class QAbstractSlider;

// What a screen reader reads as a slider's value, where the bare number would not say what it
// counts ("5 seconds", not "5"). Set again whenever the value changes; a slider without one
// keeps Qt's own reading.
class SliderValueText
{
public:
    SliderValueText() = delete;

    static void set(QAbstractSlider *slider, const QString &text);
    static QString of(const QAbstractSlider *slider);
};
