#pragma once

#include "settings/core/SliderScale.h"

#include <QWidget>

class QLabel;
class QSlider;

// A slider with its value written beside it. The value is the row's own: showing a value
// outside the range places the handle at the nearest end and keeps the value; only moving
// the handle replaces it (and announces valueEdited). A whole scale holds its value as a
// whole number, so a loaded value of any size is kept exactly. Screen readers get the value
// as the row writes it, and may set a value of the range (taken to its nearest step).
class SliderRow : public QWidget
{
    Q_OBJECT

public:
    SliderRow(SliderScale scale, QWidget *parent = nullptr);

    const SliderScale &scale() const { return m_scale; }
    double value() const;
    // The value of a whole scale.
    qint64 wholeValue() const { return m_whole; }
    // Shows a value without announcing it.
    void setValue(double value);
    void setWholeValue(qint64 value);
    // Takes the step nearest to a value of the range as if the handle had been moved there.
    void editValue(double value);
    // The value as the row writes it.
    QString text() const;

    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_text; }

Q_SIGNALS:
    void valueEdited(double value);

private:
    void take(double value);
    void showValue();

    SliderScale m_scale;
    double m_value = 0;
    qint64 m_whole = 0;
    QSlider *m_slider;
    QLabel *m_text;
};
