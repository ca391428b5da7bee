/*
 * Creates plain-text labels in the shared text styles, and pins the minimum height of
 * word-wrapped, fixed-width labels to what their text needs at that width.
 */
#include "Labels.h"

#include <QLabel>
#include <algorithm>

QLabel *Labels::make(const QString &text, TextStyle style, TextForeground level, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    TextStyles::apply(label, style, level);
    return label;
}

QLabel *Labels::colored(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    // Starts from the Primary level, then overrides it with the given colour.
    QLabel *label = make(text, style, TextForeground::Primary, parent);
    TextStyles::setTextColor(label, color);
    return label;
}

QLabel *Labels::bold(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Only the font is set here, so no foreground level is applied, unlike make.
    label->setFont(TextStyles::boldFont(style));
    return label;
}

void Labels::fitWrapped(QLabel *label, int width)
{
    label->setWordWrap(true);
    // The width must be fixed before fitHeight, which measures at maximumWidth, and setFixedWidth
    // sets that value.
    label->setFixedWidth(width);
    fitHeight(label);
}

void Labels::setWrappedText(QLabel *label, const QString &text)
{
    label->setText(text);
    fitHeight(label);
}

void Labels::fitHeight(QLabel *label)
{
    // heightForWidth() never answers less than the minimum height in force, so drop it first.
    label->setMinimumHeight(0);
    // The result is clamped at 0 in case heightForWidth answers -1.
    label->setMinimumHeight(std::max(0, label->heightForWidth(label->maximumWidth())));
}
