/*
 * A modal dialog that gathers a title, a pasted text and a category for a new source. It adds
 * nothing itself: Add emits addRequested, and the host reads title(), text() and category(), then
 * calls setAdding, showFailure and clearTexts. The Add button is re-evaluated on each text change
 * and on setAdding; it is enabled only while no add runs and the text is non-empty and within
 * SourceText::maxPastedLength characters. An over-long text shows its own failure, and
 * m_sayingLimit remembers that, so the failure is cleared once the text fits again without wiping
 * a failure the host showed.
 */
#include "sources/PasteTextSheet.h"

#include "ui/ActionButtonStyle.h"
#include "sources/core/SourceText.h"
#include "ui/FailureNotice.h"
#include "ui/Labels.h"
#include "ui/TextStyles.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PasteTextSheet::PasteTextSheet(const QStringList &categories, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"PasteTextSheet"_s);
    setWindowTitle(u"Paste Text"_s);
    setWindowModality(Qt::WindowModal);
    // As wide as always; taller while a failure is said under the fields.
    setFixedWidth(500);
    setMinimumHeight(400);
    resize(500, 400);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    stack->addWidget(Labels::make(u"Paste Text"_s, TextStyle::Headline, TextForeground::Primary, this), 0,
                     Qt::AlignHCenter);

    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(u"Title"_s);
    m_title->setAccessibleName(u"Title"_s);
    m_title->setMaxLength(SourceText::maxNameLength);
    stack->addWidget(m_title);

    m_text = new QPlainTextEdit(this);
    m_text->setMinimumHeight(200);
    QPalette palette = m_text->palette();
    const QColor border = TextStyles::foreground(TextForeground::Secondary, palette);
    // The border is the secondary text colour at alpha 77 of 255, about 30% opacity.
    m_text->setStyleSheet(u"QPlainTextEdit { border: 1px solid rgba(%1, %2, %3, 77); }"_s.arg(border.red())
                              .arg(border.green())
                              .arg(border.blue()));
    ActionButtonStyle::describe(m_text, u"Text content"_s, u"Paste or type the text content to add as a source"_s);
    // Tab and Ctrl+Tab move on to the next field rather than typing a tab into the text.
    m_text->setTabChangesFocus(true);
    m_text->installEventFilter(this);
    stack->addWidget(m_text, 1);

    auto *form = new QFormLayout;
    m_category = new QComboBox(this);
    m_category->setAccessibleName(u"Category"_s);
    for (const QString &category : categories)
        m_category->addItem(SourceText::capitalized(category), category);
    // When "custom" is not among the categories, indexOf gives -1, the picker shows no choice and
    // category() returns an empty string.
    m_category->setCurrentIndex(int(categories.indexOf(u"custom"_s)));
    form->addRow(u"Category"_s, m_category);
    stack->addLayout(form);

    m_failure = new FailureNotice(this);
    m_failure->setObjectName(u"pasteFailure"_s);
    stack->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = ActionButtonStyle::bordered(u"Cancel"_s, QString(), this);
    ActionButtonStyle::describe(cancel, u"Cancel"_s, u"Close this sheet without adding text"_s);
    buttons->addWidget(cancel);
    m_add = ActionButtonStyle::prominent(u"Add"_s, QString(), this);
    ActionButtonStyle::describe(m_add, u"Add text"_s, u"Add the pasted text as a content source"_s);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the sheet is the user's answer to a failure shown in it.
    connect(this, &QDialog::rejected, m_failure, &FailureNotice::clearFailure);
    // addRequested is emitted only while Add is enabled.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_add->isEnabled())
            Q_EMIT addRequested();
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, &PasteTextSheet::refreshAddButton);
    // Called once here so Add starts disabled for the empty text.
    refreshAddButton();
}

bool PasteTextSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers other than Shift and Control; a Tab held with Alt or Meta is left to the
        // editor.
        const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
            // Tab and Ctrl+Tab go forward; Shift+Tab, delivered as Key_Tab with Shift or as
            // Key_Backtab, goes back.
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(forward);
            // Consuming the key keeps it from inserting a tab character.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString PasteTextSheet::title() const
{
    return m_title->text();
}

QString PasteTextSheet::text() const
{
    return m_text->toPlainText();
}

QString PasteTextSheet::category() const
{
    // The item's data is the raw category, not the capitalised label shown in the picker.
    return m_category->currentData().toString();
}

void PasteTextSheet::clearTexts()
{
    m_title->clear();
    m_text->clear();
}

void PasteTextSheet::setAdding(bool adding)
{
    m_adding = adding;
    refreshAddButton();
}

void PasteTextSheet::showFailure(const QString &text)
{
    m_failure->showFailure(text);
    // The sheet grows to hold the message rather than squeezing the fields over each other.
    layout()->activate();
    // The height the layout needs at the current width, with the failure text wrapped; the sheet
    // only grows here, never shrinks.
    const int needed = layout()->totalHeightForWidth(width());
    if (height() < needed)
        resize(width(), needed);
}

void PasteTextSheet::clearFailure()
{
    m_failure->clearFailure();
}

void PasteTextSheet::refreshAddButton()
{
    const QString text = m_text->toPlainText();
    // The limit is checked against SourceText's character count, not the QString's length.
    const qsizetype length = SourceText::characterCount(text);
    const bool tooLong = length > SourceText::maxPastedLength;
    m_add->setEnabled(!m_adding && !text.isEmpty() && !tooLong);
    // A text the backend would refuse is said before it is sent, with its length and the limit.
    if (tooLong) {
        const QString said = SourceText::pastedTextTooLong(length);
        // Comparing first avoids showing and resizing again when the message has not changed, for
        // example on setAdding.
        if (m_failure->text() != said)
            showFailure(said);
    } else if (m_sayingLimit) {
        m_failure->clearFailure();
    }
    m_sayingLimit = tooLong;
}
