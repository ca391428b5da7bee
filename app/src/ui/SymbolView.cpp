/*
 * A fixed-size widget whose size hint and minimum size both equal m_size, painting the symbol
 * through Icons centred in whatever space it gets. Every setter repaints, and setSymbolSize also
 * updates the geometry so layouts take the new hint.
 */
#include "SymbolView.h"

#include "Icons.h"

#include <QPainter>

SymbolView::SymbolView(const QString &symbol, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(size, size);
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SymbolView::setSymbolSize(int size)
{
    m_size = size;
    setMinimumSize(size, size);
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const
{
    return {m_size, m_size};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    Icons::paint(&painter, box, m_symbol, m_color);
}
