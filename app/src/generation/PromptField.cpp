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
        Q_EMIT textEdited(toPlainText());
    });
    updateHeight();
}

void PromptField::setText(const QString &text)
{
    if (toPlainText() == text)
        return;
    const QSignalBlocker blocker(this);
    setPlainText(text);
    updateHeight();
}

void PromptField::updateHeight()
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 3, 6);
    const int height = fontMetrics().lineSpacing() * lines + int(document()->documentMargin() * 2) + 8;
    setFixedHeight(height);
}
