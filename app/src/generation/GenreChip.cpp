/*
 * Sizes a checkable, mutually exclusive capsule button to its label plus fixed padding, and paints
 * the capsule itself. When checked it has an accent fill with white text, otherwise a faint
 * secondary fill, and it gets a highlight outline while focused.
 */
#include "GenreChip.h"

#include "AccentFill.h"
#include "ui/Color.h"
#include "ui/Mnemonic.h"
#include "ui/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;

} // namespace

GenreChip::GenreChip(const QString &label, QWidget *parent) : QAbstractButton(parent), m_label(label)
{
    // The button's own text is the escaped label; painting and sizing use m_label unescaped.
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
    // Example: a label 40.3 px wide with a 15.2 px line height gives 41 + 16 by 16 + 6, that is 57
    // by 22.
    return QSize(qCeil(metrics.horizontalAdvance(m_label)) + 2 * horizontalPadding,
                 qCeil(metrics.height()) + 2 * verticalPadding);
}

QSize GenreChip::minimumSizeHint() const
{
    // With the fixed size policy, the chip never shrinks below its label's full width.
    return sizeHint();
}

void GenreChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge and focus stroke inside the widget, and a
    // radius of half the height makes both ends round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QPalette &colors = palette();
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, colors);
    painter.fillPath(capsule, isChecked() ? AccentFill::forWhiteText(Color::platformAccent(colors))
                                          : Color::withOpacity(secondary, 0.15));
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1.5));
        painter.drawPath(capsule);
    }
    painter.setFont(font());
    painter.setPen(isChecked() ? QColor(Qt::white) : colors.color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, m_label);
}
