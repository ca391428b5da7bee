#pragma once

#include "ui/TextStyles.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces the settings groups share.
class SettingsWidgets
{
public:
    SettingsWidgets() = delete;

    // A one-line field; a secure one hides what is typed and never offers it for copying.
    static QLineEdit *lineEdit(const QString &placeholder, QWidget *parent);
    static QLineEdit *secureEdit(const QString &placeholder, QWidget *parent);
    // A row of a symbol and a text in one colour (error lines, marks).
    static QWidget *symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
                                QWidget *parent, QLabel **label = nullptr);
    // The content stack of a group box: `spacing` between items, 4 more points above and below.
    static QVBoxLayout *groupStack(QGroupBox *group, int spacing);
    // Gives every labelled row under the container the width of its widest label.
    static void alignLabels(QWidget *container);
    // A horizontal rule.
    static QWidget *divider(QWidget *parent);
    // The prominent look: white text on the brand accent, a ring in the text colour while it
    // has focus; disabled, a plain button whose text stays readable.
    static void makeProminent(QPushButton *button);
};
