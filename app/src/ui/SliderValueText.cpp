/*
 * Gives a slider a custom value text for assistive technology. set stores the text in a dynamic
 * property. A factory, installed on first use, gives each slider that carries the property an
 * interface whose Value text is that string, while the numeric value interface still reports the
 * slider's integer range and step.
 */
#include "SliderValueText.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

constexpr const char *textProperty = "lyrantisValueText";

// The slider as Qt exposes it, its value read as the set text.
class TextedSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TextedSliderAccessible(QAbstractSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) { }

    // With two bases, the value interface has to be handed out explicitly.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return SliderValueText::of(slider());
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        // Assistive tools cannot move a disabled slider.
        if (slider()->isEnabled())
            slider()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    QAbstractSlider *slider() const { return static_cast<QAbstractSlider *>(widget()); }
};

QAccessibleInterface *textedSliderFactory(const QString &, QObject *object)
{
    auto *slider = qobject_cast<QAbstractSlider *>(object);
    // The property's presence is what counts, so even an empty text selects this interface.
    if (slider && slider->property(textProperty).isValid())
        return new TextedSliderAccessible(slider);
    return nullptr;
}

} // namespace

void SliderValueText::set(QAbstractSlider *slider, const QString &text)
{
    // The function-local static installs the factory exactly once.
    static const bool installed = [] {
        QAccessible::installFactory(textedSliderFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A first call is one where the property is not yet present.
    const bool first = !slider->property(textProperty).isValid();
    slider->setProperty(textProperty, text);
    if (first) {
        // Qt's own reading may have been made already (a name set before): it is replaced.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(slider);
        // After the deletion, the next query runs through the factories and builds a
        // TextedSliderAccessible. No value-change event is sent on this first call.
        if (made && !dynamic_cast<TextedSliderAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        return;
    }
    // Later changes are announced as value changes, but only while accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(slider, slider->value());
        QAccessible::updateAccessibility(&event);
    }
}

QString SliderValueText::of(const QAbstractSlider *slider)
{
    // A slider without the property gives an empty string.
    return slider->property(textProperty).toString();
}
