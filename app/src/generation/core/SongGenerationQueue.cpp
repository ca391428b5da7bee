/*
 * Keeps the song generation jobs in a list model and runs them one at a time against the backend.
 * Every list change goes through setJobs or updateJob. These emit jobsChanged, jobChanged for a
 * single row, and activePendingCountChanged when the number of active jobs moves. startProcessing
 * starts runLoop with a fresh loop token. The loop takes the first queued job, marks it
 * generating, awaits the explore call and records completion or failure; in continuous mode it
 * waits, enqueues a random strategy and restarts itself. stopProcessing and the destructor clear
 * the token and end pending waits.
 */
#include "SongGenerationQueue.h"

#include "ExploreRequest.h"
#include "StrategyPicker.h"
#include "bridge/AppError.h"
#include "bridge/BackendViewModel.h"
#include "bridge/OwnedWaits.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/VectorContact.h"

#include <QCoro/QCoroSignal>
#include <algorithm>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

SongJobStatus SongJobStatus::generating(double progress)
{
    // Only generating carries a progress value and only failed carries a message; equality
    // compares that payload just for those two cases.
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
                                   this)),
      m_waits(new OwnedWaits(this))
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
    // An empty list changes nothing and reports success without emitting.
    if (jobs.isEmpty())
        return true;
    QList<SongGenerationJob> all = this->jobs();
    all.append(std::move(jobs));
    return setJobs(std::move(all));
}

bool SongGenerationQueue::removeJob(const QUuid &id)
{
    QList<SongGenerationJob> all = jobs();
    // Only a queued job can be removed. The result is false when no queued job has that id, so a
    // generating or finished job stays.
    if (all.removeIf([&id](const SongGenerationJob &job) {
            return job.id == id && job.status.statusCase() == SongJobStatus::Case::queued;
        })
        == 0)
        return false;
    setJobs(std::move(all));
    return true;
}

void SongGenerationQueue::clearFinished()
{
    QList<SongGenerationJob> all = jobs();
    // Keeps only active jobs; setJobs runs only when at least one row was removed.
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

    // Values above 1 are read as percentages, then clamped to 0..1. So 45 gives 0.45, 150 gives 1,
    // -2 gives 0, and 0.45 stays.
    double fraction = progress > 1 ? progress / 100 : progress;
    if (!(fraction > 0)) // also catches NaN
        fraction = 0;
    else if (fraction > 1)
        fraction = 1;

    SongGenerationJob job = *active;
    job.status = SongJobStatus::generating(fraction);
    if (!message.isEmpty())
        job.progressMessage = message;
    // An identical record, with the same fraction and message, emits nothing.
    if (job == *active)
        return;
    const int row = int(active - all.cbegin());
    m_model->setRecordAt(row, std::move(job));
    Q_EMIT jobChanged(row);
    Q_EMIT jobsChanged();
}

bool SongGenerationQueue::setJobs(QList<SongGenerationJob> jobs)
{
    // An unchanged list reports success with no signals; false comes only when the model refuses
    // the records.
    if (jobs == this->jobs())
        return true;
    // The active count is taken before and after, so its signal fires only on a real change.
    const int before = activePendingCount();
    if (!m_model->setRecords(std::move(jobs)))
        return false;
    Q_EMIT jobsChanged();
    const int after = activePendingCount();
    if (after != before)
        Q_EMIT activePendingCountChanged(after);
    return true;
}

namespace {

bool isFinished(const SongGenerationJob &job)
{
    return !job.status.isActive();
}

bool isGenerating(const SongGenerationJob &job)
{
    return job.status.statusCase() == SongJobStatus::Case::generating;
}

} // namespace

std::optional<SongGenerationJob> SongGenerationQueue::activeJob() const
{
    const QList<SongGenerationJob> &all = jobs();
    const auto found = std::find_if(all.cbegin(), all.cend(), isGenerating);
    return found == all.cend() ? std::nullopt : std::optional<SongGenerationJob>(*found);
}

