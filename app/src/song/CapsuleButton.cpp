/*
 * Draws a clickable text inside a pill-shaped fill and sizes itself to exactly that text plus its
 * padding. sizeHint measures the text with the widget's font, and paintEvent draws it inside the
 * same padding, so the two stay aligned only while they use the same font and margins.
 */
#include "CapsuleButton.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

CapsuleButton::CapsuleButton(const QString &text, const QColor &fill, const QFont &font, const QMargins &padding,
                             qreal fillOpacity, QWidget *parent)
    : QAbstractButton(parent), m_fill(fill), m_padding(padding), m_fillOpacity(fillOpacity)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: text 40 wide with padding 6,2,6,2 gives a width of 52 and a height of the font
    // height plus 4.
    return {metrics.horizontalAdvance(text()) + m_padding.left() + m_padding.right(),
            metrics.height() + m_padding.top() + m_padding.bottom()};
}

QSize CapsuleButton::minimumSizeHint() const
{
    return sizeHint();
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // While pressed the fill opacity doubles, capped at 1: 0.12 becomes 0.24, and 0.7 becomes 1.0.
    const qreal opacity = isDown() ? std::min(1.0, m_fillOpacity * 2) : m_fillOpacity;
    painter.setBrush(Color::withOpacity(m_fill, opacity));
    const QRectF capsule(rect());
    // A corner radius of half the height turns both ends into full semicircles.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (hasFocus()) {
        painter.setPen(QPen(Color::withOpacity(m_fill, 0.8), 1));
        painter.setBrush(Qt::NoBrush);
        // The focus ring is inset by half a pixel so its 1-pixel pen falls inside the widget's
        // rectangle.
        painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), capsule.height() / 2, capsule.height() / 2);
    }
    painter.setPen(TextStyles::foreground(TextForeground::Primary, palette()));
    painter.setFont(font());
    painter.drawText(rect().marginsRemoved(m_padding), Qt::AlignCenter | Qt::TextSingleLine, text());
}
