/*
 * Edits the form's custom instructions in a captioned, monospaced plain-text editor. Every change
 * in the editor is written straight into the shared SettingsForm, and showForm copies the form
 * back into the editor, which the constructor does once at the end. The form pointer is used on
 * every keystroke, so the form has to outlive the group.
 */
#include "CustomInstructionsGroup.h"

#include "settings/SettingsWidgets.h"
#include "settings/core/SettingsForm.h"
#include "ui/Labels.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CustomInstructionsGroup::CustomInstructionsGroup(SettingsForm *form, QWidget *parent)
    : QGroupBox(u"Custom Instructions"_s, parent), m_form(form), m_editor(new QPlainTextEdit(this))
{
    setObjectName(u"instructionsGroup"_s);
    QVBoxLayout *stack = SettingsWidgets::groupStack(this, 8);

    QLabel *caption = Labels::make(u"Prepended to the lyrantis's system prompt. Use this to steer style, genre "
                                   u"preferences, lyrical tone, or any other creative direction."_s,
                                   TextStyle::Caption, TextForeground::Secondary, this);
    caption->setWordWrap(true);
    stack->addWidget(caption);

    // The system's fixed-pitch font is used at the body style's point size, so it matches the
    // surrounding text in size.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(TextStyles::font(TextStyle::Body).pointSizeF());
    m_editor->setFont(mono);
    m_editor->setMinimumHeight(100);
    m_editor->setMaximumHeight(200);
    // Tab moves the focus on instead of typing a tab character, so keyboard users can leave the
    // editor.
    m_editor->setTabChangesFocus(true);
    m_editor->setObjectName(u"customInstructions"_s);
    m_editor->setStyleSheet(u"QPlainTextEdit#customInstructions { border: 1px solid rgba(128, 128, 128, 77); "
                            u"background: transparent; }"_s);
    m_editor->setAccessibleName(u"Custom instructions"_s);
    m_editor->setAccessibleDescription(u"Enter custom instructions to steer the lyrantis's style and tone"_s);
    stack->addWidget(m_editor);
    // Each edit overwrites the form's value in full; no trimming or validation is done here.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_form->customInstructions = m_editor->toPlainText(); });
    showForm();
}

void CustomInstructionsGroup::showForm()
{
    // setPlainText emits textChanged, which writes back into the form, and resets the caret and
    // undo history; skipping it when the text already matches keeps the user's caret in place.
    if (m_editor->toPlainText() != m_form->customInstructions)
        m_editor->setPlainText(m_form->customInstructions);
}
