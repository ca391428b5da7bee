/*
 * Paints a non-interactive tinted capsule holding text in the given colour, optionally led by an
 * icon symbol. symbolExtent is the width the symbol adds: a square as tall as the font, plus
 * symbolGap. sizeHint counts it and paintEvent moves the text right by the same amount, so the two
 * must change together.
 */
#include "CapsuleLabel.h"

#include "ui/Color.h"
#include "ui/Icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int symbolGap = 4;

} // namespace

CapsuleLabel::CapsuleLabel(const QString &text, const QColor &color, const QFont &font, const QMargins &padding,
                           qreal fillOpacity, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_padding(padding), m_fillOpacity(fillOpacity)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the text is given as the accessible name; the symbol is not read.
    setAccessibleName(text);
}

void CapsuleLabel::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // The size hint grows or shrinks with the symbol, so the layout is asked to recompute before
    // repainting.
    updateGeometry();
    update();
}

int CapsuleLabel::symbolExtent() const
{
    // An empty symbol adds nothing. With a font height of 14, a symbol adds 14 + 4 = 18.
    return m_symbol.isEmpty() ? 0 : QFontMetrics(font()).height() + symbolGap;
}

QSize CapsuleLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + symbolExtent() + m_padding.left() + m_padding.right(),
            metrics.height() + m_padding.top() + m_padding.bottom()};
}

QSize CapsuleLabel::minimumSizeHint() const
{
    return sizeHint();
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(m_color, m_fillOpacity));
    const QRectF capsule(rect());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    QRect content = rect().marginsRemoved(m_padding);
    if (!m_symbol.isEmpty()) {
        const int size = QFontMetrics(font()).height();
        // The symbol square is as tall as the font and is centred vertically in the padded content
        // rectangle.
        const QRectF symbolRect(content.left(), content.center().y() - size / 2.0 + 0.5, size, size);
        Icons::paint(&painter, symbolRect.adjusted(1, 1, -1, -1), m_symbol, m_color);
        // The text starts after the symbol and the gap, matching the width counted in
        // symbolExtent.
        content.setLeft(content.left() + size + symbolGap);
    }
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