QList<SongGenerationJob> SongGenerationQueue::pendingJobs() const
{
    QList<SongGenerationJob> found;
    for (const SongGenerationJob &job : jobs())
        if (job.status.statusCase() == SongJobStatus::Case::queued)
            found.append(job);
    return found;
}

QList<SongGenerationJob> SongGenerationQueue::completedJobs() const
{
    QList<SongGenerationJob> found;
    for (const SongGenerationJob &job : jobs())
        if (isFinished(job))
            found.append(job);
    return found;
}

QStringList SongGenerationQueue::availableGenres() const
{
    QStringList genres;
    for (const SongGenerationJob &job : jobs()) {
        const auto genre = job.parameters.constFind(u"genre"_s);
        // Genres are compared lower-cased, so "Rock" and "rock" give one entry; the list is
        // sorted.
        if (genre != job.parameters.cend() && !genres.contains(genre->toLower()))
            genres.append(genre->toLower());
    }
    std::sort(genres.begin(), genres.end());
    return genres;
}

QList<SongGenerationJob> SongGenerationQueue::filteredJobs() const
{
    if (!m_genreFilter || m_genreFilter->isEmpty())
        return jobs();
    const QString filter = m_genreFilter->toLower();
    QList<SongGenerationJob> found;
    for (const SongGenerationJob &job : jobs()) {
        const auto genre = job.parameters.constFind(u"genre"_s);
        // The generating job is always kept, so the running row stays visible. Other jobs must
        // match the filter, ignoring case, and a job without a genre never matches.
        if (isGenerating(job) || (genre != job.parameters.cend() && genre->toLower() == filter))
            found.append(job);
    }
    return found;
}

void SongGenerationQueue::setContinuousMode(bool on)
{
    if (m_continuousMode == on)
        return;
    m_continuousMode = on;
    Q_EMIT continuousModeChanged();
}

void SongGenerationQueue::setDelayBetweenSongs(double seconds)
{
    if (m_delayBetweenSongs == seconds)
        return;
    m_delayBetweenSongs = seconds;
    Q_EMIT delayBetweenSongsChanged();
}

void SongGenerationQueue::setGenreFilter(const std::optional<QString> &genre)
{
    if (m_genreFilter == genre)
        return;
    m_genreFilter = genre;
    Q_EMIT genreFilterChanged();
}

void SongGenerationQueue::setIsProcessing(bool processing)
{
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    Q_EMIT isProcessingChanged();
}

SongGenerationJob SongGenerationQueue::enqueue(const QString &strategy, const QString &strategyLabel,
                                               const QMap<QString, QString> &parameters)
{
    SongGenerationJob job;
    job.strategy = strategy;
    job.strategyLabel = strategyLabel;
    job.parameters = parameters;
    // The returned job is the same value that was appended, so its id identifies the new row.
    enqueue(job);
    return job;
}

void SongGenerationQueue::enqueueRandomBatch(int count, const QList<StrategyInfo> &strategies)
{
    QList<SongGenerationJob> batch;
    for (int i = 0; i < count; ++i) {
        // Each pick is added to m_recentStrategies before the next, so later picks in the batch
        // see the earlier ones. A failed pick is skipped, so the batch can hold fewer than count
        // jobs. The whole batch is appended with one setJobs.
        const std::optional<StrategyInfo> picked = StrategyPicker::pick(strategies, m_recentStrategies);
        if (!picked)
            continue;
        SongGenerationJob job;
        job.strategy = picked->name;
        job.strategyLabel = picked->label;
        batch.append(job);
        StrategyPicker::remember(m_recentStrategies, picked->name);
    }
    enqueue(std::move(batch));
}

