#pragma once

#include <QList>
#include <QObject>
#include <chrono>
#include <coroutine>

class QSocketNotifier;
class QTimer;

// The timed waits of coroutines that belong to one owner. Each wait ends when its time is up,
// or at once when the owner ends them all (endAll(), also when this object goes), so no frame
// stays suspended after its owner: the resumed coroutine sees that it was ended early and
// returns. Resumes directly, never through the event loop; lives on the owner's thread.
class OwnedWaits : public QObject
{
    Q_OBJECT

public:
    explicit OwnedWaits(QObject *parent = nullptr);
    // Ends every wait still running.
    ~OwnedWaits() override;

    class Awaiter
    {
    public:
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        // True when the time was up, false when the wait was ended early.
        bool await_resume() const noexcept { return !m_endedEarly; }

    private:
        friend class OwnedWaits;
        Awaiter(OwnedWaits *waits, std::chrono::milliseconds duration, bool bootClock)
            : m_waits(waits), m_duration(duration), m_bootClock(bootClock)
        { }

        OwnedWaits *m_waits;
        std::chrono::milliseconds m_duration;
        bool m_bootClock;
        bool m_endedEarly = false;
    };

    // `co_await waits.sleep(duration)`.
    Awaiter sleep(std::chrono::milliseconds duration) { return Awaiter(this, duration, false); }
    // The same on the boot clock, which keeps counting while the machine is suspended: a wait
    // that spans a suspend ends on time rather than that much later.
    Awaiter sleepOnBootClock(std::chrono::milliseconds duration) { return Awaiter(this, duration, true); }
    // Resumes every waiting coroutine now, as ended early.
    void endAll();
    int waiting() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        std::coroutine_handle<> handle;
        QTimer *timer;
        bool *endedEarly;
        QSocketNotifier *bootClock = nullptr; // its timer descriptor goes with it
    };
    static void release(const Entry &entry);

    void timeUp(QTimer *timer);

    QList<Entry> m_entries;
};
