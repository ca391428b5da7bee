/*
 * Builds push buttons for the source screens through one helper. The helper sets the text and
 * parent, turns off auto-default and default so Return never presses them, and adds a symbol icon
 * only when a symbol name is given. The bordered look redraws that icon in the button's own text
 * colour. The prominent look fills the button with the platform accent and white text. Two small
 * helpers set the callout font and the accessibility label and hint.
 */
#include "sources/SourcesButtonStyle.h"

#include "ui/Color.h"
#include "ui/Icons.h"
#include "ui/TextStyles.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QPushButton *make(const QString &text, const QString &symbol, const QColor &tint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol, tint));
    return button;
}

} // namespace

QPushButton *SourcesButtonStyle::bordered(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = make(text, symbol, QColor(), parent);
    // make drew the icon with an invalid colour; it is drawn again here once the button exists, so
    // the tint comes from the button's palette.
    if (!symbol.isEmpty())
        button->setIcon(Icons::icon(symbol, button->palette().color(QPalette::ButtonText)));
    return button;
}

QPushButton *SourcesButtonStyle::prominent(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = make(text, symbol, Qt::white, parent);
    QPalette palette = button->palette();
    const QColor accent = Color::platformAccent(palette);
    // Only the Active and Inactive groups are set, so a disabled prominent button keeps the
    // palette's own disabled colours.
    palette.setColor(QPalette::Active, QPalette::Button, accent);
    palette.setColor(QPalette::Inactive, QPalette::Button, accent);
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    return button;
}

void SourcesButtonStyle::makeSmall(QAbstractButton *button)
{
    button->setFont(TextStyles::font(TextStyle::Callout));
}

void SourcesButtonStyle::describe(QWidget *widget, const QString &label, const QString &hint)
{
    widget->setAccessibleName(label);
    widget->setAccessibleDescription(hint);
}
