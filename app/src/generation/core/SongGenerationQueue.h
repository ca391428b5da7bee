#pragma once

#include "bridge/GenerationProgressSink.h"
#include "bridge/models/RecordListModel.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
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

// The application's song-generation queue. Lives on the GUI thread; the backend view
// model holds it weakly and forwards every progress notification to it. The jobs are kept
// in a keyed list model, so a view shows them with a delegate and a progress tick repaints
// one row.
class SongGenerationQueue : public QObject, public GenerationProgressSink
{
    Q_OBJECT
    Q_PROPERTY(QList<SongGenerationJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(int activePendingCount READ activePendingCount NOTIFY activePendingCountChanged)

public:
    explicit SongGenerationQueue(QObject *parent = nullptr);

    const QList<SongGenerationJob> &jobs() const { return m_model->records(); }
    // The jobs as rows keyed by id, for views.
    SongJobListModel *jobModel() const { return m_model; }
    // Jobs that are queued or generating.
    int activePendingCount() const;

    // Adds jobs at the end. Jobs whose id is already queued (or repeated) are refused and
    // logged; false then, and nothing is added.
    bool enqueue(SongGenerationJob job);
    bool enqueue(QList<SongGenerationJob> jobs);
    // Removes the job with this id; false when there is none.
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

protected:
    // Replaces the job list, announcing only real changes. False when refused (repeated ids).
    bool setJobs(QList<SongGenerationJob> jobs);

private:
    SongJobListModel *m_model;
};
