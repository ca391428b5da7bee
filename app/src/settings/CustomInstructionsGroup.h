#pragma once

#include <QGroupBox>

class QPlainTextEdit;
struct SettingsForm;

// The "Custom Instructions" group: text the backend puts before its songwriting prompt.
class CustomInstructionsGroup : public QGroupBox
{
    Q_OBJECT

public:
    CustomInstructionsGroup(SettingsForm *form, QWidget *parent = nullptr);

    void showForm();

    QPlainTextEdit *editor() const { return m_editor; }

private:
    SettingsForm *m_form;
    QPlainTextEdit *m_editor;
};
