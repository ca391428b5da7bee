/*
 * An icon engine that draws a named symbol through Icons, in a colour chosen per icon mode. Square
 * requests come from Icons::pixmap, and other sizes are painted into a transparent pixmap at
 * device scale.
 */
#include "SymbolIconEngine.h"

#include "Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

using namespace Qt::StringLiterals;

SymbolIconEngine::SymbolIconEngine(QString symbol, std::optional<QColor> tint)
    : m_symbol(std::move(symbol)), m_tint(std::move(tint))
{ }

// A tint wins in every mode, and disabled only multiplies its alpha by 0.4, so an opaque tint
// draws at 0.4. Without a tint, the palette's window text is used, or highlighted text when
// selected.
QColor SymbolIconEngine::colorFor(QIcon::Mode mode) const
{
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled) {
        if (!m_tint)
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        QColor dimmed = *m_tint;
        dimmed.setAlphaF(dimmed.alphaF() * 0.4f);
        return dimmed;
    }
    if (m_tint)
        return *m_tint;
    if (mode == QIcon::Selected)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void SymbolIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    Icons::paint(painter, rect, m_symbol, colorFor(mode));
}

QPixmap SymbolIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    const QSize pixels = (QSizeF(size) * scale).toSize();
    if (pixels.isEmpty())
        return {};
    // Square sizes pass the logical width and scale to Icons::pixmap; other sizes are painted here
    // at full pixel size, then tagged with the ratio.
    if (pixels.width() == pixels.height())
        return Icons::pixmap(m_symbol, size.width(), colorFor(mode), scale);
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), pixels), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QSize SymbolIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return size;
}

QIconEngine *SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(m_symbol, m_tint);
}

QString SymbolIconEngine::key() const
{
    return u"SymbolIconEngine"_s;
}

bool SymbolIconEngine::isNull()
{
    return !Icons::hasBundledSymbol(m_symbol);
}
