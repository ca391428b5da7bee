/*
 * Derives the screens' fonts from a base font by scaling its size and setting a weight for each
 * TextStyle. It derives dimmed text colours by lowering the alpha of a palette's window-text
 * colour. apply() and setTextColor() push these results onto widgets through their font and
 * palette. warmUp() draws sample text in each font once into an image that is then thrown away.
 */
#include "TextStyles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

// scale multiplies the base font's size; weight replaces the base font's weight.
struct StyleMetrics
{
    qreal scale;
    QFont::Weight weight;
};

StyleMetrics metrics(TextStyle style)
{
    switch (style) {
    case TextStyle::LargeTitle:
        return {2.0, QFont::Normal};
    case TextStyle::Title:
        return {1.7, QFont::Normal};
    case TextStyle::Title2:
        return {1.3, QFont::Normal};
    case TextStyle::Title3:
        return {1.15, QFont::Normal};
    case TextStyle::Headline:
        return {1.0, QFont::DemiBold};
    case TextStyle::Subheadline:
        return {0.9, QFont::Normal};
    case TextStyle::Body:
        return {1.0, QFont::Normal};
    case TextStyle::Callout:
        return {0.93, QFont::Normal};
    case TextStyle::Footnote:
        return {0.86, QFont::Normal};
    case TextStyle::Caption:
        return {0.86, QFont::Normal};
    case TextStyle::Caption2:
        return {0.8, QFont::Normal};
    }
    // Reached only for a value outside the enumerators; it keeps the size and sets normal weight.
    return {1.0, QFont::Normal};
}

} // namespace

QFont TextStyles::font(TextStyle style)
{
    return font(style, QApplication::font());
}

QFont TextStyles::font(TextStyle style, const QFont &base)
{
    const StyleMetrics m = metrics(style);
    QFont result = base;
    // The base font's size is scaled in whichever unit it uses, points or pixels, with floors of 6
    // pt and 8 px. Examples: a 10 pt base with Caption2 (0.8) gives 8 pt; a 7 pt base gives 5.6,
    // which is raised to 6; a 12 px base with Footnote gives qRound(10.32) = 10 px. If neither
    // size is positive, only the weight changes.
    if (base.pointSizeF() > 0)
        result.setPointSizeF(std::max<qreal>(6.0, base.pointSizeF() * m.scale));
    else if (base.pixelSize() > 0)
        result.setPixelSize(std::max(8, qRound(base.pixelSize() * m.scale)));
    result.setWeight(m.weight);
    return result;
}

void TextStyles::warmUp(const QList<QFont> &fonts)
{
    using namespace Qt::StringLiterals;
    // What titles, names, tags and dates are mostly written with.
    static const QString sample =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,:;'\u2019\"!?&()+-_/#@\u00B7\u2026"_s;
    // The image is transparent and is discarded on return; only the drawing's effect on the fonts
    // matters.
    QImage scratch(QSize(1600, 40), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QFont &font : fonts) {
        painter.setFont(font);
        // Putting the baseline at the ascent keeps the glyphs inside the image's top edge.
        painter.drawText(QPointF(0, QFontMetrics(font).ascent()), sample);
    }
}

QFont TextStyles::boldFont(TextStyle style)
{
    // Builds on the application font, not a widget's font, and replaces any style weight,
    // including Headline's DemiBold.
    QFont result = font(style);
    result.setWeight(QFont::Bold);
    return result;
}

QColor TextStyles::foreground(TextForeground level, const QPalette &palette)
{
    // The Active group's colour is used for every level, even in inactive windows.
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    switch (level) {
    case TextForeground::Primary:
        break;
    case TextForeground::Secondary:
        // Alpha is multiplied, not set: opaque text becomes 0.65 alpha, and a colour already at
        // 0.5 becomes 0.325.
        color.setAlphaF(color.alphaF() * 0.65f);
        break;
    case TextForeground::Tertiary:
        color.setAlphaF(color.alphaF() * 0.45f);
        break;
    }
    return color;
}

void TextStyles::apply(QWidget *widget, TextStyle style)
{
    // QApplication::font(widget) is the application font for the widget's class, not its current
    // font, so applying a style twice does not compound the scaling.
    widget->setFont(font(style, QApplication::font(widget)));
}

void TextStyles::apply(QWidget *widget, TextStyle style, TextForeground level)
{
    apply(widget, style);
    // Primary leaves the palette untouched, so the widget keeps the text colour it inherits.
    if (level != TextForeground::Primary)
        setTextColor(widget, foreground(level, widget->palette()));
}

void TextStyles::setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // The Disabled group is left alone, so disabled widgets keep their greyed text. The three
    // roles cover labels, editors and buttons.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}
