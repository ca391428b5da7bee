// The queue's share of backend progress: the first generating job follows it, one row at a
// time; and adding and removing jobs.

#include "bridge/AppLog.h"
#include "generation/core/SongGenerationQueue.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class TestQueue : public SongGenerationQueue
{
public:
    using SongGenerationQueue::setJobs;
};

// Builds a job with only its status and progress message set; every other field keeps its default
// value.
SongGenerationJob jobWith(SongJobStatus status, QString message = {})
{
    SongGenerationJob job;
    job.status = std::move(status);
    job.progressMessage = std::move(message);
    return job;
}

} // namespace

class SongQueueProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapsProgress_data();
    void mapsProgress();
    void onlyTheFirstGeneratingJob();
    void activePendingCount();
    void enqueueAndRemove();
};

// Expected fractions: inputs above 1 count as percents and anything else as a fraction, clamped
// into 0..1. So 45 gives 0.45, 0.45 stays 0.45, 1.0 stays complete rather than reading as 1%, 150
// clamps to 1.0, and both negative input and NaN give 0.
void SongQueueProgressTest::mapsProgress_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("fraction");
    QTest::newRow("percent") << 45.0 << 0.45;
    QTest::newRow("fraction") << 0.45 << 0.45;
    QTest::newRow("exactly one is complete") << 1.0 << 1.0;
    QTest::newRow("beyond 100") << 150.0 << 1.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
}

// The job starts at 0.2 with "Starting...", so passing means the update replaced both the fraction
// and the message. The stage text is passed but not checked.
void SongQueueProgressTest::mapsProgress()
{
    QFETCH(double, progress);
    QFETCH(double, fraction);
    TestQueue queue;
    queue.setJobs({jobWith(SongJobStatus::generating(0.2), u"Starting..."_s)});
    queue.updateActiveJobProgress(progress, u"stage"_s, u"Writing"_s);
    QCOMPARE(queue.jobs().at(0).status, SongJobStatus::generating(fraction));
    QCOMPARE(queue.jobs().at(0).progressMessage, u"Writing"_s);
}

