/*
 * Declares the Generation settings group, which edits fields of a SettingsForm it does not own and
 * exposes its controls to callers.
 */
#pragma once

#include <QGroupBox>

class QLineEdit;
class SliderRow;
struct SettingsForm;

// The "Generation" group: the songwriting model override, temperature and output length.
class GenerationSettingsGroup : public QGroupBox
{
    Q_OBJECT

public:
    GenerationSettingsGroup(SettingsForm *form, QWidget *parent = nullptr);

    // Pulls the form's current values into the controls; call it after the form changes elsewhere.
    void showForm();

    QLineEdit *modelField() const { return m_model; }
    SliderRow *temperature() const { return m_temperature; }
    SliderRow *maxTokens() const { return m_maxTokens; }

private:
    // Not owned; every edit handler writes through it, so the form must outlive the group.
    SettingsForm *m_form;
    QLineEdit *m_model;
    SliderRow *m_temperature;
    SliderRow *m_maxTokens;
};
