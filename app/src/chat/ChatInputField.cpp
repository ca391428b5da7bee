/*
 * A plain-text message editor whose height follows its count of visual lines, up to maximumLines,
 * and which picks its wrap mode before text is laid out. Each path that changes the text (setText,
 * a text paste, typing) goes through prepareWrapping, so a word longer than longWord switches the
 * field to WrapAnywhere. The document layout's documentSizeChanged signal drives updateHeight,
 * which counts wrapped lines and fixes the widget's height through heightForLines. sizeHint then
 * reports that fixed height. Return emits submitted instead of inserting text.
 */
#include "ChatInputField.h"

#include "chat/ChatTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

ChatInputField::ChatInputField(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The vertical policy is fixed because the height is set only by updateHeight, through
    // setFixedHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ChatInputField::updateHeight);
    // Typing or deleting: the text is already laid out, and a word grows one key at a time.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { prepareWrapping(QString()); });
    // Sizes the empty field to one line before any text arrives.
    updateHeight();
}

void ChatInputField::setText(const QString &text)
{
    // Runs before setPlainText so that the new text is laid out once, in the mode chosen here. The
    // contentsChanged handler then checks the text as it now stands.
    prepareWrapping(text);
    setPlainText(text);
}

void ChatInputField::insertFromMimeData(const QMimeData *source)
{
    // Non-text data, or no data, goes to the base class as it is, and the wrapping is left
    // unchanged.
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    prepareWrapping(text);
    // Text that will need the scroll bar shows it first, so that a long paste is laid out once, at
    // the width it keeps, not again when the bar appears.
    const bool needsScrollBar = !verticalScrollBar()->isVisible()
        && (text.count(u'\n') >= maximumLines
            || qreal(text.size()) * fontMetrics().averageCharWidth() > qreal(maximumLines) * viewport()->width());
    if (!needsScrollBar) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The previous policy comes back after the insert, so the bar is forced on only while the
    // paste is laid out.
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPlainTextEdit::insertFromMimeData(source);
    setVerticalScrollBarPolicy(policy);
}

void ChatInputField::prepareWrapping(const QString &incoming)
{
    // Checks both the incoming text and the current contents. For typing the incoming text is
    // empty, so the whole current text decides. hasWordLongerThan returns false at once for texts
    // no longer than the limit.
    const bool longWord = ChatTextLayout::hasWordLongerThan(incoming, ChatInputField::longWord)
        || ChatTextLayout::hasWordLongerThan(toPlainText(), ChatInputField::longWord);
    const QTextOption::WrapMode mode = longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Skips the call when the mode already matches, so a keystroke that changes nothing does not
    // set the mode again.
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // KeypadModifier is masked off so that the keypad's Enter key acts exactly like Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Plain Return only emits submitted. The field does not clear its own text here.
    if (isReturn && mods == Qt::NoModifier) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    if (isReturn && mods == Qt::ShiftModifier) {
        // A plain line break (not the paragraph separator some styles insert).
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

int ChatInputField::heightForLines(int lines) const
{
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    // For example, with a line spacing of 17, a document margin of 2 and zero contents margins, 3
    // lines give 3 × 17 + 4 + 0 + 2 = 57 pixels.
    return lines * lineHeight + 2 * int(document()->documentMargin()) + margins.top() + margins.bottom() + 2;
}

void ChatInputField::updateHeight()
{
    // Visual lines, counting wrapped ones.
    int lines = 0;
    // The loop stops once the count passes maximumLines, so a long text is not walked further than
    // the clamp can use. A block without a layout counts as one line, and every block, even an
    // empty one, counts at least one.
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= maximumLines; block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // The clamp keeps an empty document at one line and caps a long one at maximumLines, after
    // which it scrolls.
    setFixedHeight(heightForLines(std::clamp(lines, 1, maximumLines)));
}

QSize ChatInputField::sizeHint() const
{
    // The height is whatever updateHeight last fixed, so layouts ask for exactly that height.
    return QSize(QPlainTextEdit::sizeHint().width(), height());
}

QSize ChatInputField::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(1));
}
