// The queue's engine against a scripted backend: job states, random batches, continuous
// mode, stop during a request, and outcomes that follow their job.

#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/core/SongGenerationQueue.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the scripted answer to list_strategies: available + unavailable entries named s0, s1, …
// with labels "Strategy 0", "Strategy 1", …, where only the first `available` entries are marked
// available. For (2, 1) that gives s0 and s1 available and s2 not; no entry needs the graph.
JSONValue strategiesResult(int available, int unavailable = 0)
{
    JSONValue list = JSONValue::array();
    for (int i = 0; i < available + unavailable; ++i) {
        list.append(JSONValue::object({{u"name"_s, u"s%1"_s.arg(i)},
                                       {u"label"_s, u"Strategy %1"_s.arg(i)},
                                       {u"description"_s, u""_s},
                                       {u"available"_s, i < available},
                                       {u"requires_graph"_s, false}}));
    }
    return list;
}

// The answer must be in `results` before listStrategies runs, because the fake replies from there.
// TestKit::run drives the request to its end, and the list returned is whatever
// availableStrategies() reports afterwards. The call is recorded in backend.calls, which is why
// continuousModeRefillsWithTheGenre counts it.
QList<StrategyInfo> strategies(TestKit::FakeBackend &backend, int available, int unavailable = 0)
{
    backend.results.insert(u"list_strategies"_s, strategiesResult(available, unavailable));
    TestKit::run(backend.listStrategies());
    return backend.availableStrategies();
}

// The JSON text of a recorded call's parameters, or an empty string when it sent none. Tests
// compare it as exact text, so the order and spelling of its keys count.
QString paramsOf(const TestKit::FakeBackend::Call &call)
{
    return call.params ? QString::fromUtf8(call.params->toJson()) : QString();
}

// Looks a job up by id in the queue's current list. An unknown id, such as one removed or cleared,
// yields a shared default-constructed job, so a check then fails on its fields.
const SongGenerationJob &jobById(const SongGenerationQueue &queue, const QUuid &id)
{
    for (const SongGenerationJob &job : queue.jobs())
        if (job.id == id)
            return job;
    static const SongGenerationJob none;
    return none;
}

} // namespace

// Each private slot is one test, run by Qt Test against its own FakeBackend and queue; a slot
// ending in _data supplies rows, and its namesake runs once per row.
class SongQueueEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void processesJobsInOrder();
    void failedJobAndTitlelessSong();
    void stopDuringRequestDropsTheAnswer_data();
    void stopDuringRequestDropsTheAnswer();
    void outcomeFollowsItsJob();
    void restartWhileAStoppedRequestIsOut();
    void randomBatch();
    void continuousModeRefillsWithTheGenre();
    void stopInterruptsTheDelay();
    void derivedLists();
    void removeOnlyQueued();
};

