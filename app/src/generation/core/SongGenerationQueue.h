#pragma once

#include "bridge/GenerationProgressSink.h"
#include "bridge/models/RecordListModel.h"
#include "bridge/records/StrategyInfo.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

// The state of one queued song request. `generating` carries a progress from 0 to 1,
// `failed` the error's text; equality compares the case and that value.
class SongJobStatus
{
public:
    enum class Case { queued, generating, completed, failed, cancelled };

    SongJobStatus() = default; // queued

    static SongJobStatus queued() { return SongJobStatus(Case::queued); }
    static SongJobStatus generating(double progress);
    static SongJobStatus completed() { return SongJobStatus(Case::completed); }
    static SongJobStatus failed(QString message);
    static SongJobStatus cancelled() { return SongJobStatus(Case::cancelled); }

    Case statusCase() const { return m_case; }
    bool isActive() const { return m_case == Case::queued || m_case == Case::generating; }
    // Progress of a generating job (0 for every other case).
    double progress() const { return m_progress; }
    // Message of a failed job (empty for every other case).
    const QString &message() const { return m_message; }

    friend bool operator==(const SongJobStatus &a, const SongJobStatus &b);
    friend bool operator!=(const SongJobStatus &a, const SongJobStatus &b) { return !(a == b); }

private:
    explicit SongJobStatus(Case c) : m_case(c) { }

    Case m_case = Case::queued;
    double m_progress = 0;
    QString m_message;
};

// One requested song.
struct SongGenerationJob
{
    QUuid id = QUuid::createUuid();
    QString strategy;
    QString strategyLabel;
    QMap<QString, QString> parameters;
    SongJobStatus status;
    std::optional<QString> songId;
    std::optional<QString> songTitle;
    QString progressMessage;
    QDateTime createdAt = QDateTime::currentDateTime();

    friend bool operator==(const SongGenerationJob &, const SongGenerationJob &) = default;
};

using SongJobListModel = RecordListModel<SongGenerationJob>;

class BackendViewModel;
class OwnedWaits;

