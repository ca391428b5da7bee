#include "ButtonStyles.h"

#include <QAbstractButton>
#include <QPalette>

namespace {
// Room for the style's shading of the fill (a little lighter at the top).
constexpr qreal shadingAllowance = 0.3;
} // namespace

QColor ButtonStyles::prominentFill(const QColor &tint)
{
    QColor opaque = tint.toRgb();
    opaque.setAlpha(255);
    return Color::darkenedFor(opaque, Qt::white, minimumContrast + shadingAllowance);
}

void ButtonStyles::makeProminent(QAbstractButton *button, const QColor &tint)
{
    const QColor fill = prominentFill(tint);
    // Only the enabled groups are set: disabled, the button draws as any disabled button.
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, fill);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
}
