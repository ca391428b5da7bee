#include "LongTextView.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lines are gathered into blocks of about this many characters: the document keeps few
// blocks, and laying out the one in view stays cheap.
constexpr qsizetype blockChars = 2000;
// A line longer than this is cut into blocks of its own (after a space where there is one).
constexpr qsizetype longestBlock = 8000;
// The box shows this many lines of its font.
constexpr int shownLines = 28;

bool isBlockBreakInDocument(QChar c)
{
    // Characters a document reads as a block or frame boundary, or as an embedded object.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1) || c == QChar::ObjectReplacementCharacter;
}

QTextCharFormat formatOf(const LongTextView::Style &style)
{
    QTextCharFormat format;
    format.setFont(style.font);
    format.setForeground(style.color);
    return format;
}

} // namespace

struct LongTextView::Built
{
    QTextDocument *document = nullptr;
    QList<qsizetype> breaks;
};

LongTextView::LongTextView(const QFont &font, const QColor &color, QWidget *parent)
    : QPlainTextEdit(parent), m_font(font), m_color(color)
{
    setFont(font);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setPlaceholderText(u"Loading text…"_s);
    QPalette drawn = palette();
    drawn.setColor(QPalette::Base, Qt::transparent);
    drawn.setColor(QPalette::Text, color);
    setPalette(drawn);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize LongTextView::sizeHint() const
{
    const int height = QFontMetrics(font()).lineSpacing() * shownLines + 2 * frameWidth();
    return {QPlainTextEdit::sizeHint().width(), height};
}

void LongTextView::setText(const QString &text, const QList<Span> &spans)
{
    setContent([text, spans] { return Content{text, spans}; });
    m_text = text;
}

void LongTextView::setContent(std::function<Content()> make)
{
    m_text.clear();
    m_ready = false;
    const quint64 generation = ++m_generation;
    QPointer<LongTextView> self(this);
    QThread *gui = thread();
    const QFont font = m_font;
    const QColor color = m_color;
    QThreadPool::globalInstance()->start([self, generation, make = std::move(make), font, color, gui] {
        Content content = make();
        Built built = build(content.text, std::move(content.spans), font, color, gui);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, built, text = std::move(content.text)] {
                // A view gone, or given another text since: the document is not wanted.
                if (!self || self->m_generation != generation) {
                    delete built.document;
                    return;
                }
                self->adopt(built.document, built.breaks, text);
            },
            Qt::QueuedConnection);
    });
}

LongTextView::Built LongTextView::build(QString text, QList<Span> spans, QFont font, QColor color, QThread *target)
{
    // The document's text is the given text character for character, except that a line
    // break is a block break only every few thousand characters (a line separator between),
    // and a line too long for one block gets extra block breaks, remembered in `breaks`.
    Built built;
    QString shown;
    shown.reserve(text.size() + text.size() / longestBlock + 1);
    qsizetype inBlock = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            if (inBlock >= blockChars) {
                shown.append(QChar::ParagraphSeparator);
                inBlock = 0;
            } else {
                shown.append(QChar::LineSeparator);
                ++inBlock;
            }
            continue;
        }
        if (c == u'\r')
            shown.append(QChar::LineSeparator);
        else if (isBlockBreakInDocument(c))
            shown.append(QChar::ReplacementCharacter);
        else
            shown.append(c);
        ++inBlock;
        const bool atSpace = c.isSpace() && inBlock >= longestBlock;
        if ((atSpace || inBlock >= 2 * longestBlock) && !c.isHighSurrogate()) {
            built.breaks.append(shown.size());
            shown.append(QChar::ParagraphSeparator);
            inBlock = 0;
        }
    }

    auto *document = new QTextDocument;
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    QTextCursor cursor(document);
    QTextCharFormat plain;
    plain.setForeground(color);
    // A text position's place in the document: after the breaks added before it.
    qsizetype nextBreak = 0;
    auto place = [&built, &nextBreak](qsizetype position) {
        while (nextBreak < built.breaks.size() && built.breaks.at(nextBreak) - nextBreak < position)
            ++nextBreak;
        return position + nextBreak;
    };
    qsizetype done = 0;
    for (const Span &span : spans) {
        const qsizetype start = std::clamp<qsizetype>(span.start, done, text.size());
        const qsizetype end = std::clamp<qsizetype>(span.start + span.length, start, text.size());
        const qsizetype from = place(done);
        const qsizetype styled = place(start);
        cursor.insertText(shown.mid(from, styled - from), plain);
        cursor.insertText(shown.mid(styled, place(end) - styled), formatOf(span.style));
        done = end;
    }
    const qsizetype from = place(done);
    cursor.insertText(shown.mid(from), plain);
    document->moveToThread(target);
    built.document = document;
    return built;
}

void LongTextView::adopt(QTextDocument *document, QList<qsizetype> breaks, QString text)
{
    m_text = std::move(text);
    document->setParent(this);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    QTextDocument *old = m_document;
    m_document = document;
    m_breaks = std::move(breaks);
    setDocument(document);
    delete old;
    setPlaceholderText(QString());
    m_ready = true;
    Q_EMIT ready();
}

qsizetype LongTextView::textPosition(qsizetype documentPosition) const
{
    const auto before = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), documentPosition);
    return documentPosition - (before - m_breaks.cbegin());
}

QMimeData *LongTextView::createMimeDataFromSelection() const
{
    // Copied from the given text, so the copy holds its line breaks and characters as they are.
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    if (!m_ready || !cursor.hasSelection())
        return data;
    const qsizetype start = textPosition(cursor.selectionStart());
    const qsizetype end = textPosition(cursor.selectionEnd());
    data->setText(m_text.mid(start, end - start));
    return data;
}
