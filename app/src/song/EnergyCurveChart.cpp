#include "EnergyCurveChart.h"

#include "song/core/EnergyCurve.h"
#include "ui/Color.h"

#include <QPainter>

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
}

QSize EnergyCurveChart::sizeHint() const
{
    const int bars = int(m_heights.size());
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
        painter.drawRoundedRect(QRectF(x, frameHeight - height, barWidth, height), 1, 1);
        x += barWidth + barGap;
    }
}