void SongQueueProgressTest::onlyTheFirstGeneratingJob()
{
    TestQueue queue;
    // Rows 0 and 1 are finished and rows 2 and 3 are both generating, so only row 2, the first
    // generating row, may move.
    const QList<SongGenerationJob> before{
        jobWith(SongJobStatus::completed(), u"Done"_s), jobWith(SongJobStatus::failed(u"x"_s)),
        jobWith(SongJobStatus::generating(0.1), u"Starting..."_s), jobWith(SongJobStatus::generating(0.3), u"Other"_s)};
    queue.setJobs(before);
    // The tester fails the test on any break of the item-model contract during the updates below.
    QAbstractItemModelTester tester(queue.jobModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&queue, &SongGenerationQueue::jobsChanged);
    QSignalSpy jobChanged(&queue, &SongGenerationQueue::jobChanged);
    QSignalSpy rowChanged(queue.jobModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy layout(queue.jobModel(), &QAbstractItemModel::layoutChanged);

    queue.updateActiveJobProgress(50, u"stage"_s, QString()); // an empty message keeps the text
    QCOMPARE(changed.count(), 1);
    QCOMPARE(jobChanged.count(), 1);
    // The first argument of jobChanged is the changed row.
    QCOMPARE(jobChanged.at(0).at(0).toInt(), 2);
    // The view repaints that row alone.
    QCOMPARE(rowChanged.count(), 1);
    QCOMPARE(rowChanged.at(0).at(0).toModelIndex().row(), 2);
    QCOMPARE(rowChanged.at(0).at(1).toModelIndex().row(), 2);
    // No layoutChanged signal: a progress step must not reset or reorder the view.
    QCOMPARE(layout.count(), 0);
    QCOMPARE(SongJobListModel::recordOf(queue.jobModel()->index(2))->status, SongJobStatus::generating(0.5));
    QList<SongGenerationJob> expected = before;
    expected[2].status = SongJobStatus::generating(0.5);
    // Only row 2's status differs from before: its message stays "Starting...", and row 3 keeps
    // 0.3 and "Other".
    QCOMPARE(queue.jobs(), expected);

    // Again 50 with an empty message: row 2 already holds 0.5, so the same call is a no-op.
    queue.updateActiveJobProgress(50, u"stage"_s, QString()); // nothing new: no signal
    QCOMPARE(changed.count(), 1);
    QCOMPARE(jobChanged.count(), 1);
    QCOMPARE(rowChanged.count(), 1);

    // With no generating job the update is dropped: no signal, and the message is not set on the
    // queued job.
    TestQueue idle;
    idle.setJobs({jobWith(SongJobStatus::queued())});
    QSignalSpy idleChanged(&idle, &SongGenerationQueue::jobsChanged);
    idle.updateActiveJobProgress(50, u"stage"_s, u"Writing"_s);
    QCOMPARE(idleChanged.count(), 0);
    QCOMPARE(idle.jobs().at(0).progressMessage, QString());
}

void SongQueueProgressTest::activePendingCount()
{
    TestQueue queue;
    QCOMPARE(queue.activePendingCount(), 0);
    QSignalSpy count(&queue, &SongGenerationQueue::activePendingCountChanged);
    // Of these five statuses only the queued and the generating one count as active or pending, so
    // the count goes from 0 to 2 with one signal.
    queue.setJobs({jobWith(SongJobStatus::queued()), jobWith(SongJobStatus::generating(0)),
                   jobWith(SongJobStatus::completed()), jobWith(SongJobStatus::failed(u"e"_s)),
                   jobWith(SongJobStatus::cancelled())});
    QCOMPARE(queue.activePendingCount(), 2);
    QCOMPARE(count.count(), 1);
    // The generating job moves from 0 to 0.1 but stays generating, so the count does not move.
    queue.updateActiveJobProgress(10, QString(), QString()); // the list changes, the count does not
    QCOMPARE(count.count(), 1);
}

void SongQueueProgressTest::enqueueAndRemove()
{
    // The plain queue is enough here; this test uses only its public calls.
    SongGenerationQueue queue;
    QAbstractItemModelTester tester(queue.jobModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&queue, &SongGenerationQueue::jobsChanged);
    QSignalSpy count(&queue, &SongGenerationQueue::activePendingCountChanged);
    QSignalSpy inserted(queue.jobModel(), &QAbstractItemModel::rowsInserted);

    const SongGenerationJob first = jobWith(SongJobStatus::queued());
    // enqueue takes a single job or a list.
    QVERIFY(queue.enqueue(first));
    const QList<SongGenerationJob> more{jobWith(SongJobStatus::completed()), jobWith(SongJobStatus::queued()),
                                        jobWith(SongJobStatus::failed(u"e"_s))};
    QVERIFY(queue.enqueue(more));
    QCOMPARE(queue.jobs(), (QList<SongGenerationJob>{first, more[0], more[1], more[2]}));
    QCOMPARE(queue.jobModel()->rowCount(), 4);
    QCOMPARE(inserted.count(), 2); // one insertion per call
    QCOMPARE(changed.count(), 2);
    // The count went 0 to 1 after the first call and 1 to 2 after the list, since more[0] and
    // more[2] are finished.
    QCOMPARE(count.count(), 2);
    QCOMPARE(count.last().at(0).toInt(), 2);

    // A job already queued is refused whole, with a line in the log.
    QStringList log;
    // The sink captures log output only while the refused call runs and is cleared right after it.
    AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes)); });
    // The list's first job is new, but first's id is already in the queue, so neither job is
    // added.
    const bool again = queue.enqueue(QList<SongGenerationJob>{jobWith(SongJobStatus::queued()), first});
    AppLog::setSink({});
    QVERIFY(!again);
    QCOMPARE(queue.jobs().size(), 4);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(log.size(), 1);
    QVERIFY(log.at(0).startsWith(u"[ERROR] List refused"_s));

    // A persistent index on more[1] follows its row as the rows around it go.
    QPersistentModelIndex kept(queue.jobModel()->index(2)); // more[1]
    // more[0] and more[2] are finished and go, so kept moves from row 2 to row 1.
    queue.clearFinished();
    QCOMPARE(queue.jobs(), (QList<SongGenerationJob>{first, more[1]}));
    QCOMPARE(kept.row(), 1);
    QCOMPARE(count.count(), 2); // only finished jobs went

    // An unknown id returns false.
    QVERIFY(!queue.removeJob(QUuid::createUuid()));
    QVERIFY(queue.removeJob(first.id));
    QCOMPARE(queue.jobs(), QList<SongGenerationJob>{more[1]});
    // Removing the queued first job drops the count to 1 and moves kept to row 0.
    QCOMPARE(count.last().at(0).toInt(), 1);
    QCOMPARE(kept.row(), 0);
}

QTEST_GUILESS_MAIN(SongQueueProgressTest)
#include "tst_song_queue_progress.moc"
