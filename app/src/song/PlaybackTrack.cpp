#include "PlaybackTrack.h"

#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int trackHeight = 24;
constexpr qreal railHeight = 4;

} // namespace

PlaybackTrack::PlaybackTrack(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(trackHeight);
}

void PlaybackTrack::setFraction(double fraction)
{
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

QSize PlaybackTrack::sizeHint() const
{
    return {120, trackHeight};
}

QSize PlaybackTrack::minimumSizeHint() const
{
    return {24, trackHeight};
}

void PlaybackTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal top = (height() - railHeight) / 2;
    const QRectF rail(0, top, width(), railHeight);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    painter.setBrush(Color::withOpacity(secondary, 0.15));
    painter.drawRoundedRect(rail, railHeight / 2, railHeight / 2);
    if (m_fraction > 0) {
        QRectF played = rail;
        played.setWidth(rail.width() * m_fraction);
        painter.setBrush(Color::brandAccent());
        painter.drawRoundedRect(played, railHeight / 2, railHeight / 2);
    }
}

void PlaybackTrack::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PlaybackTrack::mouseReleaseEvent(QMouseEvent *event)
{
    // The edges count: a release at x == width seeks to the end.
    const QPointF at = event->position();
    const bool tap = m_pressed && event->button() == Qt::LeftButton && at.y() >= 0 && at.y() <= height();
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT seekRequested(event->position().x(), width());
}
