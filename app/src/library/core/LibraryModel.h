#pragma once

#include "LibraryFilter.h"
#include "LibraryRow.h"
#include "bridge/models/RecordListModel.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class BackendViewModel;

// The state and the work of the library screen: the shared song list narrowed by content
// type and tag and ordered favourites first (songs()), the tag list, the search, the song
// loaded for the selected row, deletion, favourites, imports, the export and file drops,
// and the status message they leave. Widget-free; lives on the GUI thread.
//
// Of overlapping requests only the newest one's answer is used: a search answer is dropped
// when a newer search or reload was started from here, and a song load when the selection
// has changed since. isImporting() holds while any import or export runs.
class LibraryModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString contentTypeFilter READ contentTypeFilter WRITE setContentTypeFilter NOTIFY filterChanged)
    Q_PROPERTY(bool sortFavoritesFirst READ sortFavoritesFirst WRITE setSortFavoritesFirst NOTIFY filterChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY allTagsChanged)

public:
    enum class DropKind { ignored, audio, text };

    // How long a status message stays; a failure stays longer, to be read.
    static constexpr int importMessageMs = 3000;
    static constexpr int failureMessageMs = 10000;

    explicit LibraryModel(BackendViewModel *backend, QObject *parent = nullptr);

    BackendViewModel *backend() const;

    // The list as shown: the shared list through the filter, one row per song, keyed by id.
    RecordListModel<LibraryRow> *songs() const { return m_songs; }
    qsizetype filteredCount() const { return m_songs->rowCount(); }
    // The songs of the rows (a copy).
    QList<SongSummary> filteredSongs() const;
    // The song of a row's index, or null.
    static const SongSummary *songOf(const QModelIndex &index);
    const SongSummary *findSong(const QString &id) const;

    // --- state -------------------------------------------------------------------------
    const std::optional<QString> &selectedSongId() const { return m_selectedSongId; }
    // A change loads that song (the newest selection's answer wins); none clears the song.
    void setSelectedSongId(const std::optional<QString> &id);
    const std::optional<Song> &selectedSong() const { return m_selectedSong; }
    void setSelectedSong(const std::optional<Song> &song);

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    const LibraryFilter &filter() const { return m_filter; }
    const QString &contentTypeFilter() const { return m_filter.contentType; }
    void setContentTypeFilter(const QString &type);
    const std::optional<QString> &selectedTag() const { return m_filter.tag; }
    void setSelectedTag(const std::optional<QString> &tag);
    // Clears the tag filter when it is this tag, else narrows to it.
    void toggleTag(const QString &tag);
    bool sortFavoritesFirst() const { return m_filter.favoritesFirst; }
    void setSortFavoritesFirst(bool on);

    bool isLoading() const { return m_loads > 0; }
    // Whether the shared list has come from the backend at least once (a count means something).
    bool hasListed() const;
    // Why the newest load of the list failed (none once one is answered).
    std::optional<QString> listFailure() const;
    // The query whose results the shared list holds, while it holds a search's results.
    const std::optional<QString> &shownSearch() const { return m_shownSearch; }
    // Why the newest search failed; stands until the next search, reload or clear.
    const std::optional<QString> &searchFailure() const { return m_searchFailure; }
    // Why the selected song could not be loaded; none while it loads or loaded.
    const std::optional<QString> &songLoadFailure() const { return m_songLoadFailure; }
    // Whether that failure is the backend's answer that the song does not exist.
    bool songLoadNotFound() const { return m_songLoadNotFound; }
    // Loads the selected song again after a failure.
    void retrySongLoad();
    // A search, or the reload that clears one, is waiting for the backend; the rows shown
    // stay until its answer replaces them.
    bool isSearching() const { return m_isSearching; }
    const QStringList &allTags() const { return m_allTags; }
    const std::optional<QString> &importMessage() const { return m_importMessage; }
    // Whether the message shown says a failure (an import or export that failed).
    bool importMessageIsFailure() const { return m_importMessage && m_messageIsFailure; }
    bool isImporting() const { return m_imports > 0; }
    const std::optional<QString> &pendingDeleteId() const { return m_pendingDeleteId; }

    // --- list, search and keys ---------------------------------------------------------
    // Reloads the list and then the tag list (each time the screen is shown).
    void load();
    QCoro::Task<> loadNow();
    // Return in the search field: the search text's results replace the shared list; an
    // empty text reloads it. Never throws.
    void submitSearch();
    QCoro::Task<> performSearch();
    // The clear button: empties the search text and reloads.
    void clearSearch();
    // Escape: as clearSearch() while there is a search text; false (not handled) otherwise.
    bool escapePressed();
    // The song the Delete key acts on: the selected one while its row is shown in the list;
    // none when nothing is selected or the filter or a search hides its row.
    std::optional<QString> deleteKeyTarget() const;

    // --- row actions -------------------------------------------------------------------
    void toggleFavorite(const QString &id);
    // Whether a favourite toggle of the song is on its way (a second one is not sent meanwhile).
    bool isTogglingFavorite(const QString &id) const { return m_togglingFavorite.contains(id); }
    // The confirmation of a deletion: asked for the id, then confirmed or cancelled.
    void requestDelete(const QString &id);
    void confirmDelete();
    void cancelDelete();
    // A song reported by the detail pane (edited, refined, saved as a version).
    void applyDetailSong(const Song &song);
    // A song made by the new-song sheet.
    void songCreated(const Song &song);

    // --- imports, export and drops -----------------------------------------------------
    void importFile(const QString &path);
    void importAudio(const QString &path);
    void importLibrary(const QString &path);
    // Asks the backend for the export, then `chooseTarget` for a path (empty: cancelled),
    // then writes the text there atomically, off the GUI thread.
    void exportAllSongs(std::function<QString()> chooseTarget);
    // Local files only, sorted by their lower-cased extension.
    static DropKind dropKind(const QUrl &url);
    // One file is imported as from the menu (selected, with its message). Several run a few at a
    // time without touching the selection; each failure shows its message, the list is reloaded
    // once when they are all done, and "Imported!" ("Audio imported!" for audio alone) shows
    // when none failed.
    void handleDrop(const QList<QUrl> &urls);
    static constexpr int dropImportsAtOnce = 4;
    void showImportMessage(const QString &text);
    void showFailureMessage(const QString &text);

    // The number of songs in an export text ("songs" of an object, or a top-level list).
    static std::optional<qsizetype> exportEntryCount(const QByteArray &content);

    // Tests shorten the status messages' times.
    void setImportMessageMs(int ms) { m_importMessageMs = ms; }
    void setFailureMessageMs(int ms) { m_failureMessageMs = ms; }

