/*
 * Tests an owner of coroutine waits. Each wait started through sleep is counted by waiting(). A
 * wait resumes with true when its time runs out, and with false when endAll or the owner's
 * destruction ends it first. timeUp spins the event loop with QTRY_VERIFY until the coroutine
 * finishes. endedEarly checks both waits straight after the end call, with no loop turn in
 * between.
 */
#include "bridge/OwnedWaits.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

struct Waiting
{
    bool done = false;
    bool timeWasUp = false;
};

QCoro::Task<> waitOnce(OwnedWaits &waits, std::chrono::milliseconds duration, std::shared_ptr<Waiting> state)
{
    // Holds sleep's result: true when the duration ran out, false when the wait was ended before
    // that.
    state->timeWasUp = co_await waits.sleep(duration);
    state->done = true;
}

} // namespace

class TestOwnedWaits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeUp()
    {
        OwnedWaits waits;
        auto state = std::make_shared<Waiting>();
        QElapsedTimer clock;
        clock.start();
        waitOnce(waits, 100ms, state);
        QCOMPARE(waits.waiting(), 1);
        QTRY_VERIFY(state->done);
        // Checks the wait lasted about its duration, allowing 5 ms below the 100 asked for.
        QVERIFY(clock.elapsed() >= 95);
        QVERIFY(state->timeWasUp);
        QCOMPARE(waits.waiting(), 0);
    }

    // Ended by the owner, or with it: resumed at once, outside the event loop, as ended early.
    void endedEarly_data()
    {
        QTest::addColumn<bool>("byDestruction");
        QTest::newRow("endAll") << false;
        QTest::newRow("owner gone") << true;
    }

    void endedEarly()
    {
        QFETCH(bool, byDestruction);
        auto waits = std::make_unique<OwnedWaits>();
        auto first = std::make_shared<Waiting>();
        auto second = std::make_shared<Waiting>();
        waitOnce(*waits, 1h, first);
        // A zero-length wait that is still pending when ended counts as ended early, not as time
        // up, since no event loop has run yet.
        waitOnce(*waits, 0ms, second);
        if (byDestruction)
            waits.reset();
        else
            waits->endAll();
        QVERIFY(first->done && second->done);
        QVERIFY(!first->timeWasUp && !second->timeWasUp);
        if (waits)
            QCOMPARE(waits->waiting(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOwnedWaits)
#include "tst_ownedwaits.moc"
