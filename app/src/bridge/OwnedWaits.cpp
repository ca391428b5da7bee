#include "OwnedWaits.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

OwnedWaits::OwnedWaits(QObject *parent) : QObject(parent)
{ }

OwnedWaits::~OwnedWaits()
{
    endAll();
}

void OwnedWaits::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    auto *timer = new QTimer(m_waits);
    timer->setSingleShot(true);
    OwnedWaits *waits = m_waits;
    QObject::connect(timer, &QTimer::timeout, waits, [waits, timer] { waits->timeUp(timer); });
    const auto duration = std::max(m_duration, std::chrono::milliseconds(0));
    Entry entry{handle, timer, &m_endedEarly};
    const int fd = m_bootClock ? ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK) : -1;
    if (fd >= 0) {
        const qint64 ms = duration.count();
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(ms / 1000);
        spec.it_value.tv_nsec = long(ms % 1000) * 1000000L;
        if (ms == 0)
            spec.it_value.tv_nsec = 1; // an all-zero value would disarm the timer
        ::timerfd_settime(fd, 0, &spec, nullptr);
        entry.bootClock = new QSocketNotifier(fd, QSocketNotifier::Read, waits);
        QObject::connect(entry.bootClock, &QObject::destroyed, [fd] { ::close(fd); });
        QObject::connect(entry.bootClock, &QSocketNotifier::activated, waits, [waits, timer] { waits->timeUp(timer); });
    }
    waits->m_entries.append(entry);
    // On the boot clock the ordinary timer is only a back-stop for a timer that failed: the
    // monotonic clock never runs ahead of the boot clock.
    timer->start(fd >= 0 ? duration + std::chrono::seconds(1) : duration);
}

void OwnedWaits::release(const Entry &entry)
{
    entry.timer->deleteLater(); // may be inside its own signal
    if (entry.bootClock) {
        entry.bootClock->setEnabled(false);
        entry.bootClock->deleteLater();
    }
}

void OwnedWaits::timeUp(QTimer *timer)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).timer != timer)
            continue;
        const Entry entry = m_entries.takeAt(i);
        release(entry);
        entry.handle.resume();
        return;
    }
}

void OwnedWaits::endAll()
{
    // Waits begun by the resumed coroutines belong to the next round.
    const QList<Entry> ended = std::exchange(m_entries, {});
    for (const Entry &entry : ended) {
        delete entry.timer;
        delete entry.bootClock;
        *entry.endedEarly = true;
        entry.handle.resume();
    }
}
