/*
 * Turns the energy points into bar heights once, through EnergyCurve::barHeights, and keeps only
 * those heights. The points are used again only to build the accessible description. sizeHint and
 * paintEvent share barWidth, barGap and frameHeight, so the widget is exactly as wide as the bars
 * it draws.
 */
#include "EnergyCurveChart.h"

#include "song/core/EnergyCurve.h"
#include "song/core/MeasureFormat.h"
#include "ui/Color.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int barWidth = 3;
constexpr int barGap = 1;
constexpr int frameHeight = 32;

} // namespace

EnergyCurveChart::EnergyCurveChart(const QList<EnergyPoint> &points, QWidget *parent)
    : QWidget(parent), m_heights(EnergyCurve::barHeights(points))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(u"energyCurveChart"_s);
    // What the bars show, for a screen reader: the span and where the energy peaks.
    setAccessibleName(u"Energy curve"_s);
    if (!points.isEmpty()) {
        // When several points share the highest energy, max_element returns the first of them.
        const auto peak = std::max_element(points.cbegin(), points.cend(),
                                           [](const EnergyPoint &a, const EnergyPoint &b) { return a.energy < b.energy; });
        // A time with no minutes-and-seconds form reads as "--:--".
        const auto time = [](double seconds) { return MeasureFormat::minutesSeconds(seconds).value_or(u"--:--"_s); };
        setAccessibleDescription(u"From %1 to %2, highest at %3"_s.arg(time(points.first().time),
                                                                        time(points.last().time), time(peak->time)));
    }
}

QSize EnergyCurveChart::sizeHint() const
{
    const int bars = int(m_heights.size());
    // Example: 100 bars take 100 × 3 + 99 × 1 = 399 points. No bars give a width of 0.
    return {bars > 0 ? bars * barWidth + (bars - 1) * barGap : 0, frameHeight};
}

QSize EnergyCurveChart::minimumSizeHint() const
{
    return sizeHint();
}

void EnergyCurveChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::withOpacity(Color::brandAccent(), 0.7));
    qreal x = 0;
    for (double height : m_heights) {
        // Bars rise from the bottom edge: each bar's top is frameHeight minus its height.
        painter.drawRoundedRect(QRectF(x, frameHeight - height, barWidth, height), 1, 1);
        x += barWidth + barGap;
    }
}
