/*
 * Pairs a horizontal slider with a label that shows the row's value, and exposes that value to
 * screen readers through a custom accessible interface. Slider positions are indices into the
 * scale, and valueAt and positionOf convert between them. The value itself lives in m_value or,
 * for a whole scale, in m_whole. Handle moves and screen-reader edits go through take and emit
 * valueEdited, while setValue and setWholeValue block the slider's signals so that loads stay
 * silent. Every change ends in showValue, which rewrites the label and notifies assistive clients.
 */
#include "SliderRow.h"

#include "ui/Labels.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The row's slider as a screen reader sees it: the real value in the row's format, the
// range and step in real units, and a value set by the reader taken as the user's edit.
class SliderRowAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    SliderRowAccessible(QSlider *slider, SliderRow *row)
        : QAccessibleWidget(slider, QAccessible::Slider), m_row(row) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return m_row->text();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override
    {
        // A whole scale reports the 64-bit value itself, so a large value is not rounded through a
        // double.
        if (m_row->scale().format == SliderScale::Format::whole)
            return QVariant::fromValue(m_row->wholeValue());
        return m_row->value();
    }

    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Non-numeric, infinite or NaN input is ignored, as is any input while the slider is
        // disabled. Anything else is handled like a handle move.
        if (ok && std::isfinite(number) && widget()->isEnabled())
            m_row->editValue(number);
    }

    QVariant maximumValue() const override { return m_row->scale().maximum; }
    QVariant minimumValue() const override { return m_row->scale().minimum; }
    QVariant minimumStepSize() const override { return m_row->scale().step; }

private:
    SliderRow *m_row;
};

QAccessibleInterface *sliderRowFactory(const QString &, QObject *object)
{
    auto *slider = qobject_cast<QSlider *>(object);
    // Only a slider whose parent is a SliderRow, and which is that row's own slider, gets this
    // interface. Returning null leaves every other object to the other factories.
    auto *row = slider ? qobject_cast<SliderRow *>(slider->parentWidget()) : nullptr;
    if (row && row->slider() == slider)
        return new SliderRowAccessible(slider, row);
    return nullptr;
}

} // namespace

SliderRow::SliderRow(SliderScale scale, QWidget *parent)
    : QWidget(parent), m_scale(scale), m_slider(new QSlider(Qt::Horizontal, this))
{
    // The static initialiser runs the lambda once per process, so the factory is installed a
    // single time however many rows are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sliderRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_slider->setRange(0, m_scale.lastPosition());
    m_slider->setSingleStep(1);
    // A single step and page step of 1 make each key press move exactly one scale step.
    m_slider->setPageStep(1);
    row->addWidget(m_slider, 1, Qt::AlignVCenter);
    m_text = Labels::make(QString(), TextStyle::Caption, TextForeground::Primary, this);
    QFont digits = m_text->font();
    // A monospace font keeps the label's width steady as the digits change.
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(u"monospace"_s);
    m_text->setFont(digits);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(40);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        take(m_scale.valueAt(position));
        Q_EMIT valueEdited(value());
    });
    showValue();
}

double SliderRow::value() const
{
    return m_scale.format == SliderScale::Format::whole ? double(m_whole) : m_value;
}

QString SliderRow::text() const
{
    return m_scale.format == SliderScale::Format::whole ? SliderScale::text(m_whole) : m_scale.text(m_value);
}

void SliderRow::setValue(double value)
{
    take(value);
    const QSignalBlocker blocker(m_slider);
    // Blocking signals keeps the valueChanged handler from running. Without it, the exact value
    // just taken would be replaced by the position's step value, and the change would be
    // announced.
    m_slider->setValue(m_scale.positionOf(value));
}

void SliderRow::setWholeValue(qint64 value)
{
    // The value is stored directly rather than through take, so a value that a double cannot hold
    // exactly keeps every digit.
    m_whole = value;
    m_value = double(value);
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(m_scale.positionOf(m_value));
    showValue();
}

void SliderRow::editValue(double value)
{
    const int position = m_scale.positionOf(value);
    // A new position goes through the slider, whose valueChanged handler takes the step and emits
    // valueEdited.
    if (position != m_slider->value()) {
        m_slider->setValue(position); // announces the edit
        return;
    }
    // The handle stays where it is; a value off the grid is still replaced by the step.
    const double step = m_scale.valueAt(position);
    // On a scale with steps of 0.1, a loaded 0.73 sits at the 0.7 position. Editing it to 0.72
    // snaps it to 0.7 and announces the change, while a value already on its step emits nothing.
    if (step != this->value()) {
        take(step);
        Q_EMIT valueEdited(this->value());
    }
}

// Holds a value; a whole scale keeps the whole part (held at the 64-bit limits).
void SliderRow::take(double value)
{
    m_value = value;
    if (m_scale.format == SliderScale::Format::whole) {
        constexpr double limit = 9223372036854775808.0; // 2^63
        // Truncation is toward zero: 3.9 becomes 3 and -3.9 becomes -3. NaN and the infinities
        // become 0.
        const double whole = std::isfinite(value) ? std::trunc(value) : 0;
        m_whole = whole >= limit ? std::numeric_limits<qint64>::max()
            : whole < -limit     ? std::numeric_limits<qint64>::min()
                                 : qint64(whole);
    }
    showValue();
}

void SliderRow::showValue()
{
    m_text->setText(text());
    // The value-change event is built only while an assistive client is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(m_slider, value());
        QAccessible::updateAccessibility(&event);
    }
}
