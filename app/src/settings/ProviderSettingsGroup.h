#pragma once

#include "settings/core/ProviderTable.h"

#include <QGroupBox>
#include <QHash>

class FormRow;
class QAbstractButton;
class QButtonGroup;
class QLineEdit;
struct SettingsForm;

// The "LLM Provider" group: a segmented picker over the providers and the chosen
// provider's fields. Edits go straight into the form.
class ProviderSettingsGroup : public QGroupBox
{
    Q_OBJECT

public:
    ProviderSettingsGroup(SettingsForm *form, QWidget *parent = nullptr);

    // Shows what the form holds.
    void showForm();

    QWidget *picker() const { return m_picker; }
    QAbstractButton *segment(const QString &providerId) const;
    QLineEdit *field(ProviderTable::Row row) const;
    FormRow *row(ProviderTable::Row row) const { return m_rows.value(row); }
    // Shown under the custom key while it would travel unencrypted to another computer.
    QWidget *customKeyWarning() const { return m_customKeyWarning; }

Q_SIGNALS:
    void providerChanged();

private:
    void showRows();
    void select(const QString &providerId);
    void showWarning();

    SettingsForm *m_form;
    QWidget *m_picker;
    QButtonGroup *m_segments;
    QWidget *m_customKeyWarning = nullptr;
    QHash<ProviderTable::Row, FormRow *> m_rows;
    QHash<ProviderTable::Row, QString SettingsForm::*> m_members;
};
