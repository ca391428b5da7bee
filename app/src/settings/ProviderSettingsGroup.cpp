/*
 * Builds the LLM Provider group: one checkable segment per provider in ProviderTable, and one line
 * edit for every provider field. All of them are created once and then shown or hidden according
 * to the selected provider. Each edit writes straight into the shared SettingsForm through a
 * pointer-to-member, and showForm copies the form back into the edits. Checking a segment calls
 * select, which stores the id in the form, updates the visible rows through showRows and emits
 * providerChanged.
 */
#include "ProviderSettingsGroup.h"

#include "settings/SettingsWidgets.h"
#include "settings/core/CleartextAuthorization.h"
#include "settings/core/SettingsForm.h"
#include "ui/Color.h"
#include "ui/FormRow.h"
#include "ui/Labels.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using Row = ProviderTable::Row;

ProviderSettingsGroup::ProviderSettingsGroup(SettingsForm *form, QWidget *parent)
    : QGroupBox(u"LLM Provider"_s, parent), m_form(form), m_segments(new QButtonGroup(this))
{
    setObjectName(u"providerGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 12);

    // The segmented picker.
    m_picker = new QWidget(this);
    m_picker->setAccessibleName(u"LLM Provider"_s);
    m_picker->setAccessibleDescription(u"Select which language model provider to use"_s);
    auto *segments = new QHBoxLayout(m_picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const QList<ProviderTable::Provider> &providers = ProviderTable::providers();
    // The button id is the provider's index in the table, which the idToggled handler uses to look
    // the provider up again. The id string is stored as a property for segment and showRows.
    for (qsizetype i = 0; i < providers.size(); ++i) {
        auto *segment = new QPushButton(providers[i].displayName, m_picker);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("providerId", providers[i].id);
        m_segments->addButton(segment, int(i));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    stack->addWidget(new FormRow(u"Provider"_s, m_picker, this));

    // Ties a table row to its label, whether the edit is masked, its placeholder, and the form
    // member the edit writes into.
    struct Spec
    {
        Row row;
        QString label;
        bool secure;
        QString placeholder;
        QString SettingsForm::*member;
    };
    const Spec specs[] = {
        {Row::mlxModel, u"Model"_s, false, u"mlx-community/Qwen3.5-27B-4bit"_s, &SettingsForm::mlxModel},
        {Row::openrouterKey, u"API Key"_s, true, u"sk-or-..."_s, &SettingsForm::openrouterKey},
        {Row::openrouterModel, u"Model"_s, false, u"qwen/qwen3.5-27b"_s, &SettingsForm::openrouterModel},
        {Row::ollamaUrl, u"URL"_s, false, SettingsForm::defaultOllamaUrl(), &SettingsForm::ollamaUrl},
        {Row::ollamaModel, u"Model"_s, false, u"qwen3:8b"_s, &SettingsForm::ollamaModel},
        {Row::lmstudioUrl, u"URL"_s, false, SettingsForm::defaultLmstudioUrl(), &SettingsForm::lmstudioUrl},
        {Row::lmstudioModel, u"Model"_s, false, u"default"_s, &SettingsForm::lmstudioModel},
        {Row::customUrl, u"URL"_s, false, u"https://api.example.com/v1/chat/completions"_s, &SettingsForm::customUrl},
        {Row::customKey, u"API Key"_s, true, u"Optional"_s, &SettingsForm::customKey},
        {Row::customModel, u"Model"_s, false, u"model-name"_s, &SettingsForm::customModel},
    };
    for (const Spec &spec : specs) {
        QLineEdit *edit = spec.secure ? SettingsWidgets::secureEdit(spec.placeholder, this)
                                      : SettingsWidgets::lineEdit(spec.placeholder, this);
        if (spec.row == Row::openrouterKey) {
            edit->setAccessibleName(u"OpenRouter API Key"_s);
            edit->setAccessibleDescription(u"Enter your OpenRouter API key"_s);
        }
        auto *formRow = new FormRow(spec.label, edit, this);
        stack->addWidget(formRow);
        m_rows.insert(spec.row, formRow);
        m_members.insert(spec.row, spec.member);
        // Captures the member pointer, not the spec, because the specs array ends with the
        // constructor. textEdited fires only for the user's edits, so setText in showForm does not
        // write back into the form.
        const auto member = spec.member;
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            m_form->*member = text;
            showWarning();
        });
        // The warning is placed directly after the custom key row, starts hidden, and only
        // showWarning changes that.
        if (spec.row == Row::customKey) {
            QLabel *text = nullptr;
            m_customKeyWarning =
                SettingsWidgets::symbolLabel(u"exclamationmark.triangle"_s, CleartextAuthorization::warning(),
                                             TextStyle::Caption, Color::orange(), this, &text);
            m_customKeyWarning->setObjectName(u"customKeyWarning"_s);
            text->setAccessibleName(CleartextAuthorization::warning());
            m_customKeyWarning->setVisible(false);
            stack->addWidget(m_customKeyWarning);
        }
    }

    SettingsWidgets::alignLabels(this);
    // A segment checked in any way (click, key, a screen reader's toggle) selects its provider.
    connect(m_segments, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        // Only the segment just checked acts; the one the exclusive group unchecks is ignored.
        if (checked)
            select(ProviderTable::providers().at(index).id);
    });
    // Fills the edits from the form and shows only the rows of the form's current provider.
    showForm();
}

