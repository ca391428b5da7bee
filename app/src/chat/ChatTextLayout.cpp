/*
 * Lays out plain text as one QTextLayout per paragraph, split at newlines and stacked vertically.
 * Size, drawing, hit-testing and line queries are all answered from that cached list. breakLines
 * wraps at words but lets a single word wider than the line break anywhere, and returns to word
 * wrapping after it. layout reuses the cache when width and text are unchanged. When the new text
 * only extends the old one at the same width, it lays out again just the last paragraph and any
 * new ones. Each paragraph records its start offset in the whole text and its top and height in
 * pixels, which draw, positionAt and lineCount rely on.
 */
#include "ChatTextLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

ChatTextLayout::ChatTextLayout(const QFont &font) : m_font(font) { }

QSizeF ChatTextLayout::breakLines(QTextLayout &layout, qreal width)
{
    QTextOption words;
    words.setWrapMode(QTextOption::WordWrap);
    QTextOption anywhere = words;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    // Lays the line out breaking anywhere, then goes back to words for the lines after it.
    const auto breakAnywhere = [&](QTextLine &line) {
        layout.setTextOption(anywhere);
        line.setLineWidth(width);
        layout.setTextOption(words);
    };

    layout.setTextOption(words);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    // The end of a word wider than the line while its lines are being laid out, else -1.
    int wideWordEnd = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const int start = line.textStart();
        if (start < wideWordEnd) {
            // Inside the wide word: as much of it as fits; where its rest fits, words follow it.
            breakAnywhere(line);
            // For example, with a line that fits 40 characters and a 100-character word at 0: the
            // first line overflows, so wideWordEnd becomes 100 and the line breaks anywhere at 40.
            // The next line breaks anywhere at 80. The third would reach past 100, so it is laid
            // out again with word wrap and the mark is cleared.
            if (start + line.textLength() > wideWordEnd) {
                line.setLineWidth(width);
                wideWordEnd = -1;
            }
        } else {
            line.setLineWidth(width);
            // Only a single word wider than the whole line overflows a word-wrapped line.
            if (line.naturalTextWidth() > width) {
                // The end is taken from the word-wrapped attempt, whose one overflowing word ends
                // the line.
                wideWordEnd = start + line.textLength();
                breakAnywhere(line);
            }
        }
        // With the leading included, y advances by each line's full spacing.
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, y);
}

bool ChatTextLayout::hasWordLongerThan(const QString &text, qsizetype characters)
{
    // A text no longer than the limit cannot hold a longer word, so it is not scanned.
    if (text.size() <= characters)
        return false;
    // Words are measured between line-break opportunities, so a word includes any trailing space.
    // For example, with a limit of 3, "abcd ef" has boundaries at 5 and 7. The first run is 5
    // characters, so the result is true.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype previous = 0;
    for (qsizetype next = breaks.toNextBoundary(); next >= 0; next = breaks.toNextBoundary()) {
        if (next - previous > characters)
            return true;
        previous = next;
    }
    return false;
}

QSize ChatTextLayout::layout(const QString &text, int width)
{
    if (width == m_width && text == m_text)
        return m_size;
    // A full layout runs when the width changed, when nothing is cached, or when the old text is
    // not a prefix of the new one (for example, a shortened text).
    if (width != m_width || m_paragraphs.empty() || !text.startsWith(m_text)) {
        m_paragraphs.clear();
        m_width = width;
        m_text = text;
        layoutFrom(0);
    } else {
        // The text grew: its last paragraph (and any new ones) are laid out again.
        const int start = m_paragraphs.back().start;
        m_paragraphs.pop_back();
        m_text = text;
        layoutFrom(start);
    }
    return m_size;
}