void SongGenerationQueue::enqueueRandom(const QList<StrategyInfo> &strategies, const QStringList &exclude,
                                        const std::optional<QString> &genre)
{
    // Nothing is enqueued when no strategy can be picked; a given genre is the job's only
    // parameter.
    const std::optional<StrategyInfo> picked = StrategyPicker::pick(strategies, exclude);
    if (!picked)
        return;
    QMap<QString, QString> parameters;
    if (genre)
        parameters.insert(u"genre"_s, *genre);
    enqueue(picked->name, picked->label, parameters);
}

bool SongGenerationQueue::updateJob(const QUuid &id, const std::function<void(SongGenerationJob &job)> &change)
{
    const QList<SongGenerationJob> &all = jobs();
    const auto found =
        std::find_if(all.cbegin(), all.cend(), [&id](const SongGenerationJob &job) { return job.id == id; });
    if (found == all.cend())
        return false;
    // The change runs on a copy. An unchanged copy returns true with no signals; false comes only
    // from an unknown id.
    SongGenerationJob job = *found;
    change(job);
    if (job == *found)
        return true;
    const int before = activePendingCount();
    const int row = int(found - all.cbegin());
    m_model->setRecordAt(row, std::move(job));
    Q_EMIT jobChanged(row);
    Q_EMIT jobsChanged();
    const int after = activePendingCount();
    if (after != before)
        Q_EMIT activePendingCountChanged(after);
    return true;
}

SongGenerationQueue::~SongGenerationQueue()
{
    // A loop waiting between songs ends now instead of staying suspended for good.
    m_currentLoop = 0;
    // Runs after the token is cleared, so a loop resumed from its sleep fails its isCurrentLoop
    // check and ends.
    m_waits->endAll();
}

void SongGenerationQueue::startProcessing(BackendViewModel *backend)
{
    // A second call while processing does nothing. Each start takes a new token from the counter,
    // so a loop from an earlier start can tell it is stale.
    if (m_isProcessing)
        return;
    setIsProcessing(true);
    m_currentLoop = ++m_loopCount;
    runLoop(QPointer<BackendViewModel>(backend), m_currentLoop);
}

void SongGenerationQueue::stopProcessing()
{
    // Continuous mode goes off and the token is cleared before the waits end, so a loop woken from
    // its sleep ends instead of enqueueing. The active job is marked cancelled, so a result that
    // arrives later is recorded only as saved.
    setContinuousMode(false);
    m_currentLoop = 0;
    Q_EMIT processingStopped();
    m_waits->endAll();
    cancelActiveJob();
    setIsProcessing(false);
}

QString SongGenerationQueue::cancelledButSavedText()
{
    return u"Cancelled \u2014 the song was already saved to your library"_s;
}

void SongGenerationQueue::cancelActiveJob()
{
    if (const std::optional<SongGenerationJob> active = activeJob()) {
        updateJob(active->id, [](SongGenerationJob &job) {
            job.status = SongJobStatus::cancelled();
            job.progressMessage = u"Cancelled"_s;
        });
    }
}