// A linear search by the providerId property; an unknown id gives null.
QAbstractButton *ProviderSettingsGroup::segment(const QString &providerId) const
{
    for (QAbstractButton *button : m_segments->buttons()) {
        if (button->property("providerId").toString() == providerId)
            return button;
    }
    return nullptr;
}

// Null for a row with no FormRow, or whose field is not a QLineEdit.
QLineEdit *ProviderSettingsGroup::field(Row row) const
{
    FormRow *formRow = m_rows.value(row);
    return formRow ? qobject_cast<QLineEdit *>(formRow->field()) : nullptr;
}

void ProviderSettingsGroup::showForm()
{
    // Every key of m_members also has a FormRow, so field does not return null here. Text is set
    // only when it differs, so an edit that already shows the form's value keeps its cursor and
    // selection.
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
        QLineEdit *edit = field(it.key());
        const QString &text = m_form->*it.value();
        if (edit->text() != text)
            edit->setText(text);
    }
    showRows();
}

// Returning early for the current provider means providerChanged fires only on a real change. It
// also covers the case where showRows re-checks a segment, re-entering select through idToggled.
void ProviderSettingsGroup::select(const QString &providerId)
{
    if (providerId == m_form->selectedProvider)
        return;
    m_form->selectedProvider = providerId;
    showRows();
    Q_EMIT providerChanged();
}

void ProviderSettingsGroup::showRows()
{
    // An id that is not in the table selects no segment.
    m_segments->setExclusive(false);
    for (QAbstractButton *button : m_segments->buttons())
        button->setChecked(button->property("providerId").toString() == m_form->selectedProvider);
    m_segments->setExclusive(true);

    // Every row stays in the layout; only the rows the table lists for the selected provider are
    // visible.
    const QList<Row> shown = ProviderTable::rows(m_form->selectedProvider);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setVisible(shown.contains(it.key()));
    showWarning();
}

void ProviderSettingsGroup::showWarning()
{
    // Runs after every field edit as well as after every provider change. The warning shows only
    // while the selected provider has the custom key row and CleartextAuthorization judges the
    // custom URL and key exposed.
    m_customKeyWarning->setVisible(ProviderTable::rows(m_form->selectedProvider).contains(Row::customKey)
                                   && CleartextAuthorization::isExposed(m_form->customUrl, m_form->customKey));
}
