#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/SvgSymbol.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

class TestIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySymbolHasAThemeNameAndADrawing()
    {
        const QStringList names = Icons::symbolNames();
        QVERIFY(names.size() > 60);
        for (const QString &name : names) {
            QVERIFY2(!Icons::themeIconName(name).isEmpty(), qPrintable(name));
            QVERIFY2(Icons::hasBundledSymbol(name), qPrintable(name));
            QVERIFY2(!Icons::icon(name).isNull(), qPrintable(name));

            // Drawn in the tint, inside its box, and not a blank.
            const QPixmap pixmap = Icons::pixmap(name, 32, Color::brandAccent());
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            int inked = 0;
            bool tinted = true;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() > 200) {
                        ++inked;
                        tinted = tinted && qAbs(pixel.red() - 124) < 3 && qAbs(pixel.blue() - 237) < 3;
                    }
                }
            }
            QVERIFY2(inked > 20, qPrintable(name));
            QVERIFY2(inked < 32 * 32 * 9 / 10, qPrintable(name));
            QVERIFY2(tinted, qPrintable(name));
        }
    }

    void shellSymbolsAreInTheTable()
    {
        for (const char *name :
             {"bubble.left.and.text.bubble.right", "wand.and.stars", "newspaper", "list.number", "music.note.list",
              "message", "circle.grid.3x3", "gearshape", "questionmark.circle", "checkmark.circle.fill",
              "exclamationmark.triangle.fill", "info.circle.fill", "lock.shield", "externaldrive", "person.crop.circle",
              "cpu", "arrow.down.doc", "exclamationmark.triangle"})
            QVERIFY2(Icons::hasBundledSymbol(QString::fromLatin1(name)), name);
    }

    void unknownSymbolGivesNothing()
    {
        QVERIFY(Icons::icon(u"no.such.symbol"_s).isNull());
        QVERIFY(Icons::themeIconName(u"no.such.symbol"_s).isEmpty());
        QVERIFY(Icons::pixmap(u"no.such.symbol"_s, 16, Qt::black).isNull());
    }

    void pathData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("absolute lines") << u"M0 0 L10 0 L10 10 Z"_s << QRectF(0, 0, 10, 10);
        QTest::newRow("relative lines") << u"m2 2 h10 v5 h-10 z"_s << QRectF(2, 2, 10, 5);
        QTest::newRow("implicit lines after move") << u"M0 0 10 0 10 4"_s << QRectF(0, 0, 10, 4);
        QTest::newRow("compact numbers") << u"M1.5.5L-1-2"_s << QRectF(-1, -2, 2.5, 2.5);
        QTest::newRow("exponent") << u"M0 0L1e1 2E0"_s << QRectF(0, 0, 10, 2);
        QTest::newRow("circle from two arcs")
            << u"M2 12 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 Z"_s << QRectF(2, 2, 20, 20);
        QTest::newRow("arc with compact flags") << u"M0 10A10 10 0 0110 0"_s << QRectF(0, 0, 10, 10);
        QTest::newRow("too small radius grows") << u"M0 0 A1 1 0 0 1 20 0"_s << QRectF(0, -10, 20, 10);
        QTest::newRow("stops at malformed command") << u"M0 0 L4 4 L"_s << QRectF(0, 0, 4, 4);
        QTest::newRow("quadratic and smooth") << u"M0 0 Q5 10 10 0 T20 0"_s << QRectF(0, -5, 20, 10);
    }

    void pathData()
    {
        QFETCH(QString, data);
        QFETCH(QRectF, bounds);
        const QRectF actual = SvgSymbol::parsePathData(data).boundingRect();
        QVERIFY2(
            qAbs(actual.left() - bounds.left()) < 0.05 && qAbs(actual.top() - bounds.top()) < 0.05
                && qAbs(actual.width() - bounds.width()) < 0.05 && qAbs(actual.height() - bounds.height()) < 0.05,
            qPrintable(
                u"got %1,%2 %3x%4"_s.arg(actual.left()).arg(actual.top()).arg(actual.width()).arg(actual.height())));
    }

    void unreadableDocumentsGiveNullSymbols()
    {
        QVERIFY(SvgSymbol::parse("not xml").isNull());
        QVERIFY(SvgSymbol::parse("<html><path d='M0 0L1 1'/></html>").isNull());
        QVERIFY(SvgSymbol::parse("<svg viewBox='0 0 24 24'><path d='M0 0L1 1'/>").isNull());
        const SvgSymbol symbol = SvgSymbol::parse("<svg viewBox='0 0 24 24' stroke='currentColor'><defs><path d='M0 "
                                                  "0L9 9'/></defs><path d='M0 0L1 1'/></svg>");
        QVERIFY(!symbol.isNull());
        QCOMPARE(symbol.viewBox(), QRectF(0, 0, 24, 24));
    }

    void textStylesScaleTheApplicationFont()
    {
        QFont base = QApplication::font();
        base.setPointSizeF(10);
        QCOMPARE(TextStyles::font(TextStyle::Body, base).pointSizeF(), 10.0);
        QVERIFY(TextStyles::font(TextStyle::LargeTitle, base).pointSizeF()
                > TextStyles::font(TextStyle::Title, base).pointSizeF());
        QVERIFY(TextStyles::font(TextStyle::Title, base).pointSizeF()
                > TextStyles::font(TextStyle::Title2, base).pointSizeF());
        QVERIFY(TextStyles::font(TextStyle::Callout, base).pointSizeF() < 10.0);
        QVERIFY(TextStyles::font(TextStyle::Caption2, base).pointSizeF()
                <= TextStyles::font(TextStyle::Caption, base).pointSizeF());
        QVERIFY(TextStyles::font(TextStyle::Headline, base).weight() > QFont::Normal);
        QCOMPARE(TextStyles::font(TextStyle::Headline, base).pointSizeF(), 10.0);
        QVERIFY(TextStyles::foreground(TextForeground::Secondary, QApplication::palette()).alpha()
                > TextStyles::foreground(TextForeground::Tertiary, QApplication::palette()).alpha());
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
