#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <optional>

class QPainter;

// A monochrome symbol drawing read from a small subset of SVG: the elements svg, g, path,
// circle, ellipse, rect, line, polyline and polygon; the presentation attributes fill,
// stroke, stroke-width, stroke-linecap, stroke-linejoin, fill-rule and opacity (inherited
// from svg and g); full path data including arcs. "currentColor" is the colour given at
// drawing time, so one file serves every tint.
class SvgSymbol
{
public:
    SvgSymbol() = default;

    // Reads the document; an unreadable one gives a null symbol.
    static SvgSymbol parse(QByteArrayView svg);
    // Path data ("M0 0 L10 10 Z" …) as a painter path; stops at the first malformed command.
    static QPainterPath parsePathData(QStringView data);

    bool isNull() const { return m_shapes.isEmpty(); }
    QRectF viewBox() const { return m_viewBox; }

    // Draws the symbol centred in target, keeping its aspect ratio.
    void render(QPainter *painter, const QRectF &target, const QColor &currentColor) const;

private:
    struct Paint
    {
        bool none = false;
        std::optional<QColor> color; // absent: currentColor
    };
    struct Shape
    {
        QPainterPath path;
        Paint fill;
        Paint stroke;
        qreal strokeWidth = 1;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        qreal opacity = 1;
    };
    struct Style
    {
        Paint fill; // SVG default: black
        Paint stroke{true, {}};
        qreal strokeWidth = 1;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
        Qt::FillRule fillRule = Qt::WindingFill;
        qreal opacity = 1;
    };
    friend class SvgSymbolReader;

    QList<Shape> m_shapes;
    QRectF m_viewBox;
};