Q_SIGNALS:
    void selectedSongIdChanged();
    void selectedSongChanged();
    void searchTextChanged();
    void filterChanged();
    void filteredSongsChanged();
    void isLoadingChanged();
    // hasListed() or listFailure() changed.
    void listStateChanged();
    void searchFailureChanged();
    void songLoadFailureChanged();
    void isSearchingChanged();
    void allTagsChanged();
    void importMessageChanged();
    void isImportingChanged();
    void pendingDeleteIdChanged();

private:
    void setSearching(bool searching);
    struct ExportOutcome
    {
        std::optional<qsizetype> count;
        std::optional<QString> error;
    };

    void refilter();
    void release(QList<SongSummary> list);
    void librarySongsChanged();
    // The tag list of the shared list (not again for the list it was made from); a large one
    // is made on a worker thread, and only the newest list's tags are kept.
    QCoro::Task<> refreshTags();
    static constexpr qsizetype concurrentTagsSize = 2000;
    void setAllTags(const QStringList &tags);
    void setImportMessage(const std::optional<QString> &message);
    void setSearchFailure(const std::optional<QString> &failure);
    void setSongLoadFailure(const std::optional<QString> &failure, bool notFound = false);
    void showMessage(const QString &text, bool failure);
    void setPendingDeleteId(const std::optional<QString> &id);
    void clearActionFailure();
    void beginImport();
    void endImport();
    // Selects the imported song (if any), shows the message (if any) and ends the import.
    void finishImport(const std::optional<Song> &song, const std::optional<QString> &message);
    void reloadList();
    void startDroppedImport();
    void droppedImportDone(DropKind kind, bool imported, const std::optional<QString> &failure);

    QCoro::Task<> loadSong(QString id, quint64 generation);
    QCoro::Task<> deleteConfirmed(QString id);
    QCoro::Task<> toggleFavoriteOf(QString id);
    QCoro::Task<> doImportFile(QString path);
    QCoro::Task<> doImportAudio(QString path);
    QCoro::Task<> doImportLibrary(QString path);
    QCoro::Task<> importDropped(DropKind kind, QString path);
    QCoro::Task<> doExport(std::function<QString()> chooseTarget);
    static ExportOutcome writeExport(QString path, QString content);

    QPointer<BackendViewModel> m_backend;
    RecordListModel<LibraryRow> *m_songs;
    LibraryFilter m_filter;
    std::optional<QString> m_selectedSongId;
    QSet<QString> m_togglingFavorite; // songs whose favourite toggle is on its way
    std::optional<QString> m_actionFailure; // the failure a row action showed last
    std::optional<Song> m_selectedSong;
    quint64 m_songLoadGeneration = 0;
    QString m_searchText;
    quint64 m_searchGeneration = 0;
    std::optional<QString> m_shownSearch;
    QList<SongSummary> m_searchResults; // what the shown search set the shared list to
    std::optional<QString> m_searchFailure;
    std::optional<QString> m_songLoadFailure;
    bool m_songLoadNotFound = false;
    int m_loads = 0;
    bool m_isSearching = false;
    quint64 m_busyGeneration = 0; // the search whose answer ends isSearching
    QStringList m_allTags;
    QList<SongSummary> m_shown; // the list the rows point into
    QList<SongSummary> m_tagsSource;
    QFuture<QStringList> m_tagsWork; // the tags of m_tagsSource while they are worked out
    std::optional<QString> m_importMessage;
    int m_imports = 0;
    int m_importMessageMs = importMessageMs;
    int m_failureMessageMs = failureMessageMs;
    quint64 m_messageSerial = 0;
    bool m_messageIsFailure = false;
    std::optional<QString> m_pendingDeleteId;

    struct DroppedFiles
    {
        QList<std::pair<DropKind, QString>> waiting;
        int running = 0;
        int imported = 0;
        int failed = 0;
        bool text = false; // a song file among the imported
    };
    DroppedFiles m_drops;
};
