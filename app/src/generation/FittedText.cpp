/*
 * Measures text with fractional font metrics and returns it unchanged when its rounded-up width
 * fits the room; otherwise it is elided on the right.
 */
#include "FittedText.h"

#include <QFontMetricsF>
#include <QtMath>

int FittedText::width(const QFont &font, const QString &text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

QString FittedText::fitted(const QFont &font, const QString &text, int room)
{
    if (width(font, text) <= room)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, room);
}
