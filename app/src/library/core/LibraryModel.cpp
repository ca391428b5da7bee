/*
 * Holds the library screen's state: the filtered rows, the selected song and its loading, the
 * search, the tag bar, row actions, imports, export and dropped files. The backend's
 * librarySongs() list flows through refilter() into m_shown, and the RecordListModel rows point
 * into it. Each backend call is a QCoro task guarded by QPointer copies checked after every
 * co_await. Generation counters make answers that arrive after a newer request get dropped.
 * Imports, export and drop batches share one counter through beginImport()/endImport(). Messages
 * go through showMessage(), whose timers use a serial number.
 */
#include "LibraryModel.h"

#include "ImportFileTooLarge.h"

#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/RPCClientError.h"
#include "ui/core/ErrorText.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Compared against the lowercased suffix in dropKind().
const QStringList audioExtensions{u"mp3"_s, u"wav"_s, u"aiff"_s, u"flac"_s, u"m4a"_s, u"aac"_s};
const QStringList textExtensions{u"txt"_s, u"md"_s, u"json"_s};

// The backend load key whose state changes this model forwards as listStateChanged().
const QString listMethod = u"list_songs"_s;

QString failureText()
{
    // Reads std::current_exception(), so it is called only inside a catch handler.
    return ErrorText::describe(std::current_exception());
}

} // namespace

LibraryModel::LibraryModel(BackendViewModel *backend, QObject *parent)
    : QObject(parent),
      m_backend(backend),
      m_songs(new RecordListModel<LibraryRow>([](const LibraryRow &row) { return row.song().id; }, this))
{
    m_songs->setDisplayText([](const LibraryRow &row) -> QString { return row.song().title; });
    if (backend) {
        connect(backend, &BackendViewModel::librarySongsChanged, this, &LibraryModel::librarySongsChanged);
        // Load-state changes for other backend methods are ignored.
        connect(backend, &BackendViewModel::loadStateChanged, this, [this](const QString &method) {
            if (method == listMethod)
                Q_EMIT listStateChanged();
        });
    }
    // Builds the first rows; with no backend the list is empty.
    refilter();
}

BackendViewModel *LibraryModel::backend() const
{
    return m_backend;
}

// --- state ---------------------------------------------------------------------------------

bool LibraryModel::hasListed() const
{
    // Counts as listed once the list load has finished, or when the backend already holds songs,
    // for example search results.
    return m_backend && (m_backend->hasLoaded(listMethod) || !m_backend->librarySongs().isEmpty());
}

std::optional<QString> LibraryModel::listFailure() const
{
    return m_backend ? m_backend->loadFailure(listMethod) : std::nullopt;
}

void LibraryModel::setSearchFailure(const std::optional<QString> &failure)
{
    // Unchanged values emit nothing; every setter below follows this pattern.
    if (failure == m_searchFailure)
        return;
    m_searchFailure = failure;
    Q_EMIT searchFailureChanged();
}

void LibraryModel::setSongLoadFailure(const std::optional<QString> &failure, bool notFound)
{
    if (failure == m_songLoadFailure && notFound == m_songLoadNotFound)
        return;
    m_songLoadFailure = failure;
    m_songLoadNotFound = notFound;
    Q_EMIT songLoadFailureChanged();
}

void LibraryModel::retrySongLoad()
{
    if (!m_selectedSongId)
        return;
    setSongLoadFailure(std::nullopt);
    // The new generation makes any earlier load for this id drop its answer.
    loadSong(*m_selectedSongId, ++m_songLoadGeneration);
}

void LibraryModel::setSelectedSongId(const std::optional<QString> &id)
{
    if (id == m_selectedSongId)
        return;
    m_selectedSongId = id;
    const quint64 generation = ++m_songLoadGeneration; // an older load's answer is dropped
    setSongLoadFailure(std::nullopt);
    Q_EMIT selectedSongIdChanged();
    // Clearing the id also clears the shown song, and no fetch starts.
    if (!id) {
        setSelectedSong(std::nullopt);
        return;
    }
    loadSong(*id, generation);
}

void LibraryModel::setSelectedSong(const std::optional<Song> &song)
{
    if (song == m_selectedSong)
        return;
    m_selectedSong = song;
    Q_EMIT selectedSongChanged();
}

void LibraryModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void LibraryModel::setContentTypeFilter(const QString &type)
{
    if (type == m_filter.contentType)
        return;
    m_filter.contentType = type;
    Q_EMIT filterChanged();
    refilter();
}

void LibraryModel::setSelectedTag(const std::optional<QString> &tag)
{
    if (tag == m_filter.tag)
        return;
    m_filter.tag = tag;
    Q_EMIT filterChanged();
    refilter();
}

void LibraryModel::toggleTag(const QString &tag)
{
    // A tap on a canonically equal spelling of the active tag clears the filter instead of
    // replacing it.
    const bool same = m_filter.tag && LibraryFilter::sameTag(*m_filter.tag, tag);
    setSelectedTag(same ? std::nullopt : std::optional<QString>(tag));
}

void LibraryModel::setSortFavoritesFirst(bool on)
{
    if (on == m_filter.favoritesFirst)
        return;
    m_filter.favoritesFirst = on;
    Q_EMIT filterChanged();
    refilter();
}

QCoro::Task<> LibraryModel::refreshTags()
{
    QPointer<LibraryModel> self(this);
    if (!m_backend)
        co_return;
    QList<SongSummary> songs = m_backend->librarySongs();
    // The tags are recomputed for any list not shared with the one they were last gathered from.
    // An empty list is recomputed whatever the sharing test says.
    if (!songs.isSharedWith(m_tagsSource) || songs.isEmpty()) {
        release(std::exchange(m_tagsSource, songs));
        // Small lists are handled at once, and the emptied future makes a later call for the same
        // list stop at the isValid() check.
        if (songs.size() < concurrentTagsSize) {
            m_tagsWork = QFuture<QStringList>();
            setAllTags(LibraryFilter::computeAllTags(songs));
            co_return;
        }
        // A large library's tags are gathered on a worker thread.
        m_tagsWork = QtConcurrent::run(&LibraryFilter::computeAllTags, songs);
    }
    if (!m_tagsWork.isValid())
        co_return; // worked out from this very list already
    // A local copy, so a newer call that replaces m_tagsWork does not change what this call waits
    // for.
    QFuture<QStringList> work = m_tagsWork;
    const QStringList tags = co_await work;
    if (!self)
        co_return;
    // Applied only when no newer list has been taken up since; otherwise the newer call sets the
    // tags.
    if (songs.isSharedWith(self->m_tagsSource))
        self->setAllTags(tags);
    self->release(std::move(songs));
}

void LibraryModel::setAllTags(const QStringList &tags)
{
    if (tags == m_allTags)
        return;
    m_allTags = tags;
    Q_EMIT allTagsChanged();
}

void LibraryModel::setImportMessage(const std::optional<QString> &message)
{
    if (message == m_importMessage)
        return;
    m_importMessage = message;
    Q_EMIT importMessageChanged();
}

// A row action that succeeds takes away the failure an earlier try of it left showing.
void LibraryModel::clearActionFailure()
{
    // Only the message that is still that failure's text is cleared; a newer message stays.
    if (m_actionFailure && m_importMessage == m_actionFailure)
        setImportMessage(std::nullopt);
    m_actionFailure.reset();
}

void LibraryModel::setPendingDeleteId(const std::optional<QString> &id)
{
    if (id == m_pendingDeleteId)
        return;
    m_pendingDeleteId = id;
    Q_EMIT pendingDeleteIdChanged();
}

void LibraryModel::refilter()
{
    // The rows point into the list held here, which is never changed, only replaced.
    QList<SongSummary> previous = m_shown;
    // The backend's list is copied in, so later backend changes do not move the memory the rows
    // point at.
    m_shown = m_backend ? m_backend->librarySongs() : QList<SongSummary>();
    const QList<qsizetype> positions = m_filter.passing(m_shown);
    QList<LibraryRow> rows;
    rows.reserve(positions.size());
    for (const qsizetype i : positions)
        rows.append(LibraryRow{&m_shown.at(i)});
    // If the records are refused, m_shown goes back to the list the existing rows point into, and
    // the new copy is released instead.
    if (!m_songs->setRecords(std::move(rows)))
        std::swap(m_shown, previous); // refused: the rows still point into the list before
    release(std::move(previous));
    Q_EMIT filteredSongsChanged();
}

