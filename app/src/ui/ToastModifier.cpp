/*
 * Drives one optional toast. setToast() stores it, emits toastChanged when any field differs, and
 * then presents, updates or dismisses a single ToastBanner that is created on the first
 * presentation and reused afterwards. The banner sits in the host's box layout at the given index
 * and fades through an opacity effect animated by m_fade; a finished fade-out hides it. A
 * single-shot timer, started only when the slot goes from empty to filled, empties the slot.
 */
#include "ToastModifier.h"

#include "ToastBanner.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <limits>

namespace {
constexpr int animationMilliseconds = 250;
} // namespace

ToastModifier::ToastModifier(QWidget *host, QBoxLayout *room, int index)
    : QObject(host), m_host(host), m_room(room), m_index(index)
{ }

// Examples: 3.0 gives 3000; 0.0001 rounds up to 1; zero or a negative value gives 0; NaN or
// infinity uses the 3-second default, giving 3000; 1e10 is clamped to the int maximum instead of
// overflowing.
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
    // The fields are compared one by one because operator== compares only ids, so a same-id toast
    // with new text still emits toastChanged and updates the banner.
    const bool sameToast = wasShowing && toast && m_toast->id == toast->id && m_toast->message == toast->message
        && m_toast->style == toast->style && m_toast->duration == toast->duration;
    // Empty to empty changes nothing and emits nothing.
    if (!wasShowing && !toast)
        return;
    m_toast = toast;
    if (!sameToast)
        Q_EMIT toastChanged();

    if (!m_toast) {
        dismiss();
        return;
    }
    // Only the empty-to-shown step starts a timer, and it is tied to this object's lifetime. A
    // replacement while showing only updates the banner, and the first timer keeps running.
    if (!wasShowing) {
        present();
        // The timer belongs to this appearance of the banner, not to the toast.
        QTimer::singleShot(timerMilliseconds(m_toast->duration), this, [this] { setToast(std::nullopt); });
    } else if (m_banner) {
        m_banner->setToast(*m_toast);
    }
}

ToastBanner *ToastModifier::banner() const
{
    // While a dismissed banner is still fading out, this already reports no banner.
    return m_toast ? m_banner : nullptr;
}

void ToastModifier::present()
{
    // The banner is inserted into the layout only here, on creation; if the layout is gone, the
    // banner is a child of the host with no layout slot.
    if (!m_banner) {
        m_banner = new ToastBanner(*m_toast, m_host);
        if (m_room)
            m_room->insertWidget(m_index, m_banner, 0, Qt::AlignCenter);
        auto *effect = new QGraphicsOpacityEffect(m_banner);
        // Starting at zero makes the first fade-in rise from invisible.
        effect->setOpacity(0.0);
        m_banner->setGraphicsEffect(effect);
        m_fade = new QPropertyAnimation(effect, "opacity", this);
        m_fade->setDuration(animationMilliseconds);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            // Hiding only when the slot is still empty means the end of a fade-in leaves the
            // banner shown; a hidden banner takes no room in its layout.
            if (!m_toast && m_banner)
                m_banner->hide();
        });
    } else {
        m_banner->setToast(*m_toast);
    }
    m_fade->stop();
    m_banner->show();
    // Starting from the current opacity lets a fade reverse midway without a jump.
    m_fade->setStartValue(static_cast<QGraphicsOpacityEffect *>(m_banner->graphicsEffect())->opacity());
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void ToastModifier::dismiss()
{
    // A banner never created, or already hidden, needs no fade-out.
    if (!m_banner || m_banner->isHidden())
        return;
    m_fade->stop();
    m_fade->setStartValue(static_cast<QGraphicsOpacityEffect *>(m_banner->graphicsEffect())->opacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}
