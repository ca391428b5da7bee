/*
 * Draws wrapped plain text itself with QTextLayout, breaking inside words where needed, and
 * reports matching height-for-width, size and minimum size. lines() splits the text at newlines
 * and lays out each paragraph; heightForWidth, sizeHint and paintEvent all build on it. The height
 * for the last text and width is cached in mutable members, and a font change invalidates that
 * cache. When word wrap is off or the text is selectable, every override defers to QLabel.
 */
#include "WrappingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Plain text keeps QLabel's own path, used when wrapping anywhere is off, showing the same
    // characters that the custom painting draws from text().
    setTextFormat(Qt::PlainText);
    setText(text);
}

bool WrappingLabel::wrapsAnywhere() const
{
    // The custom paintEvent draws only glyphs, with no selection or cursor, so selectable text
    // keeps QLabel's own painting.
    return wordWrap() && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

qreal WrappingLabel::lineSpacing() const
{
    return QFontMetricsF(font()).lineSpacing();
}

// Each newline starts a paragraph laid out on its own; for "ab\n\ncd" the paragraphs start at 0, 3
// and 4, and the empty one at 3 becomes a zero-length line.
QList<WrappingLabel::Line> WrappingLabel::lines(qreal width) const
{
    QList<Line> out;
    const QString content = text();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype start = 0;
    while (true) {
        qsizetype end = content.indexOf(u'\n', start);
        if (end < 0)
            end = content.size();
        const QString paragraph = content.mid(start, end - start);
        // An empty paragraph (a blank line, a trailing newline or empty text) still yields one
        // line, so it takes one line of height.
        if (paragraph.isEmpty()) {
            out.append({start, 0, 0});
        } else {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // A zero or negative width is raised to 1, so the layout still produces lines
                // instead of being given an unusable width.
                line.setLineWidth(std::max<qreal>(width, 1));
                // textStart() counts from the paragraph, so adding start gives a position in the
                // full text, the one paintEvent passes to mid().
                out.append({start + line.textStart(), line.textLength(), line.naturalTextWidth()});
            }
            layout.endLayout();
        }
        if (end >= content.size())
            break;
        start = end + 1;
    }
    return out;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!wrapsAnywhere())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    // The cache is keyed on text width and text; changeEvent resets m_cachedWidth after a font
    // change, so the next call measures again.
    if (textWidth != m_cachedWidth || text() != m_cachedText) {
        m_cachedText = text();
        m_cachedWidth = textWidth;
        // For example, 3 lines at a spacing of 15.5 give ceil(46.5) = 47, before the vertical
        // margins are added.
        m_cachedHeight = int(std::ceil(lines(textWidth).size() * lineSpacing()));
    }
    return m_cachedHeight + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    if (!wrapsAnywhere())
        return QLabel::sizeHint();
    // As wide as the longest paragraph, so the label asks for no more room than it uses.
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString &paragraph : text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(widest)) + margins.left() + margins.right();
    // The height comes from heightForWidth at the same width, so the hint agrees with what the
    // layout will ask later.
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    if (!wrapsAnywhere())
        return QLabel::minimumSizeHint();
    // A few characters: a longer word breaks rather than widening the column.
    const QMargins margins = contentsMargins();
    // The minimum is four average characters wide and one line tall, plus margins.
    const int width = int(std::ceil(QFontMetricsF(font()).averageCharWidth() * 4)) + margins.left() + margins.right();
    return {width, int(std::ceil(lineSpacing())) + margins.top() + margins.bottom()};
}

void WrappingLabel::changeEvent(QEvent *event)
{
    // The cached height was measured in the old font.
    if (event->type() == QEvent::FontChange)
        m_cachedWidth = -1;
    QLabel::changeEvent(event);
}

void WrappingLabel::paintEvent(QPaintEvent *event)
{
    if (!wrapsAnywhere()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    // A disabled label takes its colour from the Disabled palette group.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    const QRectF area = contentsRect();
    const QList<Line> laidOut = lines(area.width());
    const qreal spacing = lineSpacing();
    const qreal ascent = QFontMetricsF(font()).ascent();
    // visualAlignment resolves leading and trailing alignment for right-to-left layouts.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal textHeight = laidOut.size() * spacing;
    qreal y = area.top();
    // The offset is never negative, so text taller than the area starts at the top and is cut at
    // the bottom.
    if (align & Qt::AlignVCenter)
        y += std::max<qreal>(0, (area.height() - textHeight) / 2);
    else if (align & Qt::AlignBottom)
        y += std::max<qreal>(0, area.height() - textHeight);
    const QString content = text();
    for (const Line &line : laidOut) {
        qreal x = area.left();
        if (align & Qt::AlignRight)
            x = area.right() - line.width;
        else if (align & Qt::AlignHCenter)
            x = area.left() + (area.width() - line.width) / 2;
        // drawText takes a baseline point, so the line box's top is moved down by the ascent.
        painter.drawText(QPointF(x, y + ascent), content.mid(line.start, line.length));
        y += spacing;
    }
}
