/*
 * Gathers the colour helpers: fixed brand and signal colours, a lenient hexadecimal reader, and
 * contrast arithmetic. scanHex feeds fromHex. relativeLuminance feeds contrastRatio, which steers
 * darkenedFor's search for a darker fill.
 */
#include "Color.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>
#include <limits>

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

const QColor &Color::brandAccent()
{
    // Built once on first use and kept, so the returned reference stays valid.
    static const QColor color = fromHex(u"#7C3AED");
    return color;
}

const QColor &Color::brandSecondary()
{
    static const QColor color = fromHex(u"#A78BFA");
    return color;
}

quint64 Color::scanHex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The '#' is stripped before white space is skipped, so " #FF" finds no digit and gives 0.
    while (begin < end && text[begin] == u'#')
        ++begin;
    while (end > begin && text[end - 1] == u'#')
        --end;
    const QStringView rest = text.sliced(begin, end - begin);

    qsizetype i = 0;
    while (i < rest.size() && rest[i].isSpace())
        ++i;

    auto digitAt = [&rest](qsizetype index) { return index < rest.size() ? hexDigitValue(rest[index]) : -1; };

    if (i < rest.size() && rest[i] == u'0') {
        // "0" alone, or "0x" without digits after it, reads as 0.
        const qsizetype afterZero = i + 1;
        if (digitAt(afterZero) < 0) {
            const bool prefix = afterZero < rest.size() && (rest[afterZero] == u'x' || rest[afterZero] == u'X');
            if (!prefix || digitAt(afterZero + 1) < 0)
                return 0;
            // For example, with "0x1A", afterZero points at 'x' and a digit follows, so reading
            // starts at '1' and gives 0x1A.
            i = afterZero + 1;
        }
    }

    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 value = 0;
    for (int digit = digitAt(i); digit >= 0; digit = digitAt(++i))
        value = value > (max >> 4) ? max : (value << 4) + quint64(digit);
    return value;
}

QColor Color::fromHex(QStringView text)
{
    const quint64 number = scanHex(text);
    // Only the low 24 bits count: "#FF8800" gives red 255, green 136, blue 0, and any higher
    // digits are dropped.
    return QColor::fromRgb(int((number >> 16) & 0xFF), int((number >> 8) & 0xFF), int(number & 0xFF));
}

QColor Color::green()
{
    return QColor::fromRgb(0x34, 0xC7, 0x59);
}

QColor Color::red()
{
    return QColor::fromRgb(0xFF, 0x3B, 0x30);
}

QColor Color::orange()
{
    return QColor::fromRgb(0xFF, 0x95, 0x00);
}

QColor Color::platformAccent(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor Color::platformAccent()
{
    return platformAccent(QGuiApplication::palette());
}

QColor Color::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * qBound<qreal>(0.0, opacity, 1.0)));
    return color;
}

qreal Color::relativeLuminance(const QColor &color)
{
    auto linear = [](qreal channel) {
        // Undoes the sRGB transfer curve, giving linear light for each channel.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal Color::contrastRatio(const QColor &a, const QColor &b)
{
    const qreal first = relativeLuminance(a);
    const qreal second = relativeLuminance(b);
    // The 0.05 terms keep the ratio finite: white against black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor Color::darkenedFor(const QColor &fill, const QColor &text, qreal ratio)
{
    QColor shade = fill.toRgb();
    // Each step keeps the hue and takes 3 % off every channel; black ends the search.
    for (int step = 0; step < 200 && contrastRatio(shade, text) < ratio; ++step) {
        // Black can go no darker, so the loop ends there even if the ratio is not reached;
        // otherwise 200 steps bound it.
        if (shade.red() == 0 && shade.green() == 0 && shade.blue() == 0)
            break;
        shade = QColor::fromRgbF(shade.redF() * 0.97f, shade.greenF() * 0.97f, shade.blueF() * 0.97f, fill.alphaF());
    }
    return shade;
}
