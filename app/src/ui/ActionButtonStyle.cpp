/*
 * Creates push buttons in a bordered or a filled (prominent) style. It darkens the fill colour
 * until white text on it is readable. contrast uses the WCAG relative-luminance formula for sRGB.
 * makeProminent derives every state's colour from the fill and the button's palette, then applies
 * them all in one style sheet.
 */
#include "ui/ActionButtonStyle.h"

#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPushButton>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QPushButton *make(const QString &text, const QString &symbol, const QColor &tint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // With neither auto-default nor default set, pressing Enter in a dialog does not trigger these
    // buttons.
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol, tint));
    return button;
}

double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor &a, const QColor &b, double share)
{
    // Moves each channel the given share of the way from a to b: 0 gives a and 1 gives b.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

} // namespace

double ActionButtonStyle::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offsets keep the ratio finite for black. The ratio runs from 1 for equal colours to
    // 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ActionButtonStyle::readableFill(const QColor &tint)
{
    // Whole 8-bit channels, as the colour is drawn.
    QColor fill = QColor::fromRgb(tint.rgb());
    // Each step darkens by 4% and rounds back to whole channels, so the next test measures the
    // colour as drawn. The 60-step cap bounds the loop, and a tint that is already dark enough
    // comes back unchanged.
    for (int i = 0; i < 60 && contrast(fill, Qt::white) < minimumTextContrast; ++i)
        fill = QColor::fromRgb(fill.darker(104).rgb());
    return fill;
}

QPushButton *ActionButtonStyle::bordered(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = make(text, symbol, QColor(), parent);
    // The icon is tinted with the button-text colour taken from the created button's palette.
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol, button->palette().color(QPalette::ButtonText)));
    return button;
}

QPushButton *ActionButtonStyle::prominent(const QString &text, const QString &symbol, QWidget *parent,
                                           const QColor &tint)
{
    // No symbol is passed here, so makeProminent sets the icon once, in white.
    auto *button = make(text, QString(), QColor(), parent);
    makeProminent(button, tint, symbol);
    return button;
}

void ActionButtonStyle::makeProminent(QPushButton *button, const QColor &tint, const QString &symbol, bool leading)
{
    const QPalette palette = button->palette();
    const QColor fill = readableFill(tint.isValid() ? tint : Color::platformAccent(palette));
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol, Qt::white));
    // Pressed darkens the fill by a fifth. Focus shows the border in the window text colour. When
    // disabled, the text sits 45% and the background 12% of the way from the window colour to the
    // text colour, so the disabled look follows both light and dark palettes.
    button->setStyleSheet(
        u"QPushButton { color: white; background: %1; border: 2px solid %1; border-radius: 5px;"
        " padding: 2px 8px; %2}"
        "QPushButton:pressed { background: %3; border-color: %3; }"
        "QPushButton:focus { border-color: %4; }"
        "QPushButton:disabled { color: %5; background: %6; border-color: %6; }"_s.arg(
            fill.name(), leading ? u"text-align: left; "_s : QString(), fill.darker(120).name(), text.name(),
            mixed(window, text, 0.45).name(), mixed(window, text, 0.12).name()));
}

void ActionButtonStyle::makeSmall(QAbstractButton *button)
{
    button->setFont(TextStyles::font(TextStyle::Callout));
}

void ActionButtonStyle::describe(QWidget *widget, const QString &label, const QString &hint)
{
    widget->setAccessibleName(label);
    widget->setAccessibleDescription(hint);
}
