/*
 * Filters the queue's job model into one of two lists and gives each row its displayed and spoken
 * text. The proxy reads the genre filter from the queue when it filters, so the pending list
 * refilters when that filter changes. Rows keep the source order.
 */
#include "SongQueueRowsModel.h"

#include "ui/core/ToolTipText.h"

using namespace Qt::StringLiterals;

SongQueueRowsModel::SongQueueRowsModel(SongGenerationQueue *queue, Kind kind, QObject *parent)
    : QSortFilterProxyModel(parent), m_queue(queue), m_kind(kind)
{
    // Without a queue no source model is set, so the model stays empty.
    if (!queue)
        return;
    setSourceModel(queue->jobModel());
    // Only the pending list depends on the genre filter, so only it needs a refilter when the
    // filter changes.
    if (kind == Kind::pending)
        connect(queue, &SongGenerationQueue::genreFilterChanged, this, [this] { invalidateRowsFilter(); });
}

const SongGenerationJob *SongQueueRowsModel::jobAt(int row) const
{
    // A row outside this proxy's range gives null instead of mapping an invalid index.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return SongJobListModel::recordOf(mapToSource(index(row, 0)));
}

bool SongQueueRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The queue is held weakly, so once it is destroyed every row is rejected.
    if (!m_queue)
        return false;
    const SongGenerationJob *job = SongJobListModel::recordOf(sourceModel()->index(sourceRow, 0, sourceParent));
    if (!job)
        return false;
    const SongJobStatus::Case status = job->status.statusCase();
    if (m_kind == Kind::finished)
        return status == SongJobStatus::Case::completed || status == SongJobStatus::Case::failed
            || status == SongJobStatus::Case::cancelled;
    // The pending list shows only queued jobs, so a generating job leaves it. The queue's
    // filteredJobs, by contrast, keeps generating jobs.
    if (status != SongJobStatus::Case::queued)
        return false;
    const std::optional<QString> &genre = m_queue->genreFilter();
    if (!genre)
        return true;
    // With a filter set, a job without a genre parameter is hidden. The match ignores case, so a
    // filter of "Rock" accepts "rock".
    const auto found = job->parameters.constFind(u"genre"_s);
    return found != job->parameters.cend() && found->compare(*genre, Qt::CaseInsensitive) == 0;
}

QVariant SongQueueRowsModel::data(const QModelIndex &index, int role) const
{
    // Only text roles are answered here, and display and accessible text are the same string.
    if (role != Qt::AccessibleTextRole && role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QSortFilterProxyModel::data(index, role);
    const SongGenerationJob *job = SongJobListModel::recordOf(mapToSource(index));
    if (!job)
        return {};
    if (role == Qt::ToolTipRole) {
        // Only failed rows of the finished list get a tool tip, which carries the error text.
        // Every other row gets an empty value and shows none.
        if (m_kind == Kind::finished && job->status.statusCase() == SongJobStatus::Case::failed)
            return plainToolTip(job->status.message());
        return {};
    }
    return m_kind == Kind::pending ? pendingAccessibleText(*job) : finishedAccessibleText(*job);
}

QString SongQueueRowsModel::pendingAccessibleText(const SongGenerationJob &job)
{
    QString text = u"Pending: "_s + job.strategyLabel;
    const auto genre = job.parameters.constFind(u"genre"_s);
    if (genre != job.parameters.cend())
        text += u", genre: "_s + *genre;
    return text;
}

QString SongQueueRowsModel::finishedAccessibleText(const SongGenerationJob &job)
{
    switch (job.status.statusCase()) {
    case SongJobStatus::Case::failed:
        return u"Failed: "_s + job.strategyLabel + u", "_s + job.status.message();
    case SongJobStatus::Case::completed:
        return u"Completed: "_s + job.songTitle.value_or(job.strategyLabel);
    case SongJobStatus::Case::cancelled:
        // A song id on a cancelled job means the backend saved the song anyway. The title may be
        // absent, which leaves the quotes empty.
        if (job.songId)
            return u"Cancelled: "_s + job.strategyLabel + u", the song \u201C"_s + job.songTitle.value_or(QString())
                + u"\u201D was already saved to your library"_s;
        return u"Cancelled: "_s + job.strategyLabel;
    // Queued and generating jobs land here and read as their label alone.
    default:
        return job.strategyLabel;
    }
}

QString SongQueueRowsModel::titleCased(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    // Only whitespace starts a word, so "lo-fi HIP  hop" becomes "Lo-fi Hip  Hop", double space
    // kept.
    for (QChar &c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

QString SongQueueRowsModel::plainToolTip(const QString &text)
{
    return ToolTipText::plain(text);
}
