/*
 * Draws a faint full ring with a brighter rounded 100° arc that a looping animation turns. The
 * animation starts on show and stops on hide, and each animation frame stores the new angle and
 * repaints.
 */
#include "ProgressSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

ProgressSpinner::ProgressSpinner(Size size, QWidget *parent)
    : QWidget(parent),
      m_diameter(size == Size::small         ? 16
                     : size == Size::regular ? 24
                                             : 36),
      m_rotation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(1000);
    // A loop count of -1 repeats forever, at one turn per second.
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

void ProgressSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

bool ProgressSpinner::isSpinning() const
{
    return m_rotation->state() == QAbstractAnimation::Running;
}

QSize ProgressSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the diameter, but at least 2. For example, 24 gives 2.67, 16 gives
    // 2, and 36 gives 4.
    const qreal pen = std::max<qreal>(2.0, m_diameter / 9.0);
    // The box is inset by half the stroke so the pen is not clipped at the widget's edges.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    const QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    QColor track = color;
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // QPainter measures arc angles in sixteenths of a degree, counter-clockwise. Negating the
    // angle makes the arc turn clockwise.
    painter.drawArc(box, int(-m_angle * 16), 100 * 16);
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_rotation->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_rotation->stop();
}