void LibraryModel::release(QList<SongSummary> list)
{
    // Thousands of records, a dozen allocations each, are let go on a worker thread, after the
    // change that replaced them has run its course (whoever lets go last frees them).
    if (list.size() < 1000 || list.isSharedWith(m_shown) || list.isSharedWith(m_tagsSource))
        return;
    // The zero-delay timer waits until the current event has finished before the list is handed to
    // a worker. On the worker, the list is assigned empty, which drops its reference there; the
    // memory is freed on that thread if no other copy remains.
    QTimer::singleShot(0, this, [replaced = std::move(list)]() mutable {
        QThreadPool::globalInstance()->start([last = std::move(replaced)]() mutable { last = QList<SongSummary>(); });
    });
}

QList<SongSummary> LibraryModel::filteredSongs() const
{
    QList<SongSummary> songs;
    // Copies each shown summary out of the rows, so callers get values that outlive a later
    // refilter().
    songs.reserve(m_songs->rowCount());
    for (const LibraryRow &row : m_songs->records())
        songs.append(row.song());
    return songs;
}

const SongSummary *LibraryModel::songOf(const QModelIndex &index)
{
    const LibraryRow *row = RecordListModel<LibraryRow>::recordOf(index);
    return row ? &row->song() : nullptr;
}

const SongSummary *LibraryModel::findSong(const QString &id) const
{
    const LibraryRow *row = m_songs->find(id);
    return row ? &row->song() : nullptr;
}

void LibraryModel::librarySongsChanged()
{
    // A reload made anywhere replaces a search's results: the list is the library again.
    if (m_shownSearch && m_backend && !m_backend->librarySongs().isSharedWith(m_searchResults)) {
        // A backend list that is not the stored search results means a reload replaced them, so
        // the search is forgotten.
        m_shownSearch.reset();
        m_searchResults = QList<SongSummary>();
    }
    // Refiltered for every backend change, whatever its source.
    refilter();
    // The tag bar follows the songs' tags: an edit changes them without changing the count.
    refreshTags();
}

// --- list, search and keys -------------------------------------------------------------------

void LibraryModel::load()
{
    // Starts the task and does not wait for it.
    loadNow();
}

QCoro::Task<> LibraryModel::loadNow()
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    if (!backend)
        co_return;
    // Applies only when the field still shows the query whose results are on screen; otherwise the
    // whole list is reloaded.
    if (m_shownSearch && *m_shownSearch == m_searchText) {
        // The shown results are those of the field's text: they are asked for again, so the
        // list never turns into the whole library under a search the field still shows.
        auto search = performSearch();
        co_await search;
        co_return;
    }
    ++m_searchGeneration; // a search still under way is older than this reload
    setSearchFailure(std::nullopt);
    // Overlapping loads share one busy mark: isLoadingChanged fires on the 0→1 and 1→0 transitions
    // only, so two overlapping loads emit it twice, not four times.
    if (++m_loads == 1)
        Q_EMIT isLoadingChanged();
    auto reload = backend->listSongs();
    co_await reload;
    if (!self)
        co_return;
    // The tags are awaited before the counter drops, so the busy mark covers gathering them.
    auto tags = self->refreshTags();
    co_await tags;
    if (!self)
        co_return;
    if (--self->m_loads == 0)
        Q_EMIT self->isLoadingChanged();
}

void LibraryModel::reloadList()
{
    // Like loadNow() without the busy count or the wait, and never re-runs a shown search.
    ++m_searchGeneration;
    setSearchFailure(std::nullopt);
    if (m_backend)
        m_backend->listSongs();
}

void LibraryModel::submitSearch()
{
    performSearch();
}

