#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One colour per tag for the library's tag chips: the same tag has the same colour in any
// letter case.
class TagColors
{
public:
    TagColors() = delete;

    // Blue, purple, orange, green, pink, teal, indigo, mint, cyan, brown.
    static const QList<QColor> &palette();
    // The palette index: the sum of the code points of the lower-cased tag (64-bit,
    // wrapping), its magnitude modulo 10.
    static int index(const QString &tag);
    static QColor color(const QString &tag) { return palette().at(index(tag)); }
};
