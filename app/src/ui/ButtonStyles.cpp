#include "ButtonStyles.h"

#include <QAbstractButton>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

QColor ButtonStyles::prominentFill(const QColor &tint)
{
    QColor opaque = tint.toRgb();
    opaque.setAlpha(255);
    return Color::darkenedFor(opaque, Qt::white, minimumContrast);
}

void ButtonStyles::makeProminent(QAbstractButton *button, const QColor &tint)
{
    const QColor fill = prominentFill(tint);
    // Drawn by a style sheet: the platform style would lighten a dark fill. Hover and press only
    // darken it; focus adds a ring in the text colour of the window; disabled is the window's
    // plain button with dimmed text.
    button->setStyleSheet(
        u"QAbstractButton { background-color: %1; color: white; border: 1px solid %2; border-radius: 5px;"
        " padding: 3px 12px; }"
        "QAbstractButton:hover { background-color: %3; }"
        "QAbstractButton:pressed { background-color: %2; }"
        "QAbstractButton:focus { border: 2px solid palette(window-text); padding: 2px 11px; }"
        "QAbstractButton:disabled { background-color: palette(button); color: palette(mid);"
        " border: 1px solid palette(mid); }"_s.arg(fill.name(), fill.darker(125).name(), fill.darker(110).name()));
}

void ButtonStyles::makeSmall(QAbstractButton *button)
{
    const QFontMetrics metrics(button->font());
    int width = metrics.horizontalAdvance(button->text()) + 2 * metrics.averageCharWidth() + 8;
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    button->setFixedSize(width, metrics.height() + 8);
}
