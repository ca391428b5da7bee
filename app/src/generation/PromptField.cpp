/*
 * A plain-text editor whose fixed height follows its laid-out line count, between three and six
 * lines. User edits are reported through textEdited, while setText stays silent.
 */
#include "PromptField.h"

#include "ui/TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextBlock>
#include <algorithm>

PromptField::PromptField(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(4, 4, 4, 4);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        updateHeight();
        m_text = toPlainText();
        Q_EMIT textEdited(m_text);
    });
    updateHeight();
}

void PromptField::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Blocking signals keeps setText from emitting textEdited, so the height is updated by hand
    // here because the textChanged handler does not run.
    const QSignalBlocker blocker(this);
    setPlainText(text);
    updateHeight();
}

void PromptField::updateHeight()
{
    constexpr int fewest = 3;
    constexpr int most = 6;
    // Only the first lines matter: the field stops growing at six.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < most; block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, fewest, most);
    // Example: 4 laid-out lines at 17 px spacing with a 4 px document margin give 68 + 8 + 8 = 84
    // px.
    const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2) + 8;
    setFixedHeight(height);
}