QCoro::Task<> LibraryModel::performSearch()
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    // The query is taken before any co_await, so later typing does not change which search this
    // is.
    const quint64 generation = ++m_searchGeneration;
    const QString query = m_searchText;
    if (!backend)
        co_return;
    // Only the most recent search may clear the searching mark at the end.
    m_busyGeneration = generation;
    setSearching(true);
    setSearchFailure(std::nullopt);
    // An empty query lists the whole library. The new backend list is not shared with
    // m_searchResults, so librarySongsChanged() then forgets the search.
    if (query.isEmpty()) {
        auto reload = backend->listSongs();
        co_await reload;
    } else {
        try {
            auto search = backend->searchSongs(query);
            const QList<SongSummary> results = co_await search;
            // A newer search or reload has bumped the generation, and these results are then
            // dropped.
            if (self && backend && generation == self->m_searchGeneration) {
                // Stored before the backend gets them, so a librarySongsChanged() raised during
                // setLibrarySongs() treats them as this search's results.
                self->m_searchResults = results;
                self->m_shownSearch = query;
                backend->setLibrarySongs(results);
                // Equal to the list before: nothing changed there, and the results are what shows.
                self->m_searchResults = backend->librarySongs();
                self->refilter();
            }
        } catch (...) {
            // Said by the search field; the list shows no songs as results of a search that did
            // not run.
            const QString reason = failureText();
            // A failure is shown only for the search still current.
            if (self && generation == self->m_searchGeneration)
                self->setSearchFailure(u"Could not search your songs: "_s + reason);
        }
    }
    // A newer search has taken the mark and clears it itself.
    if (self && self->m_busyGeneration == generation)
        self->setSearching(false);
}

void LibraryModel::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged();
}

void LibraryModel::clearSearch()
{
    // With empty text, performSearch() takes the reload branch.
    setSearchText(QString());
    // The whole list comes back through the same wait as a search, busy mark and all.
    performSearch();
}

bool LibraryModel::escapePressed()
{
    // Returns false when there is nothing to clear, so the key can be handled elsewhere.
    if (m_searchText.isEmpty())
        return false;
    clearSearch();
    return true;
}

std::optional<QString> LibraryModel::deleteKeyTarget() const
{
    // The selected song must be among the shown rows; a selection filtered out gives no target.
    if (!m_selectedSongId || !findSong(*m_selectedSongId))
        return std::nullopt;
    return m_selectedSongId;
}

QCoro::Task<> LibraryModel::loadSong(QString id, quint64 generation)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    if (!backend)
        co_return;
    try {
        auto fetch = backend->getSong(id);
        const Song song = co_await fetch;
        // The generation check drops answers for a selection that has changed since.
        if (self && generation == self->m_songLoadGeneration)
            self->setSelectedSong(song);
    } catch (...) {
        // Said in the pane: "not found" only when the backend answered so.
        bool notFound = false;
        // Rethrows the current exception to test whether it is an RPCClientError.
        try {
            throw;
        } catch (const RPCClientError &error) {
            notFound = error.isNotFound();
        } catch (...) {
        }
        // Still inside the outer handler, so the exception is still current.
        const QString reason = failureText();
        if (self && generation == self->m_songLoadGeneration)
            self->setSongLoadFailure(notFound ? u"Song not found"_s : u"Could not load this song: "_s + reason,
                                     notFound);
    }
}

// --- row actions -----------------------------------------------------------------------------

void LibraryModel::toggleFavorite(const QString &id)
{
    toggleFavoriteOf(id);
}

QCoro::Task<> LibraryModel::toggleFavoriteOf(QString id)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    // A toggle still on its way (or being found out after a lost answer) is not sent again:
    // a second press would undo the first.
    if (!backend || m_togglingFavorite.contains(id))
        co_return;
    // Held until the answer or failure arrives, which blocks a second toggle for the same id.
    m_togglingFavorite.insert(id);
    std::optional<QString> failure;
    try {
        auto toggle = backend->toggleFavorite(id);
        co_await toggle;
    } catch (...) {
        failure = u"Could not change the favorite: "_s + failureText();
    }
    if (!self)
        co_return;
    self->m_togglingFavorite.remove(id);
    if (failure) {
        self->showFailureMessage(*failure);
        // Kept so that the next successful row action can remove this message, and only this one.
        self->m_actionFailure = failure;
    } else {
        self->clearActionFailure();
    }
}

void LibraryModel::requestDelete(const QString &id)
{
    setPendingDeleteId(id);
}

void LibraryModel::cancelDelete()
{
    setPendingDeleteId(std::nullopt);
}

void LibraryModel::confirmDelete()
{
    // Does nothing when no delete was requested.
    if (m_pendingDeleteId)
        deleteConfirmed(*m_pendingDeleteId);
}

