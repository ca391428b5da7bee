#pragma once

#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

// The button looks of the article and message screens: bordered, and prominent (filled
// with the accent), each with an optional symbol, never a default button.
class SourcesButtonStyle
{
public:
    SourcesButtonStyle() = delete;

    static QPushButton *bordered(const QString &text, const QString &symbol = QString(), QWidget *parent = nullptr);
    static QPushButton *prominent(const QString &text, const QString &symbol = QString(), QWidget *parent = nullptr);
    // A smaller font for a button of the small control size.
    static void makeSmall(QAbstractButton *button);
    // Sets the accessibility label and hint.
    static void describe(QWidget *widget, const QString &label, const QString &hint);
};
