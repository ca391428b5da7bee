/*
 * Builds the Generation group's three controls and keeps them and the shared SettingsForm in step
 * in both directions. Each control's edit signal writes straight into the form field it shows, and
 * showForm copies the form's values back into the controls. The constructor ends with showForm, so
 * the widgets start from whatever the form already holds.
 */
#include "GenerationSettingsGroup.h"

#include "settings/SettingsWidgets.h"
#include "settings/SliderRow.h"
#include "settings/core/SettingsForm.h"
#include "ui/FormRow.h"

#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GenerationSettingsGroup::GenerationSettingsGroup(SettingsForm *form, QWidget *parent)
    : QGroupBox(u"Generation"_s, parent), m_form(form)
{
    setObjectName(u"generationGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 12);

    m_model = SettingsWidgets::lineEdit(u"Same as provider model"_s, this);
    auto *modelRow = new FormRow(u"Lyrantis Model"_s, m_model, this);
    modelRow->setToolTip(u"Override the model used for songwriting (leave empty to use the provider default)"_s);
    stack->addWidget(modelRow);
    // textEdited fires only for user edits, not for setText, so showForm filling the field does
    // not write back into the form.
    connect(m_model, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->lyrantisModel = text; });

    m_temperature = new SliderRow(SliderScale::temperature(), this);
    QSlider *temperature = m_temperature->slider();
    temperature->setToolTip(u"0.1 = focused/predictable, 0.7 = balanced, 1.0+ = wild/experimental"_s);
    temperature->setAccessibleName(u"Temperature"_s);
    temperature->setAccessibleDescription(
        u"Adjust the creativity level of the AI. Higher values produce more varied output."_s);
    stack->addWidget(new FormRow(u"Temperature"_s, m_temperature, this));
    // valueEdited is the row's edit signal; showForm's setValue calls go through the row, not
    // through this handler.
    connect(m_temperature, &SliderRow::valueEdited, this, [this](double value) { m_form->temperature = value; });

    m_maxTokens = new SliderRow(SliderScale::maxTokens(), this);
    QSlider *tokens = m_maxTokens->slider();
    tokens->setToolTip(u"Output length limit — typical songs: 2000-4000, long songs: 4000-8000"_s);
    tokens->setAccessibleName(u"Max Tokens"_s);
    tokens->setAccessibleDescription(u"Set the maximum length of generated output"_s);
    stack->addWidget(new FormRow(u"Max Tokens"_s, m_maxTokens, this));
    // The handler ignores the emitted value and stores the row's wholeValue, so the form keeps the
    // token limit as a whole number.
    connect(m_maxTokens, &SliderRow::valueEdited, this, [this] { m_form->maxTokens = m_maxTokens->wholeValue(); });

    SettingsWidgets::alignLabels(this);
    showForm();
}

void GenerationSettingsGroup::showForm()
{
    // The text is replaced only when it differs, which leaves the cursor and selection alone while
    // the field already matches the form.
    if (m_model->text() != m_form->lyrantisModel)
        m_model->setText(m_form->lyrantisModel);
    m_temperature->setValue(m_form->temperature);
    m_maxTokens->setWholeValue(m_form->maxTokens);
}