void ChatTextLayout::layoutFrom(int start)
{
    // New paragraphs continue directly below the ones kept.
    int top = m_paragraphs.empty() ? 0 : m_paragraphs.back().top + m_paragraphs.back().height;
    while (true) {
        // Each newline ends a paragraph and belongs to none. A trailing newline yields a final
        // empty paragraph, which is still laid out.
        const qsizetype end = m_text.indexOf(u'\n', start);
        Paragraph paragraph;
        paragraph.layout = std::make_unique<QTextLayout>(m_text.mid(start, end < 0 ? -1 : end - start), m_font);
        const QSizeF size = breakLines(*paragraph.layout, m_width);
        paragraph.start = start;
        paragraph.top = top;
        // Rounding up keeps every paragraph's height, and so every top, in whole pixels.
        paragraph.height = int(std::ceil(size.height()));
        paragraph.width = int(std::ceil(size.width()));
        top += paragraph.height;
        m_paragraphs.push_back(std::move(paragraph));
        if (end < 0)
            break;
        start = int(end) + 1;
    }
    int widest = 0;
    for (const Paragraph &paragraph : m_paragraphs)
        widest = std::max(widest, paragraph.width);
    // The width is capped at the wrap width. The height is at least one font line, so an empty
    // text still reports one line's height.
    m_size = QSize(std::min(m_width, widest), std::max(top, QFontMetrics(m_font).height()));
}

void ChatTextLayout::draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip, int selectionStart,
                          int selectionEnd, const QBrush &selectionBackground,
                          const QBrush &selectionForeground) const
{
    for (const Paragraph &paragraph : m_paragraphs) {
        const QPointF origin(topLeft.x(), topLeft.y() + paragraph.top);
        // The bounds span at least the wrap width. An empty clip draws every paragraph.
        const QRectF bounds(origin, QSizeF(std::max(m_width, paragraph.width), paragraph.height));
        if (!clip.isEmpty() && !bounds.intersects(clip))
            continue;
        QList<QTextLayout::FormatRange> selections;
        const int length = int(paragraph.layout->text().size());
        // The selection comes in whole-text offsets and is clamped to this paragraph. For example,
        // a selection from 5 to 12 over a paragraph that starts at 3 and has length 4 gives 2 to
        // 4.
        const int from = std::max(selectionStart - paragraph.start, 0);
        const int to = std::min(selectionEnd - paragraph.start, length);
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(selectionBackground);
            range.format.setForeground(selectionForeground);
            selections.append(range);
        }
        paragraph.layout->draw(painter, origin, selections, clip);
    }
}

int ChatTextLayout::positionAt(const QPointF &point, QTextLine::CursorPosition kind) const
{
    if (m_paragraphs.empty())
        return 0;
    // Finds the first paragraph whose bottom lies below the point. A point below every paragraph
    // maps to the end of the text.
    auto paragraph = std::find_if(m_paragraphs.cbegin(), m_paragraphs.cend(),
                                  [&](const Paragraph &p) { return point.y() < p.top + p.height; });
    if (paragraph == m_paragraphs.cend())
        return int(m_text.size());
    // Paragraphs are stacked without gaps, so this applies only above the first one, and gives
    // offset 0.
    if (point.y() < paragraph->top)
        return paragraph->start;
    const QTextLayout &layout = *paragraph->layout;
    const qreal y = point.y() - paragraph->top;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The last line also takes points in the rounding gap between its bottom and the
        // rounded-up paragraph height.
        if (y < line.y() + line.height() || i == layout.lineCount() - 1)
            return paragraph->start + line.xToCursor(point.x(), kind);
    }
    return paragraph->start;
}

// Counts the visual lines of all paragraphs, wrapped ones included.
int ChatTextLayout::lineCount() const
{
    int lines = 0;
    for (const Paragraph &paragraph : m_paragraphs)
        lines += paragraph.layout->lineCount();
    return lines;
}

QStringList ChatTextLayout::lineTexts() const
{
    QStringList lines;
    for (const Paragraph &paragraph : m_paragraphs)
        for (int i = 0; i < paragraph.layout->lineCount(); ++i) {
            const QTextLine line = paragraph.layout->lineAt(i);
            lines.append(paragraph.layout->text().mid(line.textStart(), line.textLength()));
        }
    return lines;
}
