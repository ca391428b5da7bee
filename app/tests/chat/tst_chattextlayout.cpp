// The text layout of the chat bubbles: lines break where the platform's word-or-anywhere wrapping
// breaks them (between words; inside a word only when it is wider than the line), also for a
// word of 100,000 characters, for text that grew, and across paragraphs; and the check for words
// too long for word wrapping.

#include "chat/ChatTextLayout.h"
#include "support/TestEnvironment.h"

#include <QFontMetricsF>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The lines the platform's own word-or-anywhere wrapping makes, paragraph by paragraph.
QStringList platformLines(const QString &text, const QFont &font, int width,
                          QTextOption::WrapMode mode = QTextOption::WrapAtWordBoundaryOrAnywhere)
{
    // Each paragraph split on '\n' gets its own QTextLayout, and the line texts are cut from that
    // paragraph, so a text with N newlines gives at least N + 1 groups of lines and no line ever
    // holds a '\n'.
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(mode);
        layout.setTextOption(option);
        layout.beginLayout();
        // Lines are made one at a time until createLine returns an invalid line, which it does
        // once the paragraph's text is all placed; setLineWidth is what breaks each line, so it
        // must run before the next createLine.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Cutting by textStart and textLength keeps the spaces a line ends with, so the lines
            // of a paragraph joined again give the paragraph back; the tests compare these exact
            // slices.
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

class TestChatTextLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each of the five widths runs both the prose and the link, making ten rows, and five more
    // rows follow for single cases. At 40 only a few characters fit per line, so the link must
    // break inside itself; at 600 the prose needs few breaks.
    void linesBreakAsWordOrAnywhereWrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        const QString prose = u"Harbour lights fall on the library steps while the last train leaves the station."_s;
        const QString link = u"Read https://example.com/a/very/long/path/without/any/spaces/at/all/index.html?q=1 "
                             "for the verse, then the chorus."_s;
        for (const int width : {40, 90, 150, 260, 600}) {
            QTest::addRow("prose at %d", width) << prose << width;
            QTest::addRow("a link inside prose at %d", width) << link << width;
        }
        // Three hundred x's are far wider than 120, so the word has to break anywhere before the
        // words after it get their own lines.
        QTest::newRow("a long word first") << QString(u"x"_s.repeated(300) + u" and words after it"_s) << 120;
        QTest::newRow("hyphens break") << u"night-ferry-leaving-the-quay-at-dawn and more"_s << 80;
        // Double spaces, triple spaces and trailing spaces check which line the spaces stay on
        // when a break falls among them.
        QTest::newRow("spaces between and after words") << u"two  spaces   and trailing   "_s << 60;
        QTest::newRow("paragraphs and an empty one") << u"first verse line\n\nsecond verse after a gap"_s << 70;
        QTest::newRow("empty text") << QString() << 100;
    }

    void linesBreakAsWordOrAnywhereWrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QFont font;
        ChatTextLayout layout(font);
        // The returned size is checked against the width and the line count below.
        const QSize size = layout.layout(text, width);
        QCOMPARE(layout.lineTexts(), platformLines(text, font, width));
        QVERIFY(size.width() <= width);
        // The height must cover every line at the font's full line height, so lines are never
        // packed closer than the font's metrics allow.
        QVERIFY(size.height() >= layout.lineCount() * QFontMetrics(font).height());
    }

    void aHugeWordBreaksAnywhere()
    {
        const QFont font;
        const QString word = u"a"_s.repeated(100000);
        ChatTextLayout layout(font);
        const QSize size = layout.layout(u"Before "_s + word + u" after"_s, 500);
        const QStringList lines = layout.lineTexts();
        // "Before " fits on the first line but the huge word does not, so the first line ends
        // exactly after the space.
        QCOMPARE(lines.first(), u"Before "_s);
        QVERIFY(lines.last().endsWith(u" after"_s));
        // Joining the lines gives the whole input back, so no character of the 100,000 is dropped
        // or doubled.
        QCOMPARE(lines.join(QString()), u"Before "_s + word + u" after"_s);
        QVERIFY(size.width() <= 500);
        // As many lines as breaking the word anywhere makes, give or take its two ends.
        const qsizetype anywhere = platformLines(word, font, 500, QTextOption::WrapAnywhere).size();
        QVERIFY(std::abs(lines.size() - anywhere) <= 2);
    }

    // The first text stops inside "train" and ends its second paragraph there, so the grown text
    // reopens that word; a layout that kept the old lines would break it where the first text
    // ended.
    void grownTextIsLaidOutAsIfNew()
    {
        const QFont font;
        const QString start = u"rain over the harbour\nlights and a slow tr"_s;
        const QString grown = start + u"ain home, over and over again, until the morning\nand then"_s;
        ChatTextLayout streamed(font);
        streamed.layout(start, 120);
        streamed.layout(grown, 120);
        ChatTextLayout fresh(font);
        // The same layout object laid out twice must give the same size and lines as one laid out
        // once.
        QCOMPARE(streamed.layout(grown, 120), fresh.layout(grown, 120));
        QCOMPARE(streamed.lineTexts(), fresh.lineTexts());
        // A new width lays everything out again.
        QCOMPARE(streamed.layout(grown, 300), fresh.layout(grown, 300));
        QCOMPARE(streamed.lineTexts(), platformLines(grown, font, 300));
    }

    // "first\nsecond line" at 400 gives two lines, so half the height is one line. (0, 1) is on
    // the first line, so position 0. The start of the second line is 6: five letters and the
    // newline. Far right on that line gives 6 + 11 = 17, the end of "second line". A point ten
    // lines down is past the text and also gives 17.
    void positionsFollowTheLines()
    {
        const QFont font;
        ChatTextLayout layout(font);
        layout.layout(u"first\nsecond line"_s, 400);
        const qreal lineHeight = layout.size().height() / 2.0;
        QCOMPARE(layout.positionAt(QPointF(0, 1)), 0);
        QCOMPARE(layout.positionAt(QPointF(0, lineHeight + 1)), 6);
        QCOMPARE(layout.positionAt(QPointF(1000, lineHeight + 1)), 17);
        QCOMPARE(layout.positionAt(QPointF(0, 10 * lineHeight)), 17);
    }

    // The limit is 1000 and only a word longer than it counts: 1000 x's are not too long, 1001
    // are. "word " repeated 2000 times is 10,000 characters, but each word has only four.
    void wordsTooLongForWordWrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("short") << u"a short message"_s << false;
        QTest::newRow("many words") << u"word "_s.repeated(2000) << false;
        QTest::newRow("a word at the limit") << u"x"_s.repeated(1000) << false;
        QTest::newRow("a word over it") << QString(u"see "_s + u"x"_s.repeated(1001)) << true;
        QTest::newRow("100 KB without spaces") << u"y"_s.repeated(100000) << true;
    }

    void wordsTooLongForWordWrapping()
    {
        QFETCH(QString, text);
        QFETCH(bool, tooLong);
        // hasWordLongerThan is called on the class without a layout object.
        QCOMPARE(ChatTextLayout::hasWordLongerThan(text, 1000), tooLong);
    }
};

TESTKIT_GUI_MAIN(TestChatTextLayout)
#include "tst_chattextlayout.moc"
