/*
 * Paints a fixed-size colour sample. The shape chosen at construction sets both the size and the
 * drawing: a 32-point rounded square outlined in a faint secondary text colour, or a borderless
 * 12-point filled circle.
 */
#include "ColorSwatch.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QPainter>

ColorSwatch::ColorSwatch(const QColor &color, Shape shape, QWidget *parent)
    : QWidget(parent), m_color(color), m_shape(shape)
{
    const int side = shape == Shape::square ? 32 : 12;
    setFixedSize(side, side);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_shape == Shape::dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
        return;
    }
    // The half-pixel inset keeps the 1-pixel outline inside the widget's bounds.
    const QRectF square = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(m_color);
    const QColor outline = TextStyles::foreground(TextForeground::Secondary, palette());
    painter.setPen(QPen(Color::withOpacity(outline, 0.3), 1));
    painter.drawRoundedRect(square, 4, 4);
}
