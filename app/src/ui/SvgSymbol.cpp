/*
 * Turns a small SVG document into a list of filled and stroked painter paths and draws them scaled
 * into a rectangle. SvgSymbolReader::read walks the XML once, keeping a stack of inherited styles,
 * and builds each shape's QPainterPath in shapePath, which uses PathDataParser for path data and
 * numbers() for point lists. The viewBox is read with numbers() too. Each Shape stores its
 * resolved paints, pen settings and opacity, and render fills any paint without a colour with the
 * caller's currentColor.
 */
#include "SvgSymbol.h"

#include <QPainter>
#include <QXmlStreamReader>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reads path data left to right with one cursor, m_pos. Each loop pass reads one command's worth
// of arguments, so one letter may be followed by several groups ("L 1 1 2 2" draws two lines).
class PathDataParser
{
public:
    explicit PathDataParser(QStringView data) : m_data(data) { }

    // current is the pen position and subpathStart is where Z returns. lastControl is the last
    // control point of the previous curve, which S and T reflect. On any malformed argument the
    // path built so far is returned as is.
    QPainterPath parse()
    {
        QPainterPath path;
        QPointF current;
        QPointF subpathStart;
        QPointF lastControl;
        QChar lastCommand;
        QChar command;
        while (true) {
            skipSeparators();
            if (m_pos >= m_data.size())
                break;
            const QChar c = m_data[m_pos];
            if (c.isLetter()) {
                command = c;
                ++m_pos;
            } else if (command.isNull() || command == u'Z' || command == u'z') {
                break; // numbers without a command
            } else if (command == u'M') {
                command = u'L'; // further pairs after a move are lines
            } else if (command == u'm') {
                command = u'l';
            }
            // Lowercase commands add the current point to their coordinates, so "l5 0" from
            // (10,10) ends at (15,10). H and V add only their one axis.
            const bool relative = command.isLower();
            const QPointF origin = relative ? current : QPointF();
            bool ok = true;
            switch (command.toUpper().unicode()) {
            case u'M': {
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                path.moveTo(p);
                current = subpathStart = p;
                break;
            }
            case u'L': {
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                path.lineTo(p);
                current = p;
                break;
            }
            case u'H': {
                const qreal x = number(ok) + origin.x();
                if (!ok)
                    return path;
                current.setX(x);
                path.lineTo(current);
                break;
            }
            case u'V': {
                const qreal y = number(ok) + origin.y();
                if (!ok)
                    return path;
                current.setY(y);
                path.lineTo(current);
                break;
            }
            // ok is shared across all three points, so any failed number stops the path before a
            // partial curve is added.
            case u'C': {
                const QPointF c1 = point(ok) + origin;
                const QPointF c2 = point(ok) + origin;
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                path.cubicTo(c1, c2, p);
                lastControl = c2;
                current = p;
                break;
            }
            case u'S': {
                const QPointF c2 = point(ok) + origin;
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                // The first control point is the previous control reflected about the current
                // point, but only after C or S. For example, current (10,0) with lastControl (8,2)
                // gives c1 = (12,-2). After any other command, c1 is the current point.
                const bool follows = lastCommand.toUpper() == u'C' || lastCommand.toUpper() == u'S';
                const QPointF c1 = follows ? 2 * current - lastControl : current;
                path.cubicTo(c1, c2, p);
                lastControl = c2;
                current = p;
                break;
            }
            case u'Q': {
                const QPointF c = point(ok) + origin;
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                path.quadTo(c, p);
                lastControl = c;
                current = p;
                break;
            }
            case u'T': {
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                // Same reflection as S, but only after Q or T; the reflected point is stored so a
                // chain of T commands keeps reflecting.
                const bool follows = lastCommand.toUpper() == u'Q' || lastCommand.toUpper() == u'T';
                const QPointF c = follows ? 2 * current - lastControl : current;
                path.quadTo(c, p);
                lastControl = c;
                current = p;
                break;
            }
            // Radii and angle are never made relative. Each flag is one 0 or 1 character, so "a5 5
            // 0 11 10 10" reads both flags from "11" with no separator.
            case u'A': {
                const qreal rx = number(ok);
                const qreal ry = number(ok);
                const qreal angle = number(ok);
                const bool largeArc = flag(ok);
                const bool sweep = flag(ok);
                const QPointF p = point(ok) + origin;
                if (!ok)
                    return path;
                arcTo(path, current, rx, ry, angle, largeArc, sweep, p);
                current = p;
                break;
            }
            case u'Z':
                // The pen returns to the subpath start, so a following relative command measures
                // from there.
                path.closeSubpath();
                current = subpathStart;
                break;
            default:
                return path;
            }
            // Updated only after a command succeeds; S and T use it to check whether the previous
            // segment was a matching curve.
            lastCommand = command;
        }
        return path;
    }

private:
    // Whitespace and commas are treated the same, so "1,2", "1 2" and "1 , 2" read alike.
    void skipSeparators()
    {
        while (m_pos < m_data.size() && (m_data[m_pos].isSpace() || m_data[m_pos] == u','))
            ++m_pos;
    }

