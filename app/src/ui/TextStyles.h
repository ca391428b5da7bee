#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

// The text styles of the screens, as sizes and weights relative to the application font.
enum class TextStyle {
    LargeTitle,
    Title,
    Title2,
    Title3,
    Headline,
    Subheadline,
    Body,
    Callout,
    Footnote,
    Caption,
    Caption2,
};

// Foreground levels: primary text, dimmed (secondary) and more dimmed (tertiary).
enum class TextForeground { Primary, Secondary, Tertiary };

class TextStyles
{
public:
    TextStyles() = delete;

    // The style on top of base (the application font when none is given).
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, const QFont &base);
    // The style's font with a bold weight.
    static QFont boldFont(TextStyle style);
    // Loads each font and draws its common characters once off screen, so that text first
    // shown in it draws from the font engines' glyph caches.
    static void warmUp(const QList<QFont> &fonts);

    // The text colour of a foreground level for the palette.
    static QColor foreground(TextForeground level, const QPalette &palette);

    // Sets the widget's font to the style (and, optionally, its text colour to a level).
    static void apply(QWidget *widget, TextStyle style);
    static void apply(QWidget *widget, TextStyle style, TextForeground level);
    // Sets the widget's text colour (window text and text roles) to the colour.
    static void setTextColor(QWidget *widget, const QColor &color);
};
