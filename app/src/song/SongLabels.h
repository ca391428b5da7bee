#pragma once

#include "ui/TextStyles.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;
class SelectableText;

// Plain-text labels of the song screen: backend text is never read as markup. Wrapped
// labels break a word longer than their width rather than growing past it.
class SongLabels
{
public:
    SongLabels() = delete;

    static QLabel *text(const QString &text, TextStyle style, TextForeground level, QWidget *parent);
    static QLabel *colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent);
    // A caption in bold and the secondary colour, heading a block.
    static QLabel *heading(const QString &text, QWidget *parent);
    // Word-wrapped, selectable with the mouse and the keyboard.
    static SelectableText *selectable(const QString &text, const QFont &font, QWidget *parent);
    // One line per line of the text, never wrapped (for a host that scrolls it sideways),
    // selectable with the mouse and the keyboard.
    static QLabel *unwrapped(const QString &text, const QFont &font, QWidget *parent);
    // A tooltip that shows the text as it is, also when it looks like markup.
    static QString plainToolTip(const QString &text);
    // The monospaced design at the size of the style.
    static QFont monospaced(TextStyle style);
};