void SongQueueEngineTest::processesJobsInOrder()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"song-9"_s}, {u"title"_s, u"Blue"_s}}));
    // Holding explore keeps the first request out, so the state while a job is generating can be
    // read before any answer lands.
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    const SongGenerationJob first =
        queue.enqueue(QString(), u"Guided (hi...)"_s, {{u"prompt"_s, u"hi"_s}, {u"refine"_s, u"true"_s}});
    const SongGenerationJob second = queue.enqueue(u"deep"_s, u"Deep Cut"_s, {{u"genre"_s, u"soul"_s}});
    QCOMPARE(first.status, SongJobStatus::queued());
    QVERIFY(first.progressMessage.isEmpty());
    QVERIFY(!queue.isProcessing());

    // The first job turns generating inside startProcessing itself, and its message is built from
    // the label: "Guided (hi...)" gives "Generating with Guided (hi...)...".
    queue.startProcessing(&backend);
    QVERIFY(queue.isProcessing());
    QCOMPARE(jobById(queue, first.id).status, SongJobStatus::generating(0));
    QCOMPARE(jobById(queue, first.id).progressMessage, u"Generating with Guided (hi...)..."_s);
    // A second start while the loop runs adds no second loop: only one explore goes out while it
    // is held.
    queue.startProcessing(&backend); // one loop at a time
    QTRY_COMPARE(backend.methods(), QStringList{u"explore"_s});

    backend.held.clear();
    QTRY_VERIFY(!queue.isProcessing());
    // Each success is followed by a list_songs reload. Two successful jobs therefore yield
    // explore, list_songs, explore, list_songs, taken in the order the jobs were enqueued.
    QCOMPARE(backend.methods(), (QStringList{u"explore"_s, u"list_songs"_s, u"explore"_s, u"list_songs"_s}));
    // The request carries the job's prompt or genre plus its strategy, sent as "" for the null
    // strategy. The first job's refine parameter does not appear in it.
    QCOMPARE(paramsOf(backend.calls.at(0)), u"{\"prompt\":\"hi\",\"strategy\":\"\"}"_s);
    QCOMPARE(paramsOf(backend.calls.at(2)), u"{\"genre\":\"soul\",\"strategy\":\"deep\"}"_s);
    // Explore requests go out with a 600 second timeout.
    QCOMPARE(backend.calls.at(0).timeout, 600.0);
    for (const QUuid &id : {first.id, second.id}) {
        const SongGenerationJob &job = jobById(queue, id);
        QCOMPARE(job.status, SongJobStatus::completed());
        QCOMPARE(job.songId, u"song-9"_s);
        QCOMPARE(job.songTitle, u"Blue"_s);
        // On success the row's message becomes the song title. Here it is "Blue" for both jobs,
        // since the fake answers every explore alike.
        QCOMPARE(job.progressMessage, u"Blue"_s);
    }
    // The empty strategy of the first job counts like any other, and both entries follow job
    // order.
    QCOMPARE(queue.recentStrategies(), (QStringList{QString(), u"deep"_s}));
    QCOMPARE(queue.activePendingCount(), 0);
}

void SongQueueEngineTest::failedJobAndTitlelessSong()
{
    TestKit::FakeBackend backend;
    // Every explore now fails with the timeout case. The queue turns that into the failed status
    // text and prefixes "Error: " for the row's message.
    backend.failures.insert(u"explore"_s, RPCClientError::Case::timeout);
    SongGenerationQueue queue;
    const SongGenerationJob failing = queue.enqueue(u"a"_s, u"A"_s, {});
    queue.startProcessing(&backend);
    QTRY_VERIFY(!queue.isProcessing());
    QCOMPARE(jobById(queue, failing.id).status, SongJobStatus::failed(u"Backend request timed out."_s));
    QCOMPARE(jobById(queue, failing.id).progressMessage, u"Error: Backend request timed out."_s);
    QCOMPARE(backend.methods(), QStringList{u"explore"_s}); // no reload after a failure
    QVERIFY(queue.recentStrategies().isEmpty());

    // The second answer has an id but no title.
    backend.failures.clear();
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"x"_s}}));
    const SongGenerationJob titleless = queue.enqueue(u"b"_s, u"B"_s, {});
    queue.startProcessing(&backend);
    QTRY_VERIFY(!queue.isProcessing());
    QCOMPARE(jobById(queue, titleless.id).status, SongJobStatus::completed());
    // A missing title reads "Untitled", and the message reads "Complete" instead of the title.
    QCOMPARE(jobById(queue, titleless.id).songTitle, u"Untitled"_s);
    QCOMPARE(jobById(queue, titleless.id).progressMessage, u"Complete"_s);
    // A later start takes only queued jobs, so the failed one stays failed.
    QCOMPARE(jobById(queue, failing.id).status, SongJobStatus::failed(u"Backend request timed out."_s)); // not retried
}

// Stop while a request is out: the row reads "Cancelled" at once. When the dropped answer
// carried a song the backend saved all the same, the row says so and the library reloads;
// a failed request leaves the row as it was.
void SongQueueEngineTest::stopDuringRequestDropsTheAnswer_data()
{
    // saved picks what the held request will bring: a song when true, a timeout failure when
    // false.
    QTest::addColumn<bool>("saved");
    QTest::newRow("the song was saved anyway") << true;
    QTest::newRow("the request failed") << false;
}