    // Scans an optional sign, digits, an optional fraction and an exponent, then converts only the
    // scanned text. In "1.5e-3-2" it stops before the second minus and gives 0.0015, so a sign can
    // also end the previous number. A lone sign or dot sets ok to false.
    qreal number(bool &ok)
    {
        skipSeparators();
        const qsizetype start = m_pos;
        auto at = [this](qsizetype i) { return i < m_data.size() ? m_data[i] : QChar(); };
        if (at(m_pos) == u'+' || at(m_pos) == u'-')
            ++m_pos;
        bool digits = false;
        while (at(m_pos).isDigit()) {
            ++m_pos;
            digits = true;
        }
        if (at(m_pos) == u'.') {
            ++m_pos;
            while (at(m_pos).isDigit()) {
                ++m_pos;
                digits = true;
            }
        }
        // The exponent is consumed only if a digit follows, so "2e" reads 2 and leaves the e in
        // place.
        if (digits && (at(m_pos) == u'e' || at(m_pos) == u'E')) {
            qsizetype e = m_pos + 1;
            if (at(e) == u'+' || at(e) == u'-')
                ++e;
            if (at(e).isDigit()) {
                while (at(e).isDigit())
                    ++e;
                m_pos = e;
            }
        }
        if (!digits) {
            ok = false;
            return 0;
        }
        bool converted = false;
        const double value = m_data.sliced(start, m_pos - start).toDouble(&converted);
        // Overflow to infinity marks failure, but the value is still returned; callers check ok
        // before they use it.
        if (!converted || !std::isfinite(value))
            ok = false;
        return value;
    }

    bool flag(bool &ok)
    {
        skipSeparators();
        if (m_pos < m_data.size() && (m_data[m_pos] == u'0' || m_data[m_pos] == u'1'))
            return m_data[m_pos++] == u'1';
        ok = false;
        return false;
    }

    QPointF point(bool &ok)
    {
        const qreal x = number(ok);
        const qreal y = number(ok);
        return {x, y};
    }

    // Signed angle from u to v, taken from atan2 of their cross product and dot product.
    static qreal vectorAngle(qreal ux, qreal uy, qreal vx, qreal vy)
    {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    }

