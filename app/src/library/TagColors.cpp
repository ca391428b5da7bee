/*
 * Maps a tag to one of ten fixed chip colours through a sum of its lower-cased code points.
 */
#include "TagColors.h"

const QList<QColor> &TagColors::palette()
{
    static const QList<QColor> colors{
        QColor(0x00, 0x7A, 0xFF), // blue
        QColor(0xAF, 0x52, 0xDE), // purple
        QColor(0xFF, 0x95, 0x00), // orange
        QColor(0x34, 0xC7, 0x59), // green
        QColor(0xFF, 0x2D, 0x55), // pink
        QColor(0x30, 0xB0, 0xC7), // teal
        QColor(0x58, 0x56, 0xD6), // indigo
        QColor(0x00, 0xC7, 0xBE), // mint
        QColor(0x32, 0xAD, 0xE6), // cyan
        QColor(0xA2, 0x84, 0x5E), // brown
    };
    return colors;
}

int TagColors::index(const QString &tag)
{
    const QString lower = tag.toLower();
    // Lower-casing first gives "Rock" and "rock" the same sum: 114 + 111 + 99 + 107 = 431, and 431
    // % 10 = 1 picks the second colour.
    quint64 sum = 0; // wraps like 64-bit signed addition
    for (const char32_t codePoint : lower.toUcs4())
        sum += codePoint;
    const qint64 signedSum = qint64(sum);
    // A sum that wrapped past the signed range is folded back to its magnitude before the modulo.
    const quint64 magnitude = signedSum < 0 ? 0 - quint64(signedSum) : quint64(signedSum);
    return int(magnitude % 10);
}