void SongQueueEngineTest::stopDuringRequestDropsTheAnswer()
{
    QFETCH(bool, saved);
    TestKit::FakeBackend backend;
    if (saved)
        backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"late"_s}, {u"title"_s, u"Late"_s}}));
    else
        backend.failures.insert(u"explore"_s, RPCClientError::Case::timeout);
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    // Continuous mode is switched on so the check below can show that stop switches it off.
    queue.setContinuousMode(true);
    const SongGenerationJob running = queue.enqueue(u"a"_s, u"A"_s, {});
    const SongGenerationJob waiting = queue.enqueue(u"b"_s, u"B"_s, {});
    queue.startProcessing(&backend);
    // Waits until the request is actually out, so the stop lands while it is in flight.
    QTRY_COMPARE(backend.calls.size(), 1);

    // Stopping acts at once, before the answer: processing ends, continuous mode goes off and the
    // running job reads cancelled.
    queue.stopProcessing();
    QVERIFY(!queue.isProcessing());
    QVERIFY(!queue.continuousMode());
    QCOMPARE(jobById(queue, running.id).status, SongJobStatus::cancelled());
    QCOMPARE(jobById(queue, running.id).progressMessage, u"Cancelled"_s);

    backend.held.clear();
    if (saved) {
        // The late song still triggers the library reload. The cancelled row takes its id and
        // title and says it was saved, while its status stays cancelled.
        QTRY_COMPARE(backend.methods(), (QStringList{u"explore"_s, u"list_songs"_s}));
        const SongGenerationJob told = jobById(queue, running.id);
        QCOMPARE(told.status, SongJobStatus::cancelled());
        QCOMPARE(told.progressMessage, u"Cancelled \u2014 the song was already saved to your library"_s);
        QCOMPARE(told.songId, u"late"_s);
        QCOMPARE(told.songTitle, u"Late"_s);
    } else {
        // Snapshot of all jobs. After 100 ms with the failure delivered, nothing may differ and no
        // reload may have gone out.
        const QList<SongGenerationJob> before = queue.jobs();
        QTest::qWait(100);
        QCOMPARE(queue.jobs(), before);
        QCOMPARE(backend.methods(), QStringList{u"explore"_s});
    }
    // In both cases the second job was never started, and stop did not restart the loop.
    QCOMPARE(jobById(queue, waiting.id).status, SongJobStatus::queued());
    QVERIFY(!queue.isProcessing());
}

// The answer must land on the job that sent it, found by id, even after removals shift the list:
// the running job moves from index 1 to index 0 before its answer arrives.
void SongQueueEngineTest::outcomeFollowsItsJob()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"s1"_s}, {u"title"_s, u"One"_s}}));
    SongGenerationQueue queue;
    const SongGenerationJob done = queue.enqueue(u"a"_s, u"A"_s, {});
    queue.startProcessing(&backend);
    // The first job runs to the end so that clearFinished has something to take out.
    QTRY_VERIFY(!queue.isProcessing());

    backend.held.insert(u"explore"_s);
    const SongGenerationJob running = queue.enqueue(u"b"_s, u"B"_s, {});
    const SongGenerationJob neighbour = queue.enqueue(u"c"_s, u"C"_s, {});
    queue.startProcessing(&backend);
    // Waits for the second job to be taken; the third stays queued behind it while explore is
    // held.
    QTRY_COMPARE(jobById(queue, running.id).status, SongJobStatus::generating(0));
    QVERIFY(!queue.removeJob(running.id)); // a running job stays
    queue.clearFinished(); // the finished job before it goes
    QVERIFY(queue.removeJob(neighbour.id)); // and the queued neighbour after it
    QCOMPARE(queue.jobs().size(), 1);

    backend.held.clear();
    QTRY_VERIFY(!queue.isProcessing());
    // The answer completed the running job in its new place, and no further job appeared.
    QCOMPARE(queue.jobs().size(), 1);
    QCOMPARE(queue.jobs().at(0).id, running.id);
    QCOMPARE(queue.jobs().at(0).status, SongJobStatus::completed());
    Q_UNUSED(done);
}

