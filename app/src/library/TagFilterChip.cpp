/*
 * Draws one checkable tag chip as a rounded capsule, where the owner alone decides whether the
 * chip is checked. The constructor sends every toggled() to a lambda that puts the old state back
 * and emits tapped(). setSelected() blocks signals while it sets the check, so only user toggles
 * reach that lambda. refresh() then sets the font weight and accessible description, and asks for
 * new geometry and a repaint. sizeHint() measures the tag in the current font, and paintEvent()
 * fills the capsule and draws the text in the tint or the secondary colour.
 */
#include "TagFilterChip.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Padding in pixels around the tag text, counted once on each side by sizeHint().
constexpr int padX = 8;
constexpr int padY = 3;

} // namespace

TagFilterChip::TagFilterChip(const QString &tag, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_tag(tag), m_color(color)
{
    setObjectName(u"tagFilterChip"_s);
    setCheckable(true);
    setAutoExclusive(false);
    setText(tag);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"Tag: "_s + tag);
    // Only setSelected() changes the state (with signals blocked); any other change is the user's
    // tap, which is undone and reported.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // Puts back the state from before the tap. setSelected() blocks signals, so this does not
        // run the lambda again.
        setSelected(!checked);
        Q_EMIT tapped();
    });
    // Applies the unselected font and description before the first sizeHint() or paint.
    refresh();
}

void TagFilterChip::setSelected(bool selected)
{
    // Without the blocker, toggled() would reach the constructor's lambda, which would undo this
    // change and report a tap.
    const QSignalBlocker blocker(this);
    setChecked(selected);
    refresh();
}

void TagFilterChip::refresh()
{
    const bool selected = isChecked();
    QFont font = TextStyles::font(TextStyle::Caption);
    if (selected)
        font.setWeight(QFont::DemiBold);
    // Selected chips use DemiBold, which makes the text wider, so the font is set before
    // updateGeometry() asks for a new sizeHint().
    setFont(font);
    setAccessibleDescription(selected ? u"Currently selected. Tap to deselect"_s : u"Tap to filter by this tag"_s);
    updateGeometry();
    update();
}

QColor TagFilterChip::tint() const
{
    // A default-constructed (invalid) QColor falls back to the palette's secondary text colour.
    return m_color.isValid() ? m_color : TextStyles::foreground(TextForeground::Secondary, palette());
}

QSize TagFilterChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For example, a tag 40 px wide in a font 15 px high gives a hint of 56 × 21.
    return QSize(metrics.horizontalAdvance(m_tag) + 2 * padX, metrics.height() + 2 * padY);
}

void TagFilterChip::paintEvent(QPaintEvent *)
{
    const bool selected = isChecked();
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased focus stroke inside the widget's rect.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height makes both ends fully round.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, selected ? Color::withOpacity(tint(), 0.2) : Color::withOpacity(secondary, 0.1));
    // The focus ring is drawn only while focused, and TabFocus means it comes from keyboard focus,
    // not clicks.
    if (hasFocus()) {
        painter.setPen(QPen(Color::platformAccent(palette()), 1.5));
        painter.drawPath(capsule);
    }
    painter.setFont(font());
    painter.setPen(selected ? tint() : secondary);
    painter.drawText(rect(), Qt::AlignCenter, m_tag);
}