QCoro::Task<> LibraryModel::deleteConfirmed(QString id)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    // Deleted from a search's results: the results stay, less the song, unless the user has
    // searched or reloaded meanwhile.
    const std::optional<QString> search = m_shownSearch;
    // Snapshot of the results and generation taken before the await, used to find out whether the
    // search is still the one on screen.
    const QList<SongSummary> results = m_searchResults;
    const quint64 searchGeneration = m_searchGeneration;
    std::optional<QString> failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto removal = backend->deleteSong(id);
        co_await removal;
    } catch (...) {
        failure = u"Could not delete the song: "_s + failureText();
    }
    if (!self)
        co_return;
    // A delete requested for another song meanwhile stays pending.
    if (self->m_pendingDeleteId == id)
        self->setPendingDeleteId(std::nullopt);
    if (failure) {
        // The song is still there: it stays selected, and the failure is said.
        self->showFailureMessage(*failure);
        self->m_actionFailure = failure;
        co_return;
    }
    self->clearActionFailure();
    // An unchanged generation means no search or reload has started since the delete was sent.
    if (search && backend && searchGeneration == self->m_searchGeneration) {
        QList<SongSummary> remaining = results;
        // The deleted id is taken out of the snapshot; with an unchanged generation the snapshot
        // is still the shown search.
        remaining.removeIf([&id](const SongSummary &song) { return song.id == id; });
        self->m_searchResults = remaining;
        self->m_shownSearch = search;
        backend->setLibrarySongs(remaining);
        self->m_searchResults = backend->librarySongs();
        self->refilter();
    }
    // Only when the deleted song is still the selected one.
    if (self->m_selectedSongId == id) {
        self->setSelectedSongId(std::nullopt);
        self->setSelectedSong(std::nullopt);
    }
}

void LibraryModel::applyDetailSong(const Song &song)
{
    // The song shows at once. When the id differs, setSelectedSongId() also clears any load
    // failure and fetches the song, and the answer replaces this copy.
    setSelectedSong(song);
    setSelectedSongId(song.id);
}

void LibraryModel::songCreated(const Song &song)
{
    // The id goes first, starting a fetch under a new generation, and then the song shows without
    // waiting for it.
    setSelectedSongId(song.id);
    setSelectedSong(song);
}

// --- imports, export and drops ---------------------------------------------------------------

void LibraryModel::beginImport()
{
    // isImportingChanged fires only when the first of overlapping operations starts.
    if (++m_imports == 1)
        Q_EMIT isImportingChanged();
}

void LibraryModel::endImport()
{
    // The guard keeps an extra endImport() from taking the counter below zero.
    if (m_imports > 0 && --m_imports == 0)
        Q_EMIT isImportingChanged();
}

void LibraryModel::showImportMessage(const QString &text)
{
    showMessage(text, false);
}

void LibraryModel::showFailureMessage(const QString &text)
{
    showMessage(text, true);
}

void LibraryModel::showMessage(const QString &text, bool failure)
{
    // Each message gets a new serial, which its timer compares on firing.
    const quint64 serial = ++m_messageSerial;
    m_messageIsFailure = failure;
    setImportMessage(text);
    // Each message has its own timer, which clears whatever message shows when it ends, except
    // a failure shown after it: that one stays for its own, longer time.
    QTimer::singleShot(failure ? m_failureMessageMs : m_importMessageMs, this, [this, serial] {
        // For example: notice A (serial 1) and then failure B (serial 2) are shown. A's timer sees
        // 1 ≠ 2 and a failure showing, so B stays. Had B been a notice, A's timer would clear it
        // early.
        if (serial == m_messageSerial || !m_messageIsFailure)
            setImportMessage(std::nullopt);
    });
}

void LibraryModel::importFile(const QString &path)
{
    // Marked busy before the task starts, and finishImport() ends the mark.
    beginImport();
    doImportFile(path);
}

QCoro::Task<> LibraryModel::doImportFile(QString path)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    std::optional<Song> song;
    QString message;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        // A file over the size limit throws here, before anything is sent, and lands in the
        // handler below.
        ImportFileTooLarge::check(path, ImportFileTooLarge::Kind::songFile);
        auto import = backend->importSongFile(path);
        song = co_await import;
        message = u"Imported!"_s;
    } catch (...) {
        message = u"Import failed: "_s + failureText();
    }
    if (!self)
        co_return;
    // If the model is gone, nothing remains to update or end.
    self->finishImport(song, message);
}

