/*
 * Supplies the widgets and layouts the settings groups share, plus the style-sheet look of a
 * prominent button. The anonymous helpers compute relative luminance and contrast, so that the
 * prominent button's disabled text can be mixed toward its fill and still read at 4.5:1. Each
 * function works only on the widgets passed in or created, and nothing is kept between calls.
 */
#include "SettingsWidgets.h"

#include "ui/Color.h"
#include "ui/FormRow.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor &color)
{
    // Converts one sRGB channel in 0..1 to linear light: a straight line below the threshold and a
    // power curve above it.
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The ratio is always at least 1 and the same in either argument order. White against black gives
// 1.05 / 0.05 = 21, and a colour against itself gives 1.
double contrast(const QColor &a, const QColor &b)
{
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

// The text colour half-way between text and background, moved toward the text until it
// reads at 4.5:1 at least.
QColor readableMutedText(const QColor &text, const QColor &background)
{
    // weight is the background's share of the mix and drops by 0.05 each try, so each candidate
    // sits nearer the text. For black text on white, 0.5 gives a grey at about 4.0, which is too
    // low, while 0.45 reaches about 4.8 and is returned.
    for (double weight = 0.5; weight > 0; weight -= 0.05) {
        const QColor mixed = QColor::fromRgbF(float(text.redF() * (1 - weight) + background.redF() * weight),
                                              float(text.greenF() * (1 - weight) + background.greenF() * weight),
                                              float(text.blueF() * (1 - weight) + background.blueF() * weight));
        if (contrast(mixed, background) >= 4.5)
            return mixed;
    }
    return text;
}

} // namespace

QLineEdit *SettingsWidgets::lineEdit(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(false);
    return edit;
}

QLineEdit *SettingsWidgets::secureEdit(const QString &placeholder, QWidget *parent)
{
    QLineEdit *edit = lineEdit(placeholder, parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

QWidget *SettingsWidgets::symbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
                                      QWidget *parent, QLabel **label)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol is sized to the line height of the style's font, so it stands exactly one text
    // line tall.
    const int size = QFontMetrics(TextStyles::font(style)).height();
    layout->addWidget(new SymbolView(symbol, size, color, row), 0, Qt::AlignVCenter);
    QLabel *textLabel = Labels::colored(text, style, color, row);
    textLabel->setWordWrap(true);
    // Stretch 1 gives the text all the width the symbol leaves, so long text wraps instead of
    // widening the row.
    layout->addWidget(textLabel, 1, Qt::AlignVCenter);
    if (label)
        *label = textLabel;
    return row;
}

QVBoxLayout *SettingsWidgets::groupStack(QGroupBox *group, int spacing)
{
    // Constructing the layout with the group as parent installs it as the group's layout, so this
    // is called once per group box.
    auto *stack = new QVBoxLayout(group);
    stack->setSpacing(spacing);
    const QMargins m = stack->contentsMargins();
    stack->setContentsMargins(m.left(), m.top() + 4, m.right(), m.bottom() + 4);
    return stack;
}

QWidget *SettingsWidgets::divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void SettingsWidgets::makeProminent(QPushButton *button)
{
    // A style sheet: the platform style would lighten and grey the fill, and the white text
    // on it would no longer read.
    const QPalette palette = button->palette();
    const QColor accent = Color::brandAccent();
    const QColor plain = palette.color(QPalette::Active, QPalette::Button);
    // The disabled text is mixed from the button text and the plain fill, so it looks dimmed yet
    // keeps 4.5:1 against that fill.
    const QColor muted = readableMutedText(palette.color(QPalette::Active, QPalette::ButtonText), plain);
    // The placeholders are: %1 the accent fill; %2 the accent darkened by 1.3, used for the border
    // and the pressed fill; %3 the window text, used for the focus ring; %4 the muted disabled
    // text; %5 the plain fill; %6 the palette's Mid colour, used for the disabled border. Setting
    // this sheet replaces any sheet the button had.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; background-color: %1; border: 1px solid %2; border-radius: 5px;"
                       " padding: 4px 14px; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }"
                       "QPushButton:disabled { color: %4; background-color: %5; border: 1px solid %6; }")
            .arg(accent.name(), accent.darker(130).name(), palette.color(QPalette::Active, QPalette::WindowText).name(),
                 muted.name(), plain.name(), palette.color(QPalette::Active, QPalette::Mid).name()));
}

void SettingsWidgets::alignLabels(QWidget *container)
{
    // findChildren searches every descendant, so rows nested inside inner widgets are aligned too.
    // With no rows, nothing is changed.
    const QList<FormRow *> rows = container->findChildren<FormRow *>();
    int width = 0;
    for (const FormRow *row : rows)
        width = std::max(width, row->label()->sizeHint().width());
    for (FormRow *row : rows)
        row->setLabelWidth(width);
}
