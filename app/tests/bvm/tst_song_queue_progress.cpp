// The queue's share of backend progress: the first generating job follows it.

#include "generation/core/SongGenerationQueue.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class TestQueue : public SongGenerationQueue
{
public:
    using SongGenerationQueue::setJobs;
};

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
};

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
    const QList<SongGenerationJob> before{
        jobWith(SongJobStatus::completed(), u"Done"_s), jobWith(SongJobStatus::failed(u"x"_s)),
        jobWith(SongJobStatus::generating(0.1), u"Starting..."_s), jobWith(SongJobStatus::generating(0.3), u"Other"_s)};
    queue.setJobs(before);
    QSignalSpy changed(&queue, &SongGenerationQueue::jobsChanged);

    queue.updateActiveJobProgress(50, u"stage"_s, QString()); // an empty message keeps the text
    QCOMPARE(changed.count(), 1);
    QList<SongGenerationJob> expected = before;
    expected[2].status = SongJobStatus::generating(0.5);
    QCOMPARE(queue.jobs(), expected);

    queue.updateActiveJobProgress(50, u"stage"_s, QString()); // nothing new: no signal
    QCOMPARE(changed.count(), 1);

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
    queue.setJobs({jobWith(SongJobStatus::queued()), jobWith(SongJobStatus::generating(0)),
                   jobWith(SongJobStatus::completed()), jobWith(SongJobStatus::failed(u"e"_s)),
                   jobWith(SongJobStatus::cancelled())});
    QCOMPARE(queue.activePendingCount(), 2);
    QCOMPARE(count.count(), 1);
    queue.updateActiveJobProgress(10, QString(), QString()); // the list changes, the count does not
    QCOMPARE(count.count(), 1);
}

QTEST_GUILESS_MAIN(SongQueueProgressTest)
#include "tst_song_queue_progress.moc"
