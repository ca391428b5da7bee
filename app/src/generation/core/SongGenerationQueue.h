#pragma once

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

// The application's song-generation queue. Lives on the GUI thread; the backend view
// model holds it weakly and forwards every progress notification to it.
class SongGenerationQueue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<SongGenerationJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(int activePendingCount READ activePendingCount NOTIFY activePendingCountChanged)

public:
    explicit SongGenerationQueue(QObject *parent = nullptr);

    const QList<SongGenerationJob> &jobs() const { return m_jobs; }
    // Jobs that are queued or generating.
    int activePendingCount() const;

    // Puts backend progress (a percent 0–100 or a fraction 0–1) on the first generating
    // job; a non-empty message replaces its progress text. The stage is not used.
    void updateActiveJobProgress(double progress, const QString &stage, const QString &message);

Q_SIGNALS:
    void jobsChanged();
    void activePendingCountChanged(int count);

protected:
    // Replaces the job list, announcing only real changes.
    void setJobs(QList<SongGenerationJob> jobs);

private:
    QList<SongGenerationJob> m_jobs;
};
