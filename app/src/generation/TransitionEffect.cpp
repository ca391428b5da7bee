/*
 * Fades, and optionally slides, the source by a progress that setProgress clamps to 0..1,
 * repainting only on change; draw paints the source directly at 1, nothing at 0, and otherwise a
 * pixmap of it.
 */
#include "TransitionEffect.h"

#include <QPainter>

TransitionEffect::TransitionEffect(bool slides, QObject *parent) : QGraphicsEffect(parent), m_slides(slides) { }

void TransitionEffect::setProgress(qreal progress)
{
    progress = qBound(0.0, progress, 1.0);
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    update();
}

void TransitionEffect::draw(QPainter *painter)
{
    if (m_progress >= 1.0) {
        drawSource(painter);
        return;
    }
    if (m_progress <= 0.0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // Multiplying keeps any opacity already set on the painter.
    painter->setOpacity(painter->opacity() * m_progress);
    QPointF at = offset;
    if (m_slides) {
        painter->setClipRect(bounds, Qt::IntersectClip);
        // At progress 0.25 on a 40-high widget, the pixmap shifts up 30, and the clip above hides
        // what rises past the top.
        at.ry() -= (1.0 - m_progress) * bounds.height();
    }
    painter->drawPixmap(at, pixmap);
    painter->restore();
}