// A stop followed by a start while the stopped request is still held. The new loop takes the next
// job and sends its own request, and the old request's later answer must not end the new loop.
void SongQueueEngineTest::restartWhileAStoppedRequestIsOut()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"s"_s}, {u"title"_s, u"T"_s}}));
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    const SongGenerationJob stopped = queue.enqueue(u"a"_s, u"A"_s, {});
    const SongGenerationJob next = queue.enqueue(u"b"_s, u"B"_s, {});
    queue.startProcessing(&backend);
    QTRY_COMPARE(backend.calls.size(), 1);
    queue.stopProcessing();
    // The restart returns to processing even though the first request has not answered yet.
    queue.startProcessing(&backend);
    QTRY_COMPARE(backend.calls.size(), 2);
    QCOMPARE(jobById(queue, next.id).status, SongJobStatus::generating(0));

    // The spy is attached only now, so it counts just the signals sent once the held answers are
    // released.
    QSignalSpy processing(&queue, &SongGenerationQueue::isProcessingChanged);
    backend.held.clear();
    QTRY_COMPARE(jobById(queue, next.id).status, SongJobStatus::completed());
    QTRY_VERIFY(!queue.isProcessing());
    QCOMPARE(processing.count(), 1); // only the newer loop ended processing, once
    // The stopped job stays cancelled after its late answer arrives.
    QCOMPARE(jobById(queue, stopped.id).status, SongJobStatus::cancelled());
}

void SongQueueEngineTest::randomBatch()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    // Three strategies, of which only s0 and s1 are available; the batch uses just those.
    const QList<StrategyInfo> two = strategies(backend, 2, 1);
    queue.enqueueRandomBatch(5, two);
    QCOMPARE(queue.jobs().size(), 5);
    for (const SongGenerationJob &job : queue.jobs()) {
        QVERIFY(job.strategy == u"s0"_s || job.strategy == u"s1"_s);
        // The label comes from the strategy entry: s1 carries "Strategy 1".
        QCOMPARE(job.strategyLabel, u"Strategy "_s + job.strategy.mid(1));
        QVERIFY(job.parameters.isEmpty());
        QCOMPARE(job.status, SongJobStatus::queued());
    }
    // Checked for the first two jobs only: they must not share a strategy.
    QCOMPARE_NE(queue.jobs().at(0).strategy, queue.jobs().at(1).strategy);
    QCOMPARE(queue.recentStrategies().size(), 3);

    SongGenerationQueue other;
    // With no strategy available the batch adds nothing, and a count of zero adds nothing either.
    other.enqueueRandomBatch(5, strategies(backend, 0, 3));
    QVERIFY(other.jobs().isEmpty());
    other.enqueueRandomBatch(0, two);
    QVERIFY(other.jobs().isEmpty());
}

void SongQueueEngineTest::continuousModeRefillsWithTheGenre()
{
    TestKit::FakeBackend backend;
    // Four available strategies for the refills; this list_strategies call is recorded too.
    strategies(backend, 4);
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"s"_s}, {u"title"_s, u"T"_s}}));
    SongGenerationQueue queue;
    queue.setDelayBetweenSongs(0.05);
    queue.setContinuousMode(true);
    // The filter's text "Soul" becomes the genre of each refilled job, while the one job enqueued
    // by hand is rock.
    queue.setGenreFilter(u"Soul"_s);
    queue.enqueue(u"x"_s, u"X"_s, {{u"genre"_s, u"rock"_s}});
    backend.held.insert(u"explore"_s);
    queue.startProcessing(&backend);
    QTRY_COMPARE(backend.calls.size(), 2); // list_strategies, then the rock job's request
    // The running rock job stays listed under the Soul filter.
    QCOMPARE(queue.filteredJobs().size(), 1); // the running rock job stays in the filtered list
    backend.held.clear();

    // After the release, continuous mode keeps refilling after each 0.05 s delay; three jobs mean
    // at least two refills.
    QTRY_VERIFY(queue.jobs().size() >= 3);
    queue.stopProcessing();
    const QList<SongGenerationJob> jobs = queue.jobs();
    for (qsizetype i = 1; i < jobs.size(); ++i) {
        // Every refilled job carries exactly the filter's genre as given, "Soul", and one of the
        // four strategies; the first two refills differ.
        QCOMPARE(jobs.at(i).parameters, (QMap<QString, QString>{{u"genre"_s, u"Soul"_s}}));
        QVERIFY(jobs.at(i).strategy.startsWith(u's'));
    }
    QCOMPARE_NE(jobs.at(1).strategy, jobs.at(2).strategy);
    // Genres are listed in lower case: the filter's "Soul" shows as "soul" beside "rock".
    QCOMPARE(queue.availableGenres(), (QStringList{u"rock"_s, u"soul"_s}));
    QVERIFY(!queue.isProcessing());
}

