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

SongGenerationQueue::SongGenerationQueue(QObject *parent) : QObject(parent)
{ }

int SongGenerationQueue::activePendingCount() const
{
    return int(std::count_if(m_jobs.cbegin(), m_jobs.cend(),
                             [](const SongGenerationJob &job) { return job.status.isActive(); }));
}

void SongGenerationQueue::updateActiveJobProgress(double progress, const QString &stage, const QString &message)
{
    Q_UNUSED(stage);
    const auto active = std::find_if(m_jobs.cbegin(), m_jobs.cend(), [](const SongGenerationJob &job) {
        return job.status.statusCase() == SongJobStatus::Case::generating;
    });
    if (active == m_jobs.cend())
        return;

    double fraction = progress > 1 ? progress / 100 : progress;
    if (!(fraction > 0)) // also catches NaN
        fraction = 0;
    else if (fraction > 1)
        fraction = 1;

    QList<SongGenerationJob> jobs = m_jobs;
    SongGenerationJob &job = jobs[active - m_jobs.cbegin()];
    job.status = SongJobStatus::generating(fraction);
    if (!message.isEmpty())
        job.progressMessage = message;
    setJobs(std::move(jobs));
}

void SongGenerationQueue::setJobs(QList<SongGenerationJob> jobs)
{
    if (jobs == m_jobs)
        return;
    const int before = activePendingCount();
    m_jobs = std::move(jobs);
    Q_EMIT jobsChanged();
    const int after = activePendingCount();
    if (after != before)
        Q_EMIT activePendingCountChanged(after);
}
