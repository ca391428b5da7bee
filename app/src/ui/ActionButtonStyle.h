#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

// The button looks of the article, message and graph screens: bordered, and prominent
// (filled with a tint, the platform's accent unless one is given), each with an optional
// symbol, never a default button. A prominent fill is darkened where needed so that its
// white text keeps a contrast of at least 4.5:1; disabled, it turns grey.
class ActionButtonStyle
{
public:
    ActionButtonStyle() = delete;

    static constexpr double minimumTextContrast = 4.5;

    static QPushButton *bordered(const QString &text, const QString &symbol = QString(), QWidget *parent = nullptr);
    static QPushButton *prominent(const QString &text, const QString &symbol = QString(), QWidget *parent = nullptr,
                                  const QColor &tint = QColor());
    // Gives an existing button the prominent look; `leading` aligns its text to the left.
    static void makeProminent(QPushButton *button, const QColor &tint = QColor(), const QString &symbol = QString(),
                              bool leading = false);
    // A smaller font for a button of the small control size.
    static void makeSmall(QAbstractButton *button);
    // Sets the accessibility label and hint.
    static void describe(QWidget *widget, const QString &label, const QString &hint);

    // The fill a prominent button of this tint gets: the tint, darkened until white text on it
    // reaches the minimum contrast.
    static QColor readableFill(const QColor &tint);
    // The contrast ratio of two opaque colours (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
};
