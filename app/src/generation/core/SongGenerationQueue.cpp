#include "SongGenerationQueue.h"

#include <algorithm>

SongJobStatus SongJobStatus::generating(double progress)
{
    SongJobStatus status(Case::generating);
    status.m_progress = progress;
    return status;
}

SongJobStatus SongJobStatus::failed(QString message)
{
    SongJobStatus status(Case::failed);
    status.m_message = std::move(message);
    return status;
}

bool operator==(const SongJobStatus &a, const SongJobStatus &b)
{
    if (a.m_case != b.m_case)
        return false;
    switch (a.m_case) {
    case SongJobStatus::Case::generating:
        return a.m_progress == b.m_progress;
    case SongJobStatus::Case::failed:
        return a.m_message == b.m_message;
    default:
        return true;
    }
}

SongGenerationQueue::SongGenerationQueue(QObject *parent)
    : QObject(parent),
      m_model(new SongJobListModel([](const SongGenerationJob &job) { return job.id.toString(QUuid::WithoutBraces); },
                                   this))
{
    m_model->setDisplayText([](const SongGenerationJob &job) { return job.strategyLabel; });
}

int SongGenerationQueue::activePendingCount() const
{
    const QList<SongGenerationJob> &all = jobs();
    return int(
        std::count_if(all.cbegin(), all.cend(), [](const SongGenerationJob &job) { return job.status.isActive(); }));
}

bool SongGenerationQueue::enqueue(SongGenerationJob job)
{
    return enqueue(QList<SongGenerationJob>{std::move(job)});
}

bool SongGenerationQueue::enqueue(QList<SongGenerationJob> jobs)
{
    if (jobs.isEmpty())
        return true;
    QList<SongGenerationJob> all = this->jobs();
    all.append(std::move(jobs));
    return setJobs(std::move(all));
}

bool SongGenerationQueue::removeJob(const QUuid &id)
{
    QList<SongGenerationJob> all = jobs();
    if (all.removeIf([&id](const SongGenerationJob &job) { return job.id == id; }) == 0)
        return false;
    setJobs(std::move(all));
    return true;
}

void SongGenerationQueue::clearFinished()
{
    QList<SongGenerationJob> all = jobs();
    if (all.removeIf([](const SongGenerationJob &job) { return !job.status.isActive(); }) > 0)
        setJobs(std::move(all));
}

// Changes the one job in place: no copy of the list, one row announced.
void SongGenerationQueue::updateActiveJobProgress(double progress, const QString &stage, const QString &message)
{
    Q_UNUSED(stage);
    const QList<SongGenerationJob> &all = jobs();
    const auto active = std::find_if(all.cbegin(), all.cend(), [](const SongGenerationJob &job) {
        return job.status.statusCase() == SongJobStatus::Case::generating;
    });
    if (active == all.cend())
        return;

    double fraction = progress > 1 ? progress / 100 : progress;
    if (!(fraction > 0)) // also catches NaN
        fraction = 0;
    else if (fraction > 1)
        fraction = 1;

    SongGenerationJob job = *active;
    job.status = SongJobStatus::generating(fraction);
    if (!message.isEmpty())
        job.progressMessage = message;
    if (job == *active)
        return;
    const int row = int(active - all.cbegin());
    m_model->setRecordAt(row, std::move(job));
    Q_EMIT jobChanged(row);
    Q_EMIT jobsChanged();
}

bool SongGenerationQueue::setJobs(QList<SongGenerationJob> jobs)
{
    if (jobs == this->jobs())
        return true;
    const int before = activePendingCount();
    if (!m_model->setRecords(std::move(jobs)))
        return false;
    Q_EMIT jobsChanged();
    const int after = activePendingCount();
    if (after != before)
        Q_EMIT activePendingCountChanged(after);
    return true;
}