void LibraryModel::finishImport(const std::optional<Song> &song, const std::optional<QString> &message)
{
    if (song) {
        setSelectedSongId(song->id);
        setSelectedSong(song);
    }
    // A message with a song is a success notice, and a message without one is a failure. With
    // neither, for example an analysis that gives no song, nothing is shown.
    if (message && song)
        showImportMessage(*message);
    else if (message)
        showFailureMessage(*message);
    endImport();
}

void LibraryModel::importAudio(const QString &path)
{
    beginImport();
    doImportAudio(path);
}

QCoro::Task<> LibraryModel::doImportAudio(QString path)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    std::optional<Song> song;
    std::optional<QString> message;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        ImportFileTooLarge::check(path, ImportFileTooLarge::Kind::audio);
        auto analysis = backend->analyzeAudio(path, true, false);
        const BackendViewModel::AudioAnalysisResponse response = co_await analysis;
        song = response.song;
        if (song)
            message = u"Audio imported!"_s;
    } catch (...) {
        message = u"Import failed: "_s + failureText();
    }
    if (!self)
        co_return;
    self->finishImport(song, message);
}

void LibraryModel::importLibrary(const QString &path)
{
    beginImport();
    doImportLibrary(path);
}

QCoro::Task<> LibraryModel::doImportLibrary(QString path)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    QString message;
    bool failed = false;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        ImportFileTooLarge::check(path, ImportFileTooLarge::Kind::library);
        auto import = backend->importLibrary(path);
        const BackendViewModel::LibraryImportCounts counts = co_await import;
        // The two counts are filled in one after the other with chained arg() calls.
        message = u"Imported %1 songs (%2 skipped)"_s.arg(counts.imported).arg(counts.skipped);
    } catch (...) {
        message = u"Import failed: "_s + failureText();
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        self->showFailureMessage(message);
    else
        self->showImportMessage(message);
    self->endImport();
}

void LibraryModel::exportAllSongs(std::function<QString()> chooseTarget)
{
    // Export shares the import counter, so it shows the same busy state.
    beginImport();
    doExport(std::move(chooseTarget));
}

QCoro::Task<> LibraryModel::doExport(std::function<QString()> chooseTarget)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    QString content;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        auto exported = backend->exportLibrary();
        content = co_await exported;
    } catch (...) {
        const QString message = u"Export failed: "_s + failureText();
        // The busy mark is ended here because this path returns early.
        if (self) {
            self->showFailureMessage(message);
            self->endImport();
        }
        co_return;
    }
    if (!self)
        co_return;
    const QString path = chooseTarget ? chooseTarget() : QString(); // shown once the backend answered
    // Checked again because chooseTarget() runs outside code and the model can be destroyed during
    // the call.
    if (!self)
        co_return;
    // An empty path means no target was chosen: the busy mark ends and no message is shown.
    if (path.isEmpty()) {
        self->endImport();
        co_return;
    }
    // writeExport() is static and uses only its arguments, so it can run on a worker thread.
    QFuture<ExportOutcome> writing = QtConcurrent::run(&LibraryModel::writeExport, path, content);
    const ExportOutcome outcome = co_await writing;
    if (!self)
        co_return;
    if (outcome.error) {
        self->showFailureMessage(u"Export failed: "_s + *outcome.error);
    } else {
        // The songs in the file written; the list on screen when the text cannot be counted.
        const qsizetype count = outcome.count.value_or(self->filteredCount());
        self->showImportMessage(u"Exported %1 songs!"_s.arg(count));
    }
    self->endImport();
}

LibraryModel::ExportOutcome LibraryModel::writeExport(QString path, QString content)
{
    ExportOutcome outcome;
    const QByteArray bytes = content.toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = file.errorString();
        return outcome;
    }
    // A short write or a failed commit both report the file's error string.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        outcome.error = file.errorString();
        file.cancelWriting();
        return outcome;
    }
    // Counted from the bytes actually written.
    outcome.count = exportEntryCount(bytes);
    return outcome;
}

std::optional<qsizetype> LibraryModel::exportEntryCount(const QByteArray &content)
{
    // A top-level array counts its entries, and an object counts its "songs" array:
    // {"songs":[a,b,c]} gives 3. Anything else, including text that is not JSON, gives no count.
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (document.isArray())
        return document.array().size();
    if (document.isObject()) {
        const QJsonValue songs = document.object().value(u"songs"_s);
        if (songs.isArray())
            return songs.toArray().size();
    }
    return std::nullopt;
}

