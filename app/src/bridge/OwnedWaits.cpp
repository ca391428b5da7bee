#include "OwnedWaits.h"

#include <QTimer>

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
    waits->m_entries.append(Entry{handle, timer, &m_endedEarly});
    timer->start(std::max(m_duration, std::chrono::milliseconds(0)));
}

void OwnedWaits::timeUp(QTimer *timer)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).timer != timer)
            continue;
        const Entry entry = m_entries.takeAt(i);
        entry.timer->deleteLater(); // inside its own signal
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
        *entry.endedEarly = true;
        entry.handle.resume();
    }
}
