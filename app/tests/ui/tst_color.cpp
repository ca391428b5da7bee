/*
 * Checks the colour helpers through their public calls: hex text parsed into opaque RGB colours,
 * the hex scanner beneath it, the two brand colours and fading by opacity. Each data row states
 * the red, green and blue bytes expected from one input, so the accepted syntax is set out row by
 * row.
 */
#include "ui/Color.h"

#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

class TestColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every expectation is the low 24 bits of the scanned number split into bytes. For example,
    // "#FFF" scans to 0xFFF, which gives red 0, green 0x0F = 15 and blue 0xFF = 255.
    void fromHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");

        QTest::newRow("brand accent") << u"#7C3AED"_s << 124 << 58 << 237;
        QTest::newRow("without hash") << u"7C3AED"_s << 124 << 58 << 237;
        QTest::newRow("hashes at both ends") << u"##7C3AED#"_s << 124 << 58 << 237;
        QTest::newRow("lower case") << u"#a78bfa"_s << 167 << 139 << 250;
        QTest::newRow("empty") << QString() << 0 << 0 << 0;
        QTest::newRow("lone hash") << u"#"_s << 0 << 0 << 0;
        QTest::newRow("no hex digits") << u"#zzzzzz"_s << 0 << 0 << 0;
        // Whitespace before the digits is skipped, but a space ahead of a hash must give black, so
        // the hash is not stripped from behind the space.
        QTest::newRow("space before hash") << u" #7C3AED"_s << 0 << 0 << 0;
        QTest::newRow("leading white space skipped") << u"\n\t 7C3AED"_s << 124 << 58 << 237;
        QTest::newRow("0x prefix") << u"0x7C3AED"_s << 124 << 58 << 237;
        QTest::newRow("0X prefix") << u"#0X7C3AED"_s << 124 << 58 << 237;
        QTest::newRow("prefix without digits") << u"0x"_s << 0 << 0 << 0;
        QTest::newRow("prefix then junk") << u"0xZZ"_s << 0 << 0 << 0;
        QTest::newRow("trailing words ignored") << u"7C3AED and more"_s << 124 << 58 << 237;
        // Scanning stops at the inner hash and keeps 0x12, so the value lands in blue.
        QTest::newRow("hash in the middle stays") << u"#12#34"_s << 0 << 0 << 0x12;
        QTest::newRow("three digits") << u"#FFF"_s << 0 << 15 << 255;
        // The value 0x7C3AEDFF keeps its low six digits, 0x3AEDFF, which gives 58, 237 and 255.
        QTest::newRow("eight digits keep the last six") << u"#7C3AEDFF"_s << 58 << 237 << 255;
        QTest::newRow("leading zeros do not overflow") << u"0000000000000000000000123456"_s << 0x12 << 0x34 << 0x56;
        QTest::newRow("sixteen digits fit") << u"00000000007C3AED"_s << 124 << 58 << 237;
        // The value is one more than 64 bits hold, so it saturates to all ones and gives white.
        QTest::newRow("seventeen significant digits") << u"10000000000000000"_s << 255 << 255 << 255;
    }

    void fromHex()
    {
        QFETCH(QString, text);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const QColor color = Color::fromHex(text);
        QCOMPARE(color.red(), red);
        QCOMPARE(color.green(), green);
        QCOMPARE(color.blue(), blue);
        // Every row, including text that fails to parse, must yield an opaque colour in RGB spec.
        QCOMPARE(color.alpha(), 255);
        QCOMPARE(color.spec(), QColor::Rgb);
    }

    void scanHexSaturates()
    {
        // Sixteen F digits fill 64 bits exactly; a seventeenth digit must saturate the result
        // rather than wrap it.
        QCOMPARE(Color::scanHex(u"FFFFFFFFFFFFFFFF"), std::numeric_limits<quint64>::max());
        QCOMPARE(Color::scanHex(u"FFFFFFFFFFFFFFFFF0"), std::numeric_limits<quint64>::max());
        QCOMPARE(Color::scanHex(u"0"), quint64(0));
        QCOMPARE(Color::scanHex(u"0x10"), quint64(16));
    }

    void brandColours()
    {
        QCOMPARE(Color::brandAccent(), QColor::fromRgb(124, 58, 237));
        QCOMPARE(Color::brandSecondary(), QColor::fromRgb(167, 139, 250));
        QCOMPARE(Color::brandAccent().alpha(), 255);
        QCOMPARE(Color::brandSecondary().alpha(), 255);
        // The same address on both calls requires a reference to one stored colour.
        QCOMPARE(&Color::brandAccent(), &Color::brandAccent()); // made once
    }

    void withOpacity()
    {
        const QColor faded = Color::withOpacity(Color::brandAccent(), 0.08);
        QCOMPARE(faded.rgb(), Color::brandAccent().rgb());
        // QColor::rgb() ignores alpha, so the channels must be unchanged. Alpha is 255 × 0.08 =
        // 20.4, which rounds to 20.
        QCOMPARE(faded.alpha(), qRound(255 * 0.08));
    }
};

QTEST_MAIN(TestColor)
#include "tst_color.moc"