    // Endpoint arc to cubic segments of at most a quarter turn each.
    static void arcTo(QPainterPath &path, QPointF from, qreal rx, qreal ry, qreal angleDegrees, bool largeArc,
                      bool sweep, QPointF to)
    {
        // Identical endpoints add nothing, and a zero radius turns into a straight line.
        if (from == to)
            return;
        rx = std::abs(rx);
        ry = std::abs(ry);
        if (rx == 0 || ry == 0) {
            path.lineTo(to);
            return;
        }
        // Rotates the half-difference of the endpoints into the ellipse's own axes, giving (x1,
        // y1).
        const qreal phi = qDegreesToRadians(angleDegrees);
        const qreal cosPhi = std::cos(phi);
        const qreal sinPhi = std::sin(phi);
        const qreal dx = (from.x() - to.x()) / 2;
        const qreal dy = (from.y() - to.y()) / 2;
        const qreal x1 = cosPhi * dx + sinPhi * dy;
        const qreal y1 = -sinPhi * dx + cosPhi * dy;
        // A lambda above 1 means the radii cannot reach both endpoints, so both are scaled by
        // sqrt(lambda) until they just fit. For example, rx = ry = 1 from (0,0) to (4,0) gives x1
        // = -2, lambda = 4, and radii of 2.
        const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const qreal numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const qreal denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // Clamping at 0 absorbs small negative numerators left by rounding after that scale-up.
        // The flags then choose the sign, which picks one of the two possible centres.
        qreal coefficient = denominator > 0 ? std::sqrt(std::max<qreal>(0, numerator / denominator)) : 0;
        if (largeArc == sweep)
            coefficient = -coefficient;
        const qreal cxPrime = coefficient * rx * y1 / ry;
        const qreal cyPrime = -coefficient * ry * x1 / rx;
        const qreal cx = cosPhi * cxPrime - sinPhi * cyPrime + (from.x() + to.x()) / 2;
        const qreal cy = sinPhi * cxPrime + cosPhi * cyPrime + (from.y() + to.y()) / 2;
        // theta1 is the start angle on the unit circle and delta is the angle swept. delta is then
        // made negative without sweep and positive with it.
        const qreal theta1 = vectorAngle(1, 0, (x1 - cxPrime) / rx, (y1 - cyPrime) / ry);
        qreal delta = vectorAngle((x1 - cxPrime) / rx, (y1 - cyPrime) / ry, (-x1 - cxPrime) / rx, (-y1 - cyPrime) / ry);
        if (!sweep && delta > 0)
            delta -= 2 * M_PI;
        else if (sweep && delta < 0)
            delta += 2 * M_PI;

        // Splits the arc into pieces of at most a quarter turn. The epsilon stops an exact
        // multiple from rounding up, so delta = π gives exactly 2 segments.
        const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
        const qreal step = delta / segments;
        // 4/3·tan(step/4) is the control distance for a unit-circle arc of angle step. map scales
        // by the radii, rotates by phi and moves to the centre.
        const qreal t = 4.0 / 3.0 * std::tan(step / 4);
        auto map = [&](qreal ux, qreal uy) {
            return QPointF(cx + rx * ux * cosPhi - ry * uy * sinPhi, cy + rx * ux * sinPhi + ry * uy * cosPhi);
        };
        qreal a1 = theta1;
        for (int i = 0; i < segments; ++i) {
            const qreal a2 = a1 + step;
            const qreal c1x = std::cos(a1) - t * std::sin(a1);
            const qreal c1y = std::sin(a1) + t * std::cos(a1);
            const qreal c2x = std::cos(a2) + t * std::sin(a2);
            const qreal c2y = std::sin(a2) - t * std::cos(a2);
            // The last segment ends exactly on to, so rounding leaves no gap before the next
            // command.
            const QPointF end = i == segments - 1 ? to : map(std::cos(a2), std::sin(a2));
            path.cubicTo(map(c1x, c1y), map(c2x, c2y), end);
            a1 = a2;
        }
    }

    QStringView m_data;
    qsizetype m_pos = 0;
};

// Reads a list of numbers separated by commas or spaces. Any unreadable item empties the whole
// result, so a bad viewBox or points list counts as absent.
QList<qreal> numbers(QStringView text)
{
    QList<qreal> result;
    QString normalized = text.toString();
    normalized.replace(u',', u' ');
    for (const auto &part : normalized.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok)
            return {};
        result.append(value);
    }
    return result;
}

} // namespace

// Friend of SvgSymbol, so it can fill m_shapes and m_viewBox and use the private Style, Paint and
// Shape types.
class SvgSymbolReader
{
public:
    static SvgSymbol read(QByteArrayView svg);

private:
    static void applyAttributes(const QXmlStreamAttributes &attributes, SvgSymbol::Style &style);
    static bool readPaint(QStringView value, SvgSymbol::Paint &paint);
    static qreal length(const QXmlStreamAttributes &attributes, QLatin1String name);
    static QPainterPath shapePath(QStringView element, const QXmlStreamAttributes &attributes);
};

SvgSymbol SvgSymbol::parse(QByteArrayView svg)
{
    return SvgSymbolReader::read(svg);
}

QPainterPath SvgSymbol::parsePathData(QStringView data)
{
    return PathDataParser(data).parse();
}

// Returns false and leaves paint untouched for empty, inherit or unparseable values, so the
// inherited paint stays. currentColor leaves color empty for render to fill in.
bool SvgSymbolReader::readPaint(QStringView value, SvgSymbol::Paint &paint)
{
    value = value.trimmed();
    if (value.isEmpty() || value == u"inherit")
        return false;
    if (value == u"none" || value == u"transparent") {
        paint = {true, {}};
    } else if (value == u"currentColor") {
        paint = {false, {}};
    } else {
        const QColor color = QColor::fromString(value);
        if (!color.isValid())
            return false;
        paint = {false, color};
    }
    return true;
}

