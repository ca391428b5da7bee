/*
 * Draws a 6-point-high widget with a faint 4-point track that is always shown, and an accent fill
 * covering the stored fraction of the width.
 */
#include "EnergyBar.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// A NaN or infinite input becomes 0, and other values are clamped to 0…1, so 1.7 draws full and
// -0.2 draws nothing.
EnergyBar::EnergyBar(double fraction, QWidget *parent)
    : QWidget(parent), m_fraction(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
}

QSize EnergyBar::sizeHint() const
{
    return {100, 6};
}

void EnergyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 1, width(), 4);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    painter.setBrush(Color::withOpacity(secondary, 0.15));
    painter.drawRoundedRect(track, 2, 2);
    // With a fraction of 0, nothing is drawn in the accent colour.
    if (m_fraction > 0) {
        QRectF filled = track;
        filled.setWidth(track.width() * m_fraction);
        painter.setBrush(Color::brandAccent());
        painter.drawRoundedRect(filled, 2, 2);
    }
}
