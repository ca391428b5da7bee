/*
 * Acts as a wrapped, selectable label built on a read-only text edit. Its height follows its width
 * through heightForWidth, measured on a separate document and cached for the last width asked; a
 * font change drops the cache and updates the default font. A resize whose height doesn't fit the
 * width asks the layout again, and wheel events pass to the parent.
 */
#include "SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace {

// Must match the word-wrap mode set in the constructor, or the measured height would differ from
// what is drawn.
QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

SelectableText::SelectableText(const QString &text, const QFont &font, QWidget *parent)
    : QTextEdit(parent), m_text(text)
{
    setFont(font);
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    // Drawn on the page's own background, like a label.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    viewport()->setAutoFillBackground(false);
    // Set as plain text, so markup-like characters show literally.
    setPlainText(text);
    // Read by a screen reader as the label it stands in for.
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes layouts call heightForWidth instead of fixing the height from
    // sizeHint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SelectableText::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        // Measured on a copy: the shown document keeps the layout of the shown width.
        QTextDocument measure;
        measure.setDocumentMargin(0);
        measure.setDefaultFont(font());
        measure.setDefaultTextOption(wrapping());
        measure.setPlainText(m_text);
        // The frame is taken off the width and added back to the height. max(1, …) keeps the text
        // width positive when the widget is narrower than its frames.
        const int frame = 2 * frameWidth();
        measure.setTextWidth(std::max(1, width - frame));
        m_cachedWidth = width;
        // Rounds up so a fractional last line is never clipped: 37.2 becomes 38, plus the frame.
        m_cachedHeight = int(std::ceil(measure.size().height())) + frame;
    }
    return m_cachedHeight;
}

QSize SelectableText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    // Prefers the width of the widest unwrapped paragraph, plus the frames and 1 px of slack so
    // rounding doesn't force a wrap.
    for (const QString &paragraph : m_text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const int width = int(std::ceil(widest)) + 2 * frameWidth() + 1;
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // The minimum is about four average characters wide and one line tall.
    return {int(std::ceil(metrics.averageCharWidth() * 4)), int(std::ceil(metrics.lineSpacing()))};
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // A height that no longer matches the width asks the layout again.
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void SelectableText::wheelEvent(QWheelEvent *event)
{
    // Ignored, so the event goes up to the scrolling page instead of being consumed here.
    event->ignore();
}

void SelectableText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        document()->setDefaultFont(font());
        // -1 never equals a real width, so the next heightForWidth measures again.
        m_cachedWidth = -1;
        updateGeometry();
    }
    QTextEdit::changeEvent(event);
}
