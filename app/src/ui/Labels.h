#pragma once

#include "TextStyles.h"

#include <QString>

class QLabel;
class QWidget;

// Plain-text labels in the screens' text styles, and the height fix for word-wrapped
// labels of a fixed width (a wrapped QLabel does not grow its minimum height by itself).
class Labels
{
public:
    Labels() = delete;

    // A plain-text label in the style and foreground level.
    static QLabel *make(const QString &text, TextStyle style, TextForeground level = TextForeground::Primary,
                        QWidget *parent = nullptr);
    // A plain-text label in the style and one text colour.
    static QLabel *colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent = nullptr);
    // A plain-text label in the bold weight of the style.
    static QLabel *bold(const QString &text, TextStyle style, QWidget *parent = nullptr);

    // Wraps the label at a fixed width and keeps it as tall as its text needs.
    static void fitWrapped(QLabel *label, int width);
    // Sets the text of a label made by fitWrapped and refits its height.
    static void setWrappedText(QLabel *label, const QString &text);
    // Refits the minimum height of a wrapped label of a fixed width to its current text.
    static void fitHeight(QLabel *label);
};
