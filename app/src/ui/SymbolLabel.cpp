/*
 * A QLabel that reserves a left margin for a symbol as tall as one text line and paints it there
 * after the label draws its text. The margin is recomputed whenever the font changes.
 */
#include "SymbolLabel.h"

#include "Icons.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int spacing = 4;
} // namespace

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, QWidget *parent)
    : QLabel(text, parent), m_symbol(symbol)
{
    setTextFormat(Qt::PlainText);
    fitMargin();
}

void SymbolLabel::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

int SymbolLabel::symbolSize() const
{
    return fontMetrics().height();
}

void SymbolLabel::fitMargin()
{
    // The text starts after the symbol; the label's size hint grows by the same room.
    setContentsMargins(symbolSize() + spacing, 0, 0, 0);
}

void SymbolLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitMargin();
}

void SymbolLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    const int size = symbolSize();
    // The ink follows the label's foreground role and enabled state, so the symbol matches the
    // text colour. It is centred in the label's full height.
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    Icons::paint(&painter, QRectF(0, (height() - size) / 2.0, size, size), m_symbol, ink);
}
