#pragma once

#include "settings/core/SliderScale.h"

#include <QWidget>

class QLabel;
class QSlider;

// A slider with its value written beside it. The value is the row's own: showing a value
// outside the range places the handle at the nearest end and keeps the value; only moving
// the handle replaces it (and announces valueEdited).
class SliderRow : public QWidget
{
    Q_OBJECT

public:
    SliderRow(SliderScale scale, QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Shows a value without announcing it.
    void setValue(double value);

    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_text; }

Q_SIGNALS:
    void valueEdited(double value);

private:
    void showValue();

    SliderScale m_scale;
    double m_value = 0;
    QSlider *m_slider;
    QLabel *m_text;
};
