#pragma once

#include <QColor>
#include <QStringView>

class QPalette;

// The application's colours: the brand tints of its own chrome, colour texts read
// with fromHex, and the few signal colours (green, red, orange) the screens share.
class Color
{
public:
    Color() = delete;

    // "#7C3AED", the accent of the application's own chrome.
    static const QColor &brandAccent();
    // "#A78BFA", the second brand tint.
    static const QColor &brandSecondary();

    // A colour from a text: every '#' at either end is dropped, the rest is read as an
    // unsigned 64-bit hexadecimal number (leading white space skipped, optional 0x/0X,
    // longest run of hex digits; no digit gives 0, overflow gives all bits set) and its
    // low 24 bits become an opaque sRGB colour. Never fails; unreadable text gives black.
    static QColor fromHex(QStringView text);

    // The number fromHex reads, before the low 24 bits are taken.
    static quint64 scanHex(QStringView text);

    // Signal colours standing in for the platform's green, red and orange.
    static QColor green();
    static QColor red();
    static QColor orange();

    // The platform's accent colour (the palette's highlight).
    static QColor platformAccent(const QPalette &palette);
    static QColor platformAccent();

    // The colour with its alpha multiplied by opacity (0…1).
    static QColor withOpacity(QColor color, qreal opacity);

    // The relative luminance of an opaque colour, 0 (black) to 1 (white), as text-contrast
    // rules define it.
    static qreal relativeLuminance(const QColor &color);
    // The contrast ratio of two opaque colours, 1 (equal) to 21 (black on white).
    static qreal contrastRatio(const QColor &a, const QColor &b);
    // The colour, darkened as little as needed for `text` on it to reach `ratio`.
    static QColor darkenedFor(const QColor &fill, const QColor &text, qreal ratio);
};
