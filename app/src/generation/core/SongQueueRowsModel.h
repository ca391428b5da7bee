#pragma once

#include "generation/core/SongGenerationQueue.h"

#include <QPointer>
#include <QSortFilterProxyModel>

// One list of the queue screen over the queue's job model: the queued jobs of the genre
// filter (pending) or the completed, failed and cancelled jobs (finished). Rows keep the
// queue's order; each row's accessibility text and, for a failed job, its tool tip come
// from here.
class SongQueueRowsModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum class Kind { pending, finished };

    SongQueueRowsModel(SongGenerationQueue *queue, Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The job of a row of this model, or null.
    const SongGenerationJob *jobAt(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;

    // "Pending: label[, genre: genre]".
    static QString pendingAccessibleText(const SongGenerationJob &job);
    // "Completed: title", "Failed: label, message", "Cancelled: label" or the label.
    static QString finishedAccessibleText(const SongGenerationJob &job);
    // Each word's first letter upper case, the rest lower case.
    static QString titleCased(const QString &text);
    // Plain text made safe for a tool tip (shown as written, never as markup).
    static QString plainToolTip(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<SongGenerationQueue> m_queue;
    Kind m_kind;
};