void SongQueueEngineTest::stopInterruptsTheDelay()
{
    TestKit::FakeBackend backend;
    strategies(backend, 2);
    SongGenerationQueue queue;
    // With an hour's delay and an empty queue, the loop is still processing after 50 ms and has
    // added no job, so it is waiting.
    queue.setDelayBetweenSongs(3600);
    queue.setContinuousMode(true);
    queue.startProcessing(&backend);
    QTest::qWait(50);
    QVERIFY(queue.isProcessing());
    // Stop ends the wait at once, and no job appears after it.
    queue.stopProcessing();
    QVERIFY(!queue.isProcessing());
    QTest::qWait(50);
    QVERIFY(queue.jobs().isEmpty());

    // No strategy available: continuous mode idles, looking again after each delay.
    TestKit::FakeBackend empty;
    SongGenerationQueue idle;
    // The empty fake offers no strategies, so no job can be made; the loop stays processing
    // through several 0.02 s delays.
    idle.setDelayBetweenSongs(0.02);
    idle.setContinuousMode(true);
    idle.startProcessing(&empty);
    QTest::qWait(150);
    QVERIFY(idle.isProcessing());
    QVERIFY(idle.jobs().isEmpty());
    idle.setContinuousMode(false); // ends at the next check
    QTRY_VERIFY(!idle.isProcessing());
}

void SongQueueEngineTest::derivedLists()
{
    SongGenerationQueue queue;
    // "Pop" and "pop" fold into one genre, "pop"; the job without a genre adds none.
    const SongGenerationJob a = queue.enqueue(u"a"_s, u"A"_s, {{u"genre"_s, u"Pop"_s}});
    const SongGenerationJob b = queue.enqueue(u"b"_s, u"B"_s, {{u"genre"_s, u"pop"_s}});
    const SongGenerationJob c = queue.enqueue(u"c"_s, u"C"_s, {});
    QCOMPARE(queue.availableGenres(), QStringList{u"pop"_s});
    QCOMPARE(queue.pendingJobs().size(), 3);
    // There is no active job while nothing processes, even with three pending.
    QVERIFY(!queue.activeJob());
    // The filter matches regardless of case: "POP" takes both pop jobs, and an empty filter shows
    // all three.
    queue.setGenreFilter(u"POP"_s);
    QCOMPARE(queue.filteredJobs().size(), 2);
    queue.setGenreFilter(QString());
    QCOMPARE(queue.filteredJobs().size(), 3);
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
}

void SongQueueEngineTest::removeOnlyQueued()
{
    TestKit::FakeBackend backend;
    // Every explore fails with the serverError case; the row's message checked below is that
    // error's text with the "Error: " prefix.
    backend.failures.insert(u"explore"_s, RPCClientError::Case::serverError);
    SongGenerationQueue queue;
    const SongGenerationJob failed = queue.enqueue(u"a"_s, u"A"_s, {});
    queue.startProcessing(&backend);
    QTRY_VERIFY(!queue.isProcessing());
    // Like the running job earlier, a failed job cannot be removed through removeJob.
    QVERIFY(!queue.removeJob(failed.id));
    // A failed job counts among completedJobs.
    QCOMPARE(queue.completedJobs().size(), 1);
    QCOMPARE(queue.jobs().at(0).progressMessage, u"Error: Server error (-32000): Unknown provider"_s);
}

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(SongQueueEngineTest)
#include "tst_song_queue_engine.moc"
