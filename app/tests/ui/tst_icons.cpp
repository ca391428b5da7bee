/*
 * Checks the icon kit and the text styles. Each symbol in the table has a theme name and a bundled
 * drawing; the tests draw symbols into pixmaps and read the pixels back through inkOf. A scan of
 * the application's sources gathers every symbol name the code hands over, so a name missing from
 * the table fails here instead of leaving an empty place in the interface. Further checks cover
 * unknown names (null results and one log line), icon modes and their colours, tint alpha, pixel
 * ratio, painting through a scaled painter, and the relative sizes of the text styles.
 */
#include "bridge/AppLog.h"
#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/SymbolIconEngine.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The colours of a drawing's inked pixels (alpha above `minAlpha`), and how many there are.
struct Ink
{
    // Number of pixels whose alpha is above the threshold.
    int count = 0;
    // Their colours with the alpha bits masked off, so one colour drawn at different coverage
    // counts once.
    QSet<QRgb> colors;
    // The highest alpha over all pixels, including those below the threshold.
    int maxAlpha = 0;
};
Ink inkOf(const QImage &source, int minAlpha = 200)
{
    // Format_ARGB32 is not premultiplied, so a half-covered edge pixel still reads as the tint
    // rather than as a darker colour.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink.maxAlpha = std::max(ink.maxAlpha, pixel.alpha());
            if (pixel.alpha() > minAlpha) {
                ++ink.count;
                ink.colors.insert(pixel.rgb() & 0xFFFFFF);
            }
        }
    }
    return ink;
}

