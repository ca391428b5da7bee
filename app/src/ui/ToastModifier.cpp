#include "ToastModifier.h"

#include "ToastBanner.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <limits>

namespace {
constexpr int bottomSpacing = 12;
constexpr int animationMilliseconds = 250;
} // namespace

ToastModifier::ToastModifier(QWidget *host) : QObject(host), m_host(host)
{
    host->installEventFilter(this);
}

int ToastModifier::timerMilliseconds(double duration)
{
    if (!std::isfinite(duration))
        duration = ToastMessage::defaultDuration;
    const double milliseconds = std::ceil(duration * 1000.0);
    if (milliseconds <= 0)
        return 0;
    if (milliseconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(milliseconds);
}

void ToastModifier::setToast(const std::optional<ToastMessage> &toast)
{
    const bool wasShowing = m_toast.has_value();
    const bool sameToast = wasShowing && toast && m_toast->id == toast->id && m_toast->message == toast->message
        && m_toast->style == toast->style && m_toast->duration == toast->duration;
    if (!wasShowing && !toast)
        return;
    m_toast = toast;
    if (!sameToast)
        Q_EMIT toastChanged();

    if (!m_toast) {
        dismiss();
        return;
    }
    if (!wasShowing) {
        present();
        // The timer belongs to this appearance of the banner, not to the toast.
        QTimer::singleShot(timerMilliseconds(m_toast->duration), this, [this] { setToast(std::nullopt); });
    } else if (m_banner) {
        m_banner->setToast(*m_toast);
        place();
    }
}

ToastBanner *ToastModifier::banner() const
{
    return m_toast ? m_banner : nullptr;
}

void ToastModifier::present()
{
    if (!m_banner) {
        m_banner = new ToastBanner(*m_toast, m_host);
        auto *effect = new QGraphicsOpacityEffect(m_banner);
        m_banner->setGraphicsEffect(effect);
        m_slide = new QPropertyAnimation(m_banner, "pos", this);
        m_fade = new QPropertyAnimation(effect, "opacity", this);
        for (auto *animation : {m_slide, m_fade}) {
            animation->setDuration(animationMilliseconds);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
        }
        connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            if (!m_toast && m_banner)
                m_banner->hide();
        });
    } else {
        m_banner->setToast(*m_toast);
    }
    m_slide->stop();
    m_fade->stop();
    m_banner->adjustSize();
    m_banner->move(hiddenPosition());
    m_banner->show();
    m_banner->raise();
    m_slide->setStartValue(hiddenPosition());
    m_slide->setEndValue(shownPosition());
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_slide->start();
    m_fade->start();
}

void ToastModifier::dismiss()
{
    if (!m_banner || m_banner->isHidden())
        return;
    m_slide->stop();
    m_fade->stop();
    m_slide->setStartValue(m_banner->pos());
    m_slide->setEndValue(hiddenPosition());
    m_fade->setStartValue(static_cast<QGraphicsOpacityEffect *>(m_banner->graphicsEffect())->opacity());
    m_fade->setEndValue(0.0);
    m_slide->start();
    m_fade->start();
}

QPoint ToastModifier::shownPosition() const
{
    const QSize size = m_banner->size();
    return {(m_host->width() - size.width()) / 2, m_host->height() - bottomSpacing - size.height()};
}

QPoint ToastModifier::hiddenPosition() const
{
    return {(m_host->width() - m_banner->width()) / 2, m_host->height()};
}

void ToastModifier::place()
{
    if (!m_banner || m_banner->isHidden())
        return;
    m_banner->adjustSize();
    if (m_slide->state() == QAbstractAnimation::Running) {
        m_slide->setEndValue(m_toast ? shownPosition() : hiddenPosition());
        return;
    }
    m_banner->move(m_toast ? shownPosition() : hiddenPosition());
    m_banner->raise();
}

bool ToastModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}
