#pragma once

#include "generation/core/ExploreOptions.h"

#include <QComboBox>
#include <optional>

// A pop-up picker of options that stand for values. A value set from outside that no option
// holds is kept (the picker then shows no option); only the user's choice writes a value.
class ValuePicker : public QComboBox
{
    Q_OBJECT

public:
    explicit ValuePicker(QWidget *parent = nullptr);

    void setOptions(const QList<ExploreOptions::Option> &options);
    const QList<ExploreOptions::Option> &options() const { return m_options; }

    const std::optional<QString> &value() const { return m_value; }
    // Shows the value's option, or none when no option holds it; emits nothing.
    void setValue(const std::optional<QString> &value);

Q_SIGNALS:
    // The user chose an option.
    void valueChosen(const std::optional<QString> &value);

private:
    void showValue();

    QList<ExploreOptions::Option> m_options;
    std::optional<QString> m_value;
};
