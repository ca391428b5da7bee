#pragma once

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

// Plain text laid out for one width, paragraph by paragraph (at its line breaks). Lines break
// at word boundaries, and inside a word only where that one word is wider than the line (a long
// link). Text that only grew since the last layout at the same width (a streamed reply) lays out
// just its last paragraph again. Painted bubbles and their selectable text share this layout, so
// both break their lines at the same places.
class ChatTextLayout
{
public:
    explicit ChatTextLayout(const QFont &font = QFont());

    // Lays `text` out at `width` (only what changed); the size the text takes.
    QSize layout(const QString &text, int width);
    const QString &text() const { return m_text; }
    int width() const { return m_width; }
    QSize size() const { return m_size; }
    const QFont &font() const { return m_font; }

    // Draws the text with its top left at `topLeft`, only the lines that meet `clip` (all of them
    // when it is empty; both in the painter's coordinates); the text from selectionStart up to
    // selectionEnd is drawn as selected.
    void draw(QPainter *painter, const QPointF &topLeft, const QRectF &clip, int selectionStart = 0,
              int selectionEnd = 0, const QBrush &selectionBackground = {},
              const QBrush &selectionForeground = {}) const;
    // The text position nearest to `point` (relative to the top left of the text): between
    // characters, or that of the character under it.
    int positionAt(const QPointF &point,
                   QTextLine::CursorPosition kind = QTextLine::CursorBetweenCharacters) const;
    // The lines laid out, for tests and measures.
    int lineCount() const;
    // The text of each line, in order (paragraph ends are not part of a line).
    QStringList lineTexts() const;

    // Lays one paragraph's lines out at `width` as described above, one under the other, in time
    // linear in its length (the platform's word-or-anywhere wrapping looks for the end of a long
    // word again on every line); the widest line's width and the lines' height.
    static QSizeF breakLines(QTextLayout &layout, qreal width);
    // Whether the text holds a run of more than `characters` characters without a place to break
    // a line: text edits that wrap at word boundaries lay such a run out in quadratic time.
    static bool hasWordLongerThan(const QString &text, qsizetype characters);

private:
    struct Paragraph
    {
        std::unique_ptr<QTextLayout> layout;
        int start = 0; // in the whole text
        int top = 0;
        int height = 0;
        int width = 0;
    };
    // Lays out the paragraphs from the text position `start` (a paragraph's start) on.
    void layoutFrom(int start);

    QFont m_font;
    QString m_text;
    int m_width = -1;
    QSize m_size;
    std::vector<Paragraph> m_paragraphs;
};