QCoro::Task<> SongGenerationQueue::runLoop(QPointer<BackendViewModel> backend, quint64 loop)
{
    QPointer<SongGenerationQueue> self(this);
    // Only the current loop may end processing; a stopped one leaves a newer loop's flag alone.
    const auto end = [&self, loop] {
        if (self && self->isCurrentLoop(loop)) {
            self->m_currentLoop = 0;
            self->setIsProcessing(false);
        }
    };

    try {
        while (self && self->isCurrentLoop(loop)) {
            const QList<SongGenerationJob> &all = self->jobs();
            const auto next = std::find_if(all.cbegin(), all.cend(), [](const SongGenerationJob &job) {
                return job.status.statusCase() == SongJobStatus::Case::queued;
            });
            if (next == all.cend()) {
                if (!self->m_continuousMode) {
                    end();
                    co_return;
                }
                const double delay = self->m_delayBetweenSongs;
                // Converts seconds to milliseconds, capped at one day; 2.5 gives 2500 ms. NaN,
                // infinite, zero or negative delays mean no wait.
                const auto wait = std::chrono::milliseconds(
                    std::isfinite(delay) && delay > 0 ? qint64(std::min(delay, 86400.0) * 1000) : 0);
                co_await self->m_waits->sleep(wait);
                if (!self || !self->isCurrentLoop(loop) || !self->m_continuousMode) {
                    end();
                    co_return;
                }
                const QList<StrategyInfo> strategies = backend ? backend->availableStrategies() : QList<StrategyInfo>();
                const std::optional<QString> genre =
                    self->m_genreFilter && !self->m_genreFilter->isEmpty() ? self->m_genreFilter : std::nullopt;
                // Recent strategies are excluded from the pick, and only a non-empty genre filter
                // becomes the job's genre.
                self->enqueueRandom(strategies, self->m_recentStrategies, genre);
                // end clears the token and isProcessing first, so the following startProcessing
                // does not return early and starts a new loop with a new token.
                end();
                self->startProcessing(backend);
                co_return;
            }

            // Copied before updateJob changes the list that next points into.
            const SongGenerationJob job = *next;
            self->updateJob(job.id, [](SongGenerationJob &j) {
                j.status = SongJobStatus::generating(0);
                j.progressMessage = u"Starting..."_s;
            });
            self->updateJob(job.id, [&job](SongGenerationJob &j) {
                j.progressMessage = u"Generating with "_s + job.strategyLabel + u"..."_s;
            });
            // Without a backend the job fails and the loop moves on, so each remaining queued job
            // fails the same way.
            if (!backend) {
                self->updateJob(job.id, [](SongGenerationJob &j) {
                    j.status = SongJobStatus::failed(u"Python backend is not running."_s);
                    j.progressMessage = u"Error: Python backend is not running."_s;
                });
                continue;
            }

            const JSONValue params = ExploreRequest::jobParams(job.strategy, job.parameters);
            std::optional<Song> song;
            QString failure;
            try {
                auto call = backend->explore(params);
                // Exceptions of other types leave through the outer catch and end the loop.
                song = co_await call;
            } catch (const AppError &error) {
                failure = error.localizedDescription();
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            if (!self || !self->isCurrentLoop(loop)) {
                // Stopped meanwhile: the outcome is dropped. A song the backend saved all the
                // same is said on the cancelled row and shown in the library.
                if (self && song) {
                    // The song is written only onto a row that is already cancelled; a row in any
                    // other state is left as it is.
                    self->updateJob(job.id, [&song](SongGenerationJob &j) {
                        if (j.status.statusCase() != SongJobStatus::Case::cancelled)
                            return;
                        j.songId = song->id;
                        j.songTitle = song->title.value_or(u"Untitled"_s);
                        j.progressMessage = cancelledButSavedText();
                    });
                    if (backend) {
                        auto reload = backend->listSongs();
                        co_await reload;
                    }
                }
                co_return;
            }

            if (song) {
                const QString title = song->title.value_or(u"Untitled"_s);
                self->updateJob(job.id, [&song, &title](SongGenerationJob &j) {
                    j.status = SongJobStatus::completed();
                    j.songId = song->id;
                    j.songTitle = title;
                    // The row's message is the title, or "Complete" when the song has none, while
                    // songTitle falls back to "Untitled".
                    j.progressMessage = song->title.value_or(u"Complete"_s);
                });
                // Only successful strategies are remembered, so continuous mode excludes them from
                // its next random pick.
                StrategyPicker::remember(self->m_recentStrategies, job.strategy);
                if (backend) {
                    auto reload = backend->listSongs();
                    co_await reload;
                }
            } else {
                self->updateJob(job.id, [&failure](SongGenerationJob &j) {
                    j.status = SongJobStatus::failed(failure);
                    j.progressMessage = u"Error: "_s + failure;
                });
            }
        }
    } catch (...) {
        // nothing escapes the loop
    }
    // Reached after a caught exception or once the loop is no longer current; in the latter case
    // end does nothing.
    end();
}