// The symbol names the application's sources hand to the icon kit: every dotted name in a string
// literal ("stop.fill"; file names and web addresses aside), and every one-word name on a line
// that draws a symbol or names one ("infinity" in Icons::icon(u"infinity"_s), symbol = u"square"_s,
// SymbolView, InfoBanner) or returned by a function that answers one. Comments, property names
// and theme icon names are not symbols. Each name with the places it is named.
QMap<QString, QStringList> symbolNamesInSources()
{
    // Matches a double-quoted run with no quote, backslash or line break inside. The u before
    // u"..." stays outside the capture.
    static const QRegularExpression literal(u"\"([^\"\\\\\\n]*)\""_s);
    static const QRegularExpression dotted(u"^[a-z][a-z0-9]*(\\.[a-z0-9]+)+$"_s);
    static const QRegularExpression word(u"^[a-z][a-z0-9]*$"_s);
    // A line, or a function name, containing any of these counts as drawing or naming a symbol.
    // Both letter cases are allowed, so names such as setIcon match.
    static const QRegularExpression drawsSymbol(u"Icons::|SymbolView|SymbolLabel|InfoBanner|[sS]ymbol|[iI]con"_s);
    // A function's first line (at the start of a line, a name and an open parenthesis, no ';').
    static const QRegularExpression definition(u"^[A-Za-z][^;]*\\b(\\w+)\\([^;]*$"_s);
    // Applied to the text before a literal: ending in setProperty(, property( or fromTheme(,
    // optionally followed by u or QStringLiteral(, marks a property or theme name.
    static const QRegularExpression notSymbolPlace(u"(setProperty|property|fromTheme)\\((u|QStringLiteral\\()?$"_s);
    // For example, a.json or org.x.y is dropped while stop.fill is kept.
    static const QStringList notSymbols{u"com"_s, u"org"_s, u"net"_s, u"io"_s, u"json"_s, u"html"_s, u"svg"_s,
                                        u"png"_s, u"txt"_s, u"md"_s, u"py"_s, u"xml"_s, u"pdf"_s, u"mid"_s,
                                        u"musicxml"_s, u"vcf"_s, u"sig"_s, u"conf"_s, u"env"_s};

    QMap<QString, QStringList> names;
    // LYRANTIS_SOURCE_DIR is a string macro joined to the path. Subfolders are walked too.
    QDirIterator files(QStringLiteral(LYRANTIS_SOURCE_DIR "/app/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Keeps the path after /app/src/, so a report entry reads like ui/X.cpp:12.
        const QString where = file.fileName().section(u"/app/src/"_s, 1);
        bool inSymbolFunction = false;
        int number = 0;
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            ++number;
            // A brace in the first column closes a top-level function, so a return after it no
            // longer counts as naming a symbol.
            if (line.startsWith(u'}'))
                inSymbolFunction = false;
            // A definition line sets the flag by whether its function's name mentions a symbol or
            // an icon. Every return in such a body then becomes a symbol line.
            if (const QRegularExpressionMatch match = definition.match(line); match.hasMatch())
                inSymbolFunction = match.captured(1).contains(drawsSymbol);
            if (line.trimmed().startsWith(u"//"_s))
                continue;
            // For example, return u"square"_s; inside a function whose name contains Symbol yields
            // square.
            const bool symbolLine = line.contains(drawsSymbol) || (inSymbolFunction && line.contains(u"return "_s));
            for (auto it = literal.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                const QString text = match.captured(1);
                // Only the text before the literal's opening quote is tested.
                if (notSymbolPlace.match(line.left(match.capturedStart())).hasMatch())
                    continue;
                // file names end in a suffix, reverse domain names (settings schemas) start with one
                const bool isDotted = dotted.match(text).hasMatch() && !notSymbols.contains(text.section(u'.', -1))
                                      && !notSymbols.contains(text.section(u'.', 0, 0));
                // Dotted names count on any line; one-word names count only on a symbol line. Each
                // hit appends path:line to that name's places.
                if (isDotted || (symbolLine && word.match(text).hasMatch()))
                    names[text].append(where + u':' + QString::number(number));
            }
        }
    }
    return names;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySymbolHasAThemeNameAndADrawing()
    {
        const QStringList names = Icons::symbolNames();
        // Requiring more than 60 names makes an empty or cut-short table fail instead of passing
        // with nothing to check.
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
                        // Only red and blue are compared, each within 2 of the values the tint is
                        // expected to have.
                        tinted = tinted && qAbs(pixel.red() - 124) < 3 && qAbs(pixel.blue() - 237) < 3;
                    }
                }
            }
            // More than 20 inked pixels, so the drawing is not blank.
            QVERIFY2(inked > 20, qPrintable(name));
            // 32 * 32 * 9 / 10 is 921 in integer arithmetic, so a drawing covering nearly the
            // whole box, such as a filled square, fails.
            QVERIFY2(inked < 32 * 32 * 9 / 10, qPrintable(name));
            QVERIFY2(tinted, qPrintable(name));
        }
    }

    // A symbol that the code names but that is in no table draws nothing: a button without its
    // icon, an empty place in a row.
    void everySymbolTheCodeNamesDrawsSomething()
    {
        const QMap<QString, QStringList> names = symbolNamesInSources();
        // The scan finds the names of every kind of place (the ones once missing among them).
        for (const char *known : {"stop.fill", "infinity", "line.3.horizontal", "slash.circle", "gearshape", "star",
                                  "square", "brain", "dice", "checkmark.circle.fill"})
            QVERIFY2(names.contains(QString::fromLatin1(known)), known);
        QStringList missing;
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            const QPixmap pixmap = Icons::pixmap(it.key(), 24, Qt::black);
            // Fewer than 10 inked pixels at size 24 counts as drawing nothing. Each miss is listed
            // with every place naming it, for example name (ui/A.cpp:12, ui/B.cpp:40).
            if (Icons::icon(it.key()).isNull() || pixmap.isNull() || inkOf(pixmap.toImage()).count < 10)
                missing.append(it.key() + u" (" + it.value().join(u", "_s) + u')');
        }
        QVERIFY2(missing.isEmpty(), qPrintable(u"symbols that draw nothing:\n"_s + missing.join(u'\n')));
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
        QByteArray logged;
        // The sink holds logged by reference, so it is reset below, before logged goes out of
        // scope.
        AppLog::setSink([&logged](const QByteArray &bytes) { logged += bytes; });
        QVERIFY(Icons::icon(u"no.such.symbol"_s).isNull());
        QVERIFY(Icons::icon(u"no.such.symbol"_s, Qt::red).isNull());
        AppLog::setSink({});
        // Said once, by name.
        QCOMPARE(logged, QByteArray("[ERROR] No drawing for the symbol \"no.such.symbol\"\n"));
        QVERIFY(Icons::themeIconName(u"no.such.symbol"_s).isEmpty());
        QVERIFY(Icons::pixmap(u"no.such.symbol"_s, 16, Qt::black).isNull());
    }

    void iconModesUseTheirColours_data()
    {
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("expected");
        // Palette colours come from the running application, so the expected values follow its
        // palette.
        const QPalette palette = QApplication::palette();
        const QColor tint(0x12, 0x88, 0x44);
        QTest::newRow("tint, normal") << true << int(QIcon::Normal) << tint;
        QTest::newRow("tint, selected") << true << int(QIcon::Selected) << tint;
        // Disabled dims the tint to 0.4 opacity instead of taking a palette colour.
        QTest::newRow("tint, disabled is dimmed") << true << int(QIcon::Disabled) << Color::withOpacity(tint, 0.4);
        QTest::newRow("palette text, normal")
            << false << int(QIcon::Normal) << palette.color(QPalette::Active, QPalette::WindowText);
        QTest::newRow("palette text, selected")
            << false << int(QIcon::Selected) << palette.color(QPalette::Active, QPalette::HighlightedText);
        QTest::newRow("palette text, disabled")
            << false << int(QIcon::Disabled) << palette.color(QPalette::Disabled, QPalette::WindowText);
    }

    void iconModesUseTheirColours()
    {
        QFETCH(bool, tinted);
        QFETCH(int, mode);
        QFETCH(QColor, expected);
        const QColor tint(0x12, 0x88, 0x44);
        // With nullopt the engine has no tint, and the rows expect palette colours in each mode.
        const QIcon icon(new SymbolIconEngine(u"checkmark.circle.fill"_s, tinted ? std::optional(tint) : std::nullopt));
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(QSize(32, 32), 1.0, QIcon::Mode(mode)).toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        // Every well-covered pixel is the expected colour, at most its alpha.
        const Ink ink = inkOf(image, int(expected.alpha() * 0.8));
        QVERIFY(ink.count > 20);
        for (const QRgb rgb : ink.colors) {
            const QColor seen = QColor::fromRgb(rgb);
            QVERIFY2(qAbs(seen.red() - expected.red()) < 5 && qAbs(seen.green() - expected.green()) < 5
                         && qAbs(seen.blue() - expected.blue()) < 5,
                     qPrintable(seen.name()));
        }
        // The strongest pixel must carry the expected opacity itself, within 2.
        QVERIFY(qAbs(ink.maxAlpha - expected.alpha()) <= 2);
    }

    void tintAlphaIsKept()
    {
        const QPixmap pixmap = Icons::pixmap(u"checkmark.circle.fill"_s, 32, QColor(255, 0, 0, 100));
        // A threshold of 0 counts every pixel that is not fully transparent.
        const Ink ink = inkOf(pixmap.toImage(), 0);
        QVERIFY(ink.count > 20);
        // The peak alpha stays near 100, so the tint's alpha caps the whole drawing.
        QVERIFY2(qAbs(ink.maxAlpha - 100) <= 2, qPrintable(QString::number(ink.maxAlpha)));
    }

    void pixmapsFollowThePixelRatio()
    {
        const QPixmap sharp = Icons::pixmap(u"gearshape"_s, 16, Qt::black, 2.0);
        // 16 logical pixels at ratio 2 give 32 device pixels a side.
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        // A second request at another tint is drawn anew, not taken from the cache.
        const Ink red = inkOf(Icons::pixmap(u"gearshape"_s, 16, Qt::red, 2.0).toImage());
        // The colour set must hold pure red only, with no black pixel left over from the first
        // request.
        QCOMPARE(red.colors, QSet<QRgb>{qRgb(255, 0, 0) & 0xFFFFFF});
    }

    void paintDrawsAtTheDeviceResolution()
    {
        // A painter scaled by 4 gets a drawing of 4 × 8 pixels a side, not an 8-pixel one stretched.
        QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            // The painter is scoped so that it has finished before the canvas is read.
            QPainter painter(&canvas);
            painter.scale(4, 4);
            QVERIFY(Icons::paint(&painter, QRectF(0, 0, 8, 8), u"checkmark"_s, Qt::blue));
            QVERIFY(!Icons::paint(&painter, QRectF(0, 0, 8, 8), u"no.such.symbol"_s, Qt::blue));
        }
        const QImage direct = Icons::pixmap(u"checkmark"_s, 32, Qt::blue).toImage();
        const Ink painted = inkOf(canvas);
        QVERIFY(painted.count > 20);
        // The two ink counts must agree within a tenth of the painted count; for 300 painted
        // pixels, that means 270 to 330.
        QVERIFY(qAbs(painted.count - inkOf(direct).count) <= painted.count / 10);
    }

    void textStylesScaleTheApplicationFont()
    {
        QFont base = QApplication::font();
        base.setPointSizeF(10);
        // Body keeps the base size of 10 points.
        QCOMPARE(TextStyles::font(TextStyle::Body, base).pointSizeF(), 10.0);
        QVERIFY(TextStyles::font(TextStyle::LargeTitle, base).pointSizeF()
                > TextStyles::font(TextStyle::Title, base).pointSizeF());
        QVERIFY(TextStyles::font(TextStyle::Title, base).pointSizeF()
                > TextStyles::font(TextStyle::Title2, base).pointSizeF());
        QVERIFY(TextStyles::font(TextStyle::Callout, base).pointSizeF() < 10.0);
        QVERIFY(TextStyles::font(TextStyle::Caption2, base).pointSizeF()
                <= TextStyles::font(TextStyle::Caption, base).pointSizeF());
        // Headline differs from Body by weight, not by size.
        QVERIFY(TextStyles::font(TextStyle::Headline, base).weight() > QFont::Normal);
        QCOMPARE(TextStyles::font(TextStyle::Headline, base).pointSizeF(), 10.0);
        QVERIFY(TextStyles::foreground(TextForeground::Secondary, QApplication::palette()).alpha()
                > TextStyles::foreground(TextForeground::Tertiary, QApplication::palette()).alpha());
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
