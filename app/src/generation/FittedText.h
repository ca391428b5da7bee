#pragma once

#include <QFont>
#include <QString>

// Text painted by the queue's rows into the room it has: measured at its full, unrounded
// width, and cut with an ellipsis only when it is wider than the room.
class FittedText
{
public:
    FittedText() = delete;

    // The text's width rounded up: given this much room, it is shown whole.
    static int width(const QFont &font, const QString &text);
    static QString fitted(const QFont &font, const QString &text, int room);
};