// Changes only the fields the element names. Unknown cap or join values fall back to flat and
// miter, and a negative or non-finite width is ignored. Opacity multiplies into the inherited
// value, so a shape at 0.5 in a group at 0.5 draws at 0.25.
void SvgSymbolReader::applyAttributes(const QXmlStreamAttributes &attributes, SvgSymbol::Style &style)
{
    for (const auto &attribute : attributes) {
        const QStringView name = attribute.name();
        const QStringView value = attribute.value().trimmed();
        if (name == u"fill") {
            readPaint(value, style.fill);
        } else if (name == u"stroke") {
            readPaint(value, style.stroke);
        } else if (name == u"stroke-width") {
            bool ok = false;
            const double width = value.toDouble(&ok);
            if (ok && width >= 0 && std::isfinite(width))
                style.strokeWidth = width;
        } else if (name == u"stroke-linecap") {
            style.cap = value == u"round" ? Qt::RoundCap : value == u"square" ? Qt::SquareCap : Qt::FlatCap;
        } else if (name == u"stroke-linejoin") {
            style.join = value == u"round" ? Qt::RoundJoin : value == u"bevel" ? Qt::BevelJoin : Qt::MiterJoin;
        } else if (name == u"fill-rule") {
            style.fillRule = value == u"evenodd" ? Qt::OddEvenFill : Qt::WindingFill;
        } else if (name == u"opacity") {
            bool ok = false;
            const double opacity = value.toDouble(&ok);
            if (ok && std::isfinite(opacity))
                style.opacity *= qBound(0.0, opacity, 1.0);
        }
    }
}