LibraryModel::DropKind LibraryModel::dropKind(const QUrl &url)
{
    // Only local files are imported; remote URLs are ignored.
    if (!url.isValid() || !url.isLocalFile())
        return DropKind::ignored;
    // The suffix is taken after the last dot and lowercased, so "Take.FLAC" is audio and
    // "notes.md" is text.
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (audioExtensions.contains(extension))
        return DropKind::audio;
    if (textExtensions.contains(extension))
        return DropKind::text;
    return DropKind::ignored;
}

void LibraryModel::handleDrop(const QList<QUrl> &urls)
{
    QList<std::pair<DropKind, QString>> files;
    for (const QUrl &url : urls) {
        const DropKind kind = dropKind(url);
        if (kind != DropKind::ignored)
            files.append({kind, url.toLocalFile()});
    }
    if (files.isEmpty())
        return;
    // Idle means no drop batch is waiting or running.
    const bool idle = m_drops.waiting.isEmpty() && m_drops.running == 0;
    // A single file dropped while idle takes the normal import path, which selects the new song
    // and shows its own message.
    if (files.size() == 1 && idle) {
        if (files.first().first == DropKind::audio)
            importAudio(files.first().second);
        else
            importFile(files.first().second);
        return;
    }
    if (idle) {
        // A new batch starts with zeroed counters and one busy mark, which droppedImportDone()
        // ends when the batch is done.
        m_drops = DroppedFiles();
        beginImport();
    }
    // Files dropped during a batch join its queue and its totals.
    m_drops.waiting.append(files);
    // At most dropImportsAtOnce imports run at once; the rest start as running ones finish.
    while (m_drops.running < dropImportsAtOnce && !m_drops.waiting.isEmpty())
        startDroppedImport();
}

void LibraryModel::startDroppedImport()
{
    // The queue is first in, first out.
    const auto [kind, path] = m_drops.waiting.takeFirst();
    ++m_drops.running;
    importDropped(kind, path);
}

QCoro::Task<> LibraryModel::importDropped(DropKind kind, QString path)
{
    QPointer<LibraryModel> self(this);
    QPointer<BackendViewModel> backend(m_backend);
    bool imported = false;
    std::optional<QString> failure;
    try {
        if (!backend)
            throw RPCClientError::processNotRunning();
        if (kind == DropKind::audio) {
            ImportFileTooLarge::check(path, ImportFileTooLarge::Kind::audio);
            auto analysis = backend->analyzeAudio(path, true, false, false);
            const BackendViewModel::AudioAnalysisResponse response = co_await analysis;
            // An analysis that gives no song counts neither as imported nor as failed.
            imported = response.song.has_value();
        } else {
            ImportFileTooLarge::check(path, ImportFileTooLarge::Kind::songFile);
            auto import = backend->importSongFile(path, false);
            co_await import;
            imported = true;
        }
    } catch (...) {
        failure = u"Import failed: "_s + failureText();
    }
    // A destroyed model takes its batch state with it.
    if (self)
        self->droppedImportDone(kind, imported, failure);
}

void LibraryModel::droppedImportDone(DropKind kind, bool imported, const std::optional<QString> &failure)
{
    --m_drops.running;
    if (imported) {
        ++m_drops.imported;
        // Any text file in the batch makes the final notice "Imported!"; only audio gives "Audio
        // imported!".
        m_drops.text = m_drops.text || kind == DropKind::text;
    }
    if (failure) {
        ++m_drops.failed;
        showFailureMessage(*failure);
    }
    // A freed slot goes to the next waiting file before completion is checked.
    if (!m_drops.waiting.isEmpty()) {
        startDroppedImport();
        return;
    }
    // Other imports are still running; the last one to finish closes the batch.
    if (m_drops.running > 0)
        return;
    // All of them done: one reload shows every new song.
    if (m_drops.imported > 0) {
        // One reload for the whole batch, because drops do not refresh the list one by one.
        if (m_backend)
            m_backend->listSongs();
        // Each failure was shown when it happened; the summary notice appears only when none
        // failed, so it does not replace a failure.
        if (m_drops.failed == 0)
            showImportMessage(m_drops.text ? u"Imported!"_s : u"Audio imported!"_s);
    }
    // Balances the beginImport() made when the batch started.
    endImport();
}