// The application's song-generation queue. Lives on the GUI thread; the backend view
// model holds it weakly and forwards every progress notification to it. The jobs are kept
// in a keyed list model, so a view shows them with a delegate and a progress tick repaints
// one row.
//
// Processing runs the queued jobs one after another through the view model's "explore"
// request; in continuous mode a random job is added whenever the queue runs dry.
class SongGenerationQueue : public QObject, public GenerationProgressSink
{
    Q_OBJECT
    Q_PROPERTY(QList<SongGenerationJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(int activePendingCount READ activePendingCount NOTIFY activePendingCountChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool continuousMode READ continuousMode WRITE setContinuousMode NOTIFY continuousModeChanged)
    Q_PROPERTY(
        double delayBetweenSongs READ delayBetweenSongs WRITE setDelayBetweenSongs NOTIFY delayBetweenSongsChanged)
    Q_PROPERTY(std::optional<QString> genreFilter READ genreFilter WRITE setGenreFilter NOTIFY genreFilterChanged)

public:
    explicit SongGenerationQueue(QObject *parent = nullptr);
    ~SongGenerationQueue() override;

    const QList<SongGenerationJob> &jobs() const { return m_model->records(); }
    // The jobs as rows keyed by id, for views.
    SongJobListModel *jobModel() const { return m_model; }
    // Jobs that are queued or generating.
    int activePendingCount() const;
    // The first generating job.
    std::optional<SongGenerationJob> activeJob() const;
    QList<SongGenerationJob> pendingJobs() const;
    // Completed, failed and cancelled jobs.
    QList<SongGenerationJob> completedJobs() const;
    // The "genre" values of all jobs, lower-cased, once each, sorted.
    QStringList availableGenres() const;
    // All jobs without a filter; else the jobs of the filter's genre (ignoring case) and every
    // generating job.
    QList<SongGenerationJob> filteredJobs() const;

    bool isProcessing() const { return m_isProcessing; }
    bool continuousMode() const { return m_continuousMode; }
    void setContinuousMode(bool on);
    // Seconds waited before a refill in continuous mode (5 at start).
    double delayBetweenSongs() const { return m_delayBetweenSongs; }
    void setDelayBetweenSongs(double seconds);
    const std::optional<QString> &genreFilter() const { return m_genreFilter; }
    void setGenreFilter(const std::optional<QString> &genre);
    // Up to three strategy names, oldest first, that random picks avoid.
    const QStringList &recentStrategies() const { return m_recentStrategies; }

    // Appends a queued job (fresh id, now) and returns it. Starts nothing.
    SongGenerationJob enqueue(const QString &strategy, const QString &strategyLabel,
                              const QMap<QString, QString> &parameters);
    // Appends up to `count` jobs of random available strategies, avoiding recent ones.
    void enqueueRandomBatch(int count, const QList<StrategyInfo> &strategies);
    // Appends at most one job of a random available strategy not in `exclude`.
    void enqueueRandom(const QList<StrategyInfo> &strategies, const QStringList &exclude,
                       const std::optional<QString> &genre);

    // Starts the processing loop unless one runs. Never fails.
    void startProcessing(BackendViewModel *backend);
    // Ends continuous mode and the loop and marks the running job cancelled. A request in
    // flight runs on; its outcome is dropped, but a song the backend saved all the same is
    // said on the cancelled row (cancelledButSavedText()) and the library list is reloaded.
    void stopProcessing();
    // Marks the first generating job cancelled ("Cancelled").
    void cancelActiveJob();
    // A cancelled job whose request the backend finished anyway: its song is in the library.
    static QString cancelledButSavedText();

    // Adds jobs at the end. Jobs whose id is already queued (or repeated) are refused and
    // logged; false then, and nothing is added.
    bool enqueue(SongGenerationJob job);
    bool enqueue(QList<SongGenerationJob> jobs);
    // Removes the job with this id while it is queued; false when there is none such.
    bool removeJob(const QUuid &id);
    // Removes every job that is neither queued nor generating.
    void clearFinished();

    // Puts backend progress (a percent 0–100 or a fraction 0–1) on the first generating
    // job; a non-empty message replaces its progress text. The stage is not used.
    void updateActiveJobProgress(double progress, const QString &stage, const QString &message) override;

Q_SIGNALS:
    void jobsChanged();
    // One job changed in place (its row); jobsChanged follows.
    void jobChanged(int row);
    void activePendingCountChanged(int count);
    void isProcessingChanged();
    void continuousModeChanged();
    void delayBetweenSongsChanged();
    void genreFilterChanged();
    // Stop was pressed: a loop waiting between songs goes on at once.
    void processingStopped();

protected:
    // Replaces the job list, announcing only real changes. False when refused (repeated ids).
    bool setJobs(QList<SongGenerationJob> jobs);

private:
    // Replaces the job with this id in place; false when it is no longer in the list.
    bool updateJob(const QUuid &id, const std::function<void(SongGenerationJob &job)> &change);
    void setIsProcessing(bool processing);
    QCoro::Task<> runLoop(QPointer<BackendViewModel> backend, quint64 loop);
    // Whether `loop` is still the current loop (not stopped nor replaced).
    bool isCurrentLoop(quint64 loop) const { return m_currentLoop == loop; }

    SongJobListModel *m_model;
    bool m_isProcessing = false;
    bool m_continuousMode = false;
    double m_delayBetweenSongs = 5.0;
    std::optional<QString> m_genreFilter;
    QStringList m_recentStrategies;
    // The running loop's number (0: none); a stopped loop finds its number replaced.
    quint64 m_currentLoop = 0;
    quint64 m_loopCount = 0;
    // The loop's wait between songs, ended by Stop and when the queue goes.
    OwnedWaits *m_waits;
};
