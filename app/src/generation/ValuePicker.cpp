/*
 * Keeps the chosen value apart from the combo's index: setOptions and setValue redraw the index
 * through showValue under a signal blocker, and only the activated handler writes m_value and
 * emits valueChosen.
 */
#include "ValuePicker.h"

#include <QSignalBlocker>

ValuePicker::ValuePicker(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_options.size())
            return;
        m_value = m_options.at(index).value;
        Q_EMIT valueChosen(m_value);
    });
}

void ValuePicker::setOptions(const QList<ExploreOptions::Option> &options)
{
    if (options == m_options)
        return;
    m_options = options;
    const QSignalBlocker blocker(this);
    clear();
    for (const ExploreOptions::Option &option : options)
        addItem(option.text);
    showValue();
}

void ValuePicker::setValue(const std::optional<QString> &value)
{
    m_value = value;
    showValue();
}

void ValuePicker::showValue()
{
    const QSignalBlocker blocker(this);
    // A value no option holds, nullopt included, leaves the index at -1, so no item shows while
    // m_value is kept.
    int index = -1;
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == m_value) {
            index = i;
            break;
        }
    }
    setCurrentIndex(index);
}
