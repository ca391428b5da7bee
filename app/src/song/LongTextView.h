#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPlainTextEdit>

#include <functional>

class QMimeData;
class QTextDocument;
class QThread;

// A read-only box for text too long to lay out at once (megabytes of lyrics or notes): the
// text can be selected with the mouse and the keyboard and copied exactly as given, and it
// scrolls inside the box. Its document is built on a worker thread and only the lines that
// show are laid out, so opening, resizing and jumping to the end stay within a frame whatever
// the text's size. Until the document arrives the box says that it is loading.
class LongTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    // How a stretch of the text is drawn.
    struct Style
    {
        QFont font;
        QColor color;
        bool operator==(const Style &) const = default;
    };
    // A stretch of the text drawn in a style other than the box's own.
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        Style style;
    };

    // Texts from this many characters on are shown in this box rather than laid out whole.
    static constexpr qsizetype longTextChars = 32 * 1024;

    LongTextView(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // Shows the text, the spans drawn in their styles (in order, not overlapping).
    void setText(const QString &text, const QList<Span> &spans = {});
    // A text with its spans, put together where the document is built, off the GUI thread.
    struct Content
    {
        QString text;
        QList<Span> spans;
    };
    void setContent(std::function<Content()> make);
    // The text exactly as given (once it shows, for a text put together off the GUI thread).
    const QString &text() const { return m_text; }
    // True once the given text shows.
    bool isReady() const { return m_ready; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The document of the text last given shows.
    void ready();

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    struct Built;
    static Built build(QString text, QList<Span> spans, QFont font, QColor color, QThread *target);
    void adopt(QTextDocument *document, QList<qsizetype> breaks, QString text);
    qsizetype textPosition(qsizetype documentPosition) const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    // Positions in the document of the block breaks that are not in the text (a line too
    // long for one block is cut in pieces), ascending.
    QList<qsizetype> m_breaks;
    QTextDocument *m_document = nullptr;
    quint64 m_generation = 0;
    bool m_ready = false;
};
