#include "GenreChip.h"

#include "ui/Color.h"
#include "ui/Mnemonic.h"
#include "ui/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;

double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

GenreChip::GenreChip(const QString &label, QWidget *parent) : QAbstractButton(parent), m_label(label)
{
    setText(Mnemonic::escaped(label));
    setCheckable(true);
    // One of a set: a screen reader hears a radio button, the arrow keys move the choice.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(TextStyles::font(TextStyle::Caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize GenreChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(m_label)) + 2 * horizontalPadding,
                 qCeil(metrics.height()) + 2 * verticalPadding);
}

QSize GenreChip::minimumSizeHint() const
{
    return sizeHint();
}

QColor GenreChip::checkedFill(const QColor &accent)
{
    QColor fill = accent.toRgb();
    fill.setAlpha(255);
    // (1.05) / (L + 0.05) >= 4.5  <=>  L <= 0.1833
    for (int step = 0; step < 40 && luminance(fill) > 0.1833; ++step)
        fill = fill.darker(110);
    return fill;
}

void GenreChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QPalette &colors = palette();
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, colors);
    painter.fillPath(capsule, isChecked() ? checkedFill(Color::platformAccent(colors))
                                          : Color::withOpacity(secondary, 0.15));
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1.5));
        painter.drawPath(capsule);
    }
    painter.setFont(font());
    painter.setPen(isChecked() ? QColor(Qt::white) : colors.color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, m_label);
}