// Missing, unparseable or non-finite values read as 0. Units are not understood, so "10px" also
// gives 0.
qreal SvgSymbolReader::length(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    bool ok = false;
    const double value = attributes.value(name).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Gives an empty path for unknown elements and for circles, ellipses and rects without positive
// size.
QPainterPath SvgSymbolReader::shapePath(QStringView element, const QXmlStreamAttributes &attributes)
{
    QPainterPath path;
    if (element == u"path") {
        path = SvgSymbol::parsePathData(attributes.value("d"_L1));
    } else if (element == u"circle") {
        const qreal r = length(attributes, "r"_L1);
        if (r > 0)
            path.addEllipse(QPointF(length(attributes, "cx"_L1), length(attributes, "cy"_L1)), r, r);
    } else if (element == u"ellipse") {
        const qreal rx = length(attributes, "rx"_L1);
        const qreal ry = length(attributes, "ry"_L1);
        if (rx > 0 && ry > 0)
            path.addEllipse(QPointF(length(attributes, "cx"_L1), length(attributes, "cy"_L1)), rx, ry);
    } else if (element == u"rect") {
        const QRectF rect(length(attributes, "x"_L1), length(attributes, "y"_L1), length(attributes, "width"_L1),
                          length(attributes, "height"_L1));
        if (rect.width() > 0 && rect.height() > 0) {
            qreal rx = length(attributes, "rx"_L1);
            qreal ry = length(attributes, "ry"_L1);
            // A corner radius given alone serves for both, then each is capped at half its side.
            // rx=4 on a 6 by 20 rect gives corners of 3 by 4.
            if (rx <= 0)
                rx = ry;
            if (ry <= 0)
                ry = rx;
            if (rx > 0)
                path.addRoundedRect(rect, std::min(rx, rect.width() / 2), std::min(ry, rect.height() / 2));
            else
                path.addRect(rect);
        }
    } else if (element == u"line") {
        path.moveTo(length(attributes, "x1"_L1), length(attributes, "y1"_L1));
        path.lineTo(length(attributes, "x2"_L1), length(attributes, "y2"_L1));
    } else if (element == u"polyline" || element == u"polygon") {
        const QList<qreal> values = numbers(attributes.value("points"_L1));
        // Values are read as x,y pairs; an odd trailing number is dropped.
        for (qsizetype i = 0; i + 1 < values.size(); i += 2) {
            if (i == 0)
                path.moveTo(values[i], values[i + 1]);
            else
                path.lineTo(values[i], values[i + 1]);
        }
        if (element == u"polygon" && !path.isEmpty())
            path.closeSubpath();
    }
    return path;
}

// skipDepth counts nesting inside an element that is not drawn, so its whole subtree is ignored.
// styles holds one entry per open svg, g or shape element and is popped at each end tag outside
// skipped parts. A first element other than svg gives a null symbol.
SvgSymbol SvgSymbolReader::read(QByteArrayView svg)
{
    SvgSymbol symbol;
    QXmlStreamReader xml(svg.toByteArray());
    QList<SvgSymbol::Style> styles;
    bool sawRoot = false;
    int skipDepth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            const QStringView name = xml.name();
            // Each element starts from its parent's style.
            SvgSymbol::Style style = styles.isEmpty() ? SvgSymbol::Style{} : styles.last();
            if (!sawRoot) {
                if (name != u"svg")
                    return {};
                sawRoot = true;
                // The root starts from SVG's initial paints, a black fill and no stroke, before
                // its own attributes apply.
                style.fill = {false, QColor(Qt::black)};
                style.stroke = {true, {}};
                // viewBox is used when it has four numbers and a positive size. Otherwise width
                // and height are used, each at least 1, so render never divides by a zero size.
                const QList<qreal> box = numbers(xml.attributes().value("viewBox"_L1));
                if (box.size() == 4 && box[2] > 0 && box[3] > 0)
                    symbol.m_viewBox = QRectF(box[0], box[1], box[2], box[3]);
                else
                    symbol.m_viewBox = QRectF(0, 0, std::max<qreal>(1, length(xml.attributes(), "width"_L1)),
                                              std::max<qreal>(1, length(xml.attributes(), "height"_L1)));
            }
            applyAttributes(xml.attributes(), style);
            if (name == u"svg" || name == u"g") {
                styles.append(style);
                continue;
            }
            // Known shape elements stay on the style stack even with empty geometry so their end
            // tags pop the right entry; any other element starts skip mode.
            const QPainterPath path = shapePath(name, xml.attributes());
            if (path.isEmpty() && name != u"path" && name != u"circle" && name != u"ellipse" && name != u"rect"
                && name != u"line" && name != u"polyline" && name != u"polygon") {
                skipDepth = 1; // definitions, text and other elements are not drawn
                continue;
            }
            styles.append(style);
            if (!path.isEmpty()) {
                SvgSymbol::Shape shape;
                shape.path = path;
                // The fill rule is stored on the path itself, since QPainterPath carries it into
                // fillPath.
                shape.path.setFillRule(style.fillRule);
                shape.fill = style.fill;
                shape.stroke = style.stroke;
                shape.strokeWidth = style.strokeWidth;
                shape.cap = style.cap;
                shape.join = style.join;
                shape.opacity = style.opacity;
                symbol.m_shapes.append(shape);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (skipDepth > 0)
                --skipDepth;
            else if (!styles.isEmpty())
                styles.removeLast();
        }
    }
    // A document with an XML error gives a null symbol even after shapes were collected.
    if (xml.hasError() || !sawRoot)
        return {};
    return symbol;
}

// One uniform scale fits the view box in target, and the result is centred. A 24 by 24 box in a 48
// by 32 target scales by 4/3, draws 32 by 32 and shifts 8 to the right.
void SvgSymbol::render(QPainter *painter, const QRectF &target, const QColor &currentColor) const
{
    if (isNull() || target.isEmpty())
        return;
    const qreal scale = std::min(target.width() / m_viewBox.width(), target.height() / m_viewBox.height());
    const QSizeF drawn = m_viewBox.size() * scale;
    const QPointF offset(target.x() + (target.width() - drawn.width()) / 2,
                         target.y() + (target.height() - drawn.height()) / 2);

    // save and restore keep the transform, hint and opacity changes off the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(offset);
    painter->scale(scale, scale);
    painter->translate(-m_viewBox.topLeft());
    // Each shape's opacity multiplies the painter's existing opacity rather than replacing it.
    const qreal baseOpacity = painter->opacity();
    for (const Shape &shape : m_shapes) {
        painter->setOpacity(baseOpacity * shape.opacity);
        if (!shape.fill.none) {
            painter->fillPath(shape.path, shape.fill.color.value_or(currentColor));
        }
        // The stroke is drawn after the fill so it lies on top; a zero width turns the stroke off.
        if (!shape.stroke.none && shape.strokeWidth > 0) {
            QPen pen(shape.stroke.color.value_or(currentColor), shape.strokeWidth, Qt::SolidLine, shape.cap,
                     shape.join);
            painter->strokePath(shape.path, pen);
        }
    }
    painter->restore();
}
