/*
 * Draws a playback rail and turns clicks, arrow keys and screen-reader value changes into
 * seekRequested(x, width), so the receiver converts a pixel position the same way whatever the
 * source. The host sets the played fraction for drawing through setFraction, and the times for
 * keys and accessibility through setTimes; the two are stored separately and never reconciled
 * here. An accessibility factory, installed once per process by the first track constructed,
 * exposes each track as a slider with a value interface.
 */
#include "PlaybackTrack.h"

#include "song/core/MeasureFormat.h"
#include "ui/Color.h"
#include "ui/TextStyles.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

using namespace Qt::StringLiterals;

constexpr int trackHeight = 24;
constexpr qreal railHeight = 4;
// Also reported to assistive technology as the slider's minimum step, so its steps match the arrow
// keys.
constexpr double keyStep = 5; // seconds

// The track as a screen reader sees it: a slider over the seconds of the song.
class PlaybackTrackAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PlaybackTrackAccessible(PlaybackTrack *track) : QAccessibleWidget(track, QAccessible::Slider) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Handing out this object as the value interface is what lets a screen reader read and set
        // the time.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return track()->valueText();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return track()->currentTime(); }
    // Non-numeric values are ignored. A number only asks for a seek, so the value read back
    // changes only after the host seeks and calls setTimes.
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (ok)
            track()->requestTime(seconds);
    }
    QVariant maximumValue() const override { return track()->duration(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return keyStep; }

private:
    PlaybackTrack *track() const { return static_cast<PlaybackTrack *>(widget()); }
};

QAccessibleInterface *trackFactory(const QString &className, QObject *object)
{
    // Returning null leaves every other class to the other installed factories or the default
    // handling.
    if (className == u"PlaybackTrack"_s && object && object->isWidgetType())
        return new PlaybackTrackAccessible(static_cast<PlaybackTrack *>(object));
    return nullptr;
}

} // namespace

PlaybackTrack::PlaybackTrack(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs the lambda exactly once, however many tracks are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(trackFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(trackHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"Playback position"_s);
}

void PlaybackTrack::setTimes(double current, double duration)
{
    // Non-finite or negative times become 0, so the text never shows NaN and the equality check
    // below compares sane values.
    current = std::isfinite(current) ? std::max(0.0, current) : 0.0;
    duration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    if (current == m_current && duration == m_duration)
        return;
    m_current = current;
    m_duration = duration;
    // The value-change event is only built when assistive technology is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_current);
        QAccessible::updateAccessibility(&event);
    }
}

QString PlaybackTrack::valueText() const
{
    const QString none = u"--:--"_s;
    // value_or supplies the placeholder whenever formatting yields no value.
    return MeasureFormat::minutesSeconds(m_current).value_or(none) + u" of "_s
        + MeasureFormat::minutesSeconds(m_duration).value_or(none);
}

void PlaybackTrack::requestTime(double seconds)
{
    // Nothing happens without a positive length, a finite target or a width. Example: duration 200
    // s, width 400, seconds 50 gives fraction 0.25 and seekRequested(100, 400); -3 s clamps to 0.
    if (!(m_duration > 0) || !std::isfinite(seconds) || width() <= 0)
        return;
    const double fraction = std::clamp(seconds, 0.0, m_duration) / m_duration;
    Q_EMIT seekRequested(fraction * width(), width());
}

void PlaybackTrack::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // Steps past either end are clamped by requestTime, so Left at 2 s seeks to 0.
        requestTime(m_current - keyStep);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        requestTime(m_current + keyStep);
        break;
    case Qt::Key_Home:
        requestTime(0);
        break;
    case Qt::Key_End:
        requestTime(m_duration);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PlaybackTrack::setFraction(double fraction)
{
    // Repaints only when the clamped fraction actually changes.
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
    // The rail is centred vertically: a height of 24 and a rail of 4 give a top of 10.
    const qreal top = (height() - railHeight) / 2;
    const QRectF rail(0, top, width(), railHeight);
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    painter.setBrush(Color::withOpacity(secondary, 0.15));
    painter.drawRoundedRect(rail, railHeight / 2, railHeight / 2);
    if (m_fraction > 0) {
        QRectF played = rail;
        // The played part starts at the left edge: a width of 200 at a fraction of 0.3 fills 60
        // px.
        played.setWidth(rail.width() * m_fraction);
        painter.setBrush(Color::brandAccent());
        painter.drawRoundedRect(played, railHeight / 2, railHeight / 2);
    }
}

void PlaybackTrack::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the release below; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PlaybackTrack::mouseReleaseEvent(QMouseEvent *event)
{
    // The edges count: a release at x == width seeks to the end.
    const QPointF at = event->position();
    // Only y is checked, so a release dragged above or below the track is not a seek.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && at.y() >= 0 && at.y() <= height();
    m_pressed = false;
    event->accept();
    if (tap)
        Q_EMIT seekRequested(event->position().x(), width());
}
