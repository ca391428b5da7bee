// The library's model against the scripted backend: loading, the tag list, search and
// selection answers out of order, the keys, deletion, imports, the export and drops.

#include "LibraryTestSupport.h"

#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"

#include "bridge/AppLog.h"
#include "bridge/records/Song.h"
#include "library/core/LibraryModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using LibraryTest::LibraryBackend;

namespace {

// Ids a, b and c in that order. Only b is favourited. Tags are {b, A} on a, {A} on b and none on
// c, so the tag list built from them is A then b.
const JSONValue threeSongs = LibraryTest::list({LibraryTest::summary(u"a"_s, u"Alpha"_s, false, {u"b"_s, u"A"_s}),
                                                LibraryTest::summary(u"b"_s, u"Beta"_s, true, {u"A"_s}),
                                                LibraryTest::summary(u"c"_s, u"Gamma"_s)});

} // namespace

// Each test gets a fresh LibraryBackend and LibraryModel from init, so scripted answers, holds and
// messages never carry over between tests.
class TestLibraryModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LibraryBackend> m_backend;
    std::unique_ptr<LibraryModel> m_model;

    // The ids of the rows the model shows after tag filtering and sorting.
    QStringList shownIds() const { return LibraryTest::idsOf(m_model->filteredSongs()); }
    // Counts recorded requests; keyed answers and base answers both append to calls.
    qsizetype callsOf(const QString &method) const { return m_backend->methods().count(method); }

    // Loads threeSongs through the base fake's list_songs answer and checks that the rows keep the
    // order as sent.
    void loadThree()
    {
        m_backend->results.insert(u"list_songs"_s, threeSongs);
        QVERIFY(TestKit::run(m_model->loadNow()));
        QCOMPARE(shownIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    }

private Q_SLOTS:
    void init()
    {
        m_backend = std::make_unique<LibraryBackend>();
        m_model = std::make_unique<LibraryModel>(m_backend.get());
        // A one-minute message time keeps import messages up for the length of a test, so no check
        // races the clearing timer.
        m_model->setImportMessageMs(60000);
    }

    void cleanup()
    {
        // The model goes before the backend it was constructed with.
        m_model.reset();
        m_backend.reset();
    }

    void loadFillsListAndTags()
    {
        m_backend->results.insert(u"list_songs"_s, threeSongs);
        // Holding list_songs keeps the load pending, so isLoading can be seen true before the
        // answer.
        m_backend->held.insert(u"list_songs"_s);
        QSignalSpy loading(m_model.get(), &LibraryModel::isLoadingChanged);
        auto load = TestKit::launch(m_model->loadNow());
        QVERIFY(m_model->isLoading());
        m_backend->held.clear();
        QTRY_VERIFY(load->done);
        QVERIFY(!m_model->isLoading());
        // Exactly two changes: on when the load starts, off when it ends.
        QCOMPARE(loading.size(), 2);
        // A appears on two songs but once in the list.
        QCOMPARE(m_model->allTags(), (QStringList{u"A"_s, u"b"_s}));
        QCOMPARE(shownIds(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    }

    // A list with a repeated id is refused; the rows go on showing the songs before it, also once
    // every other hold on those songs is gone.
    void repeatedIdKeepsTheRows()
    {
        // 1,500 songs whose titles need heap storage. After the refused list and the release of
        // every other copy, the shown rows must still read back intact.
        QList<SongSummary> songs;
        for (int i = 0; i < 1500; ++i) {
            SongSummary song;
            song.id = u"s%1"_s.arg(i);
            song.title = u"Song number %1 with a title long enough to live on the heap"_s.arg(i);
            songs.append(song);
        }
        // The model follows a change of the shared list at once; no run of the event loop is
        // needed before the count is read.
        m_backend->setLibrarySongs(songs);
        QCOMPARE(m_model->filteredCount(), 1500);
        QList<SongSummary> repeated = songs;
        // 1,501 entries with s3 twice; the comment's point is that the count changes from 1,500.
        repeated.append(songs[3]); // s3 twice, and one more entry: the tag list is made again
        QStringList log;
        AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes)); });
        m_backend->setLibrarySongs(repeated);
        AppLog::setSink({});
        // The refusal is logged once, naming the repeated id.
        QCOMPARE(log, QStringList{u"[ERROR] List refused: the id \"s3\" appears more than once\n"_s});
        // Dropping the test's copies and waiting for the thread pool leaves the model's own data
        // as the only hold on the rows read below.
        songs.clear();
        repeated.clear();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000)); // lets go of lists on worker threads
        QCOMPARE(m_model->filteredCount(), 1500);
        const QList<SongSummary> shown = m_model->filteredSongs();
        QCOMPARE(shown.first().title, u"Song number 0 with a title long enough to live on the heap"_s);
        QCOMPARE(shown.last().id, u"s1499"_s);
    }

    void failedLoadStillEnds()
    {
        // A timed-out load still completes, clears isLoading and shows no rows.
        m_backend->failures.insert(u"list_songs"_s, RPCClientError::Case::timeout);
        QVERIFY(TestKit::run(m_model->loadNow()));
        QVERIFY(!m_model->isLoading());
        QVERIFY(m_model->filteredSongs().isEmpty());
    }

    // The tag list follows every change of the songs' tags, also one that keeps their number
    // (a song's tags edited and saved).
    void tagListFollowsEveryChange()
    {
        loadThree();
        // The count stays 3 while c gains the tag new, yet the tag list is rebuilt. After a is
        // removed, only A (from b) and new (from c) remain, and b goes with a.
        QList<SongSummary> songs = m_backend->librarySongs();
        songs[2].tags = QStringList{u"new"_s};
        m_backend->setLibrarySongs(songs);
        QCOMPARE(m_model->allTags(), LibraryFilter::computeAllTags(songs));
        QVERIFY(m_model->allTags().contains(u"new"_s));
        songs.removeFirst();
        m_backend->setLibrarySongs(songs);
        QCOMPARE(m_model->allTags(), (QStringList{u"A"_s, u"new"_s}));
    }

    void filtersFollowTheSharedList()
    {
        loadThree();
        // Favourites first: b, the only favourited song, comes first, then a and c in list order.
        m_model->setSortFavoritesFirst(true);
        QCOMPARE(shownIds(), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
        // Tag A keeps a and b. Toggling the same tag again clears the tag selection.
        m_model->toggleTag(u"A"_s);
        QCOMPARE(shownIds(), (QStringList{u"b"_s, u"a"_s}));
        m_model->toggleTag(u"A"_s);
        QCOMPARE(m_model->selectedTag(), std::nullopt);
        m_model->toggleTag(u"b"_s);
        // Search results are narrowed the same way.
        m_backend->keyedResults.insert(u"search_songs:x"_s,
                                       LibraryTest::list({LibraryTest::summary(u"d"_s, u"D"_s, false, {u"b"_s}),
                                                          LibraryTest::summary(u"e"_s, u"E"_s, true, {u"b"_s}),
                                                          LibraryTest::summary(u"f"_s, u"F"_s)}));
        // With tag b selected and favourites first, the results show e (favourited, tagged b),
        // then d. Untagged f is filtered out.
        m_model->setSearchText(u"x"_s);
        QVERIFY(TestKit::run(m_model->performSearch()));
        QCOMPARE(shownIds(), (QStringList{u"e"_s, u"d"_s}));
    }

    void searchRequest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("params");
        // Empty text reloads with list_songs and no params. Any other text, even blanks alone, is
        // sent as typed.
        QTest::newRow("empty text reloads") << QString() << u"list_songs"_s << QByteArray();
        QTest::newRow("text as typed") << u"rain"_s << u"search_songs"_s << QByteArray(R"({"query":"rain"})");
        QTest::newRow("blanks are not trimmed") << u"  "_s << u"search_songs"_s << QByteArray(R"({"query":"  "})");
    }

    void searchRequest()
    {
        QFETCH(QString, text);
        QFETCH(QString, method);
        QFETCH(QByteArray, params);
        m_model->setSearchText(text);
        QVERIFY(TestKit::run(m_model->performSearch()));
        // Only one request goes out, since nothing was loaded before.
        QCOMPARE(m_backend->calls.size(), 1);
        QCOMPARE(m_backend->calls[0].method, method);
        // Params compare as JSON bytes; absent params compare as an empty array.
        QCOMPARE(m_backend->calls[0].params ? m_backend->calls[0].params->toJson() : QByteArray(), params);
    }

    void searchWritesTheSharedList()
    {
        loadThree();
        m_backend->keyedResults.insert(u"search_songs:gam"_s,
                                       LibraryTest::list({LibraryTest::summary(u"c"_s, u"Gamma"_s)}));
        m_model->setSearchText(u"gam"_s);
        QVERIFY(TestKit::run(m_model->performSearch()));
        // The search answer replaces the list the backend holds, which the model shows.
        QCOMPARE(LibraryTest::idsOf(m_backend->librarySongs()), QStringList{u"c"_s});
        // The count changed: the tag list now holds only the results' tags.
        QCOMPARE(m_model->allTags(), QStringList());

        // A failed search leaves the list as it was.
        m_backend->keyedFailures.insert(u"search_songs:bad"_s, RPCClientError::Case::timeout);
        // The keyed timeout for "bad" leaves c, the previous search's result, on screen.
        m_model->setSearchText(u"bad"_s);
        QVERIFY(TestKit::run(m_model->performSearch()));
        QCOMPARE(shownIds(), QStringList{u"c"_s});
    }

    // An older search answering last is dropped: a newer search or a reload supersedes it.
    void staleSearchAnswerDropped_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("newer search") << false;
        QTest::newRow("reload by Escape") << true;
    }

    void staleSearchAnswerDropped()
    {
        QFETCH(bool, byEscape);
        loadThree();
        m_backend->keyedResults.insert(u"search_songs:old"_s,
                                       LibraryTest::list({LibraryTest::summary(u"a"_s, u"Alpha"_s)}));
        // The old search is held while the new one is answered at once.
        m_backend->heldKeys.insert(u"search_songs:old"_s);
        m_backend->keyedResults.insert(u"search_songs:new"_s,
                                       LibraryTest::list({LibraryTest::summary(u"b"_s, u"Beta"_s)}));
        m_model->setSearchText(u"old"_s);
        auto old = TestKit::launch(m_model->performSearch());
        QStringList expected;
        if (byEscape) {
            // Escape with search text clears the text and reloads. The second list_songs follows
            // the one loadThree sent.
            QVERIFY(m_model->escapePressed());
            QCOMPARE(m_model->searchText(), QString());
            QTRY_COMPARE(callsOf(u"list_songs"_s), 2);
            expected = QStringList{u"a"_s, u"b"_s, u"c"_s};
        } else {
            m_model->setSearchText(u"new"_s);
            QVERIFY(TestKit::run(m_model->performSearch()));
            expected = QStringList{u"b"_s};
        }
        QCOMPARE(shownIds(), expected);
        // Releasing the old search only after the newer answer is shown; the unchanged rows prove
        // its late answer was dropped.
        m_backend->heldKeys.clear();
        QTRY_VERIFY(old->done);
        QCOMPARE(shownIds(), expected);
    }

    void keys()
    {
        // Escape passes the key on when there is nothing to do; Delete has no song to act on.
        QVERIFY(!m_model->escapePressed());
        QCOMPARE(m_model->deleteKeyTarget(), std::nullopt);
        // Neither key sent a request.
        QVERIFY(m_backend->calls.isEmpty());
    }

    // Selecting A and then B before A's song arrives never shows A.
    void newestSelectionWins()
    {
        m_backend->keyedResults.insert(u"get_song:a"_s, LibraryTest::song(u"a"_s, u"Alpha"_s));
        m_backend->keyedResults.insert(u"get_song:b"_s, LibraryTest::song(u"b"_s, u"Beta"_s));
        // A's fetch is held, so it would finish after b's if it were not dropped.
        m_backend->heldKeys.insert(u"get_song:a"_s);
        m_model->setSelectedSongId(u"a"_s);
        m_model->setSelectedSongId(u"b"_s);
        QTRY_VERIFY(m_model->selectedSong().has_value());
        QCOMPARE(m_model->selectedSong()->title, u"Beta"_s);
        m_backend->heldKeys.clear();
        // Both fetches have ended; the short wait lets a late result for a be applied if it were
        // going to be.
        QTRY_COMPARE(callsOf(u"get_song"_s), 2);
        QTest::qWait(20);
        QCOMPARE(m_model->selectedSong()->title, u"Beta"_s);
    }

    void failedSelectionLoadKeepsTheShownSong()
    {
        m_backend->keyedResults.insert(u"get_song:a"_s, LibraryTest::song(u"a"_s, u"Alpha"_s));
        // B's fetch times out, and the song shown stays Alpha. Clearing the selection then clears
        // the shown song at once.
        m_backend->keyedFailures.insert(u"get_song:b"_s, RPCClientError::Case::timeout);
        m_model->setSelectedSongId(u"a"_s);
        QTRY_VERIFY(m_model->selectedSong().has_value());
        m_model->setSelectedSongId(u"b"_s);
        QTRY_COMPARE(callsOf(u"get_song"_s), 2);
        QTest::qWait(20);
        QCOMPARE(m_model->selectedSong()->title, u"Alpha"_s);
        m_model->setSelectedSongId(std::nullopt);
        QCOMPARE(m_model->selectedSong(), std::nullopt);
    }

    // The Delete key acts on the selected song only while its row is shown, and deletes nothing itself.
    void deleteKeyTarget()
    {
        loadThree();
        m_backend->keyedResults.insert(u"get_song:b"_s, LibraryTest::song(u"b"_s, u"Beta"_s));
        m_model->setSelectedSongId(u"b"_s);
        QTRY_VERIFY(m_model->selectedSong().has_value());
        QCOMPARE(m_model->deleteKeyTarget(), std::optional<QString>(u"b"_s));
        // A tag no song has hides every row. The selected id stays b, but Delete has no target
        // because b's row is not shown.
        m_model->setSelectedTag(u"no such tag"_s);
        QCOMPARE(shownIds(), QStringList());
        QCOMPARE(m_model->selectedSongId(), std::optional<QString>(u"b"_s));
        QCOMPARE(m_model->deleteKeyTarget(), std::nullopt);
        m_model->setSelectedTag(std::nullopt);
        QCOMPARE(m_model->deleteKeyTarget(), std::optional<QString>(u"b"_s));
        // deleteKeyTarget only reports the id; no delete_song request is sent.
        QVERIFY(!m_backend->methods().contains(u"delete_song"_s));
    }

    // The row menu's deletion: the pending id is cleared after the call; only the shown
    // song's selection is cleared, and only when it went. A failure is said.
    void confirmedDelete_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("selectionCleared");
        // The shown song is b. Deleting c leaves the selection alone, and a failed delete of b
        // keeps it too.
        QTest::newRow("the shown song") << u"b"_s << false << true;
        QTest::newRow("another song") << u"c"_s << false << false;
        QTest::newRow("the shown song, failed") << u"b"_s << true << false;
    }

    void confirmedDelete()
    {
        QFETCH(QString, deleted);
        QFETCH(bool, fails);
        QFETCH(bool, selectionCleared);
        m_backend->keyedResults.insert(u"get_song:b"_s, LibraryTest::song(u"b"_s, u"Beta"_s));
        if (fails)
            m_backend->failures.insert(u"delete_song"_s, RPCClientError::Case::timeout);
        m_model->setSelectedSongId(u"b"_s);
        QTRY_VERIFY(m_model->selectedSong().has_value());
        m_model->requestDelete(deleted);
        QCOMPARE(m_model->pendingDeleteId(), deleted);
        m_model->confirmDelete();
        // The pending id clears once the call ends, whether it succeeded or failed.
        QTRY_COMPARE(m_model->pendingDeleteId(), std::nullopt);
        QCOMPARE(m_model->selectedSongId().has_value(), !selectionCleared);
        QCOMPARE(m_model->selectedSong().has_value(), !selectionCleared);
        QCOMPARE(callsOf(u"delete_song"_s), 1);
        QCOMPARE(m_model->importMessageIsFailure(), fails);
        if (fails)
            QCOMPARE(*m_model->importMessage(), u"Could not delete the song: Backend request timed out."_s);
    }

    void cancelledDeleteSendsNothing()
    {
        m_model->requestDelete(u"a"_s);
        m_model->cancelDelete();
        QCOMPARE(m_model->pendingDeleteId(), std::nullopt);
        QVERIFY(m_backend->calls.isEmpty());
    }

    // Detail callbacks and the new song select the reported song and show it at once.
    void reportedSongsBecomeTheSelection()
    {
        m_backend->keyedResults.insert(u"get_song:v2"_s, LibraryTest::song(u"v2"_s, u"Rain (v2) fetched"_s));
        // Holding v2's fetch shows that the reported copy is shown immediately; on release, the
        // fetched copy replaces it.
        m_backend->heldKeys.insert(u"get_song:v2"_s);
        Song copy;
        copy.id = u"v2"_s;
        copy.title = u"Rain (v2)"_s;
        m_model->applyDetailSong(copy);
        QCOMPARE(m_model->selectedSongId(), u"v2"_s);
        QCOMPARE(m_model->selectedSong()->title, u"Rain (v2)"_s);
        m_backend->heldKeys.clear();
        QTRY_COMPARE(m_model->selectedSong()->title, u"Rain (v2) fetched"_s);

        Song created;
        created.id = u"new"_s;
        created.title = u"Fresh"_s;
        // The created song becomes the selection, with its given title shown at once.
        m_model->songCreated(created);
        QCOMPARE(m_model->selectedSongId(), u"new"_s);
        QCOMPARE(m_model->selectedSong()->title, u"Fresh"_s);
    }

    void imports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("answer"); // empty: a server error
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("selected"); // empty: unchanged
        QTest::newRow("song file") << u"file"_s << u"import_song_file"_s
                                   << QByteArray(R"({"id":"s1","title":"Imported Song"})") << u"Imported!"_s << u"s1"_s;
        QTest::newRow("song file failed") << u"file"_s << u"import_song_file"_s << QByteArray()
                                          << u"Import failed: Server error (-32000): Unknown provider"_s << QString();
        QTest::newRow("audio with a song")
            << u"audio"_s << u"analyze_audio"_s << QByteArray(R"({"analysis":{"bpm":96},"song":{"id":"s2"}})")
            << u"Audio imported!"_s << u"s2"_s;
        QTest::newRow("audio without a song")
            << u"audio"_s << u"analyze_audio"_s << QByteArray(R"({"analysis":{"bpm":96}})") << QString() << QString();
        QTest::newRow("audio failed") << u"audio"_s << u"analyze_audio"_s << QByteArray()
                                      << u"Import failed: Server error (-32000): Unknown provider"_s << QString();
        QTest::newRow("library") << u"library"_s << u"import_library"_s
                                 << QByteArray(R"({"imported":3,"skipped_duplicates":2})")
                                 << u"Imported 3 songs (2 skipped)"_s << QString();
        QTest::newRow("library, one song")
            << u"library"_s << u"import_library"_s << QByteArray(R"({"imported":1,"skipped_duplicates":0})")
            << u"Imported 1 songs (0 skipped)"_s << QString();
        QTest::newRow("library failed") << u"library"_s << u"import_library"_s << QByteArray()
                                        << u"Import failed: Server error (-32000): Unknown provider"_s << QString();
    }

    void imports()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QString, selected);
        if (answer.isEmpty())
            m_backend->failures.insert(method, RPCClientError::Case::serverError);
        else
            m_backend->results.insert(method, TestKit::json(answer));
        // Held so that isImporting is seen true before the answer.
        m_backend->held.insert(method);
        const QString path = u"/tmp/in/song"_s;
        if (kind == u"file"_s)
            m_model->importFile(path);
        else if (kind == u"audio"_s)
            m_model->importAudio(path);
        else
            m_model->importLibrary(path);
        QVERIFY(m_model->isImporting());
        m_backend->held.clear();
        QTRY_VERIFY(!m_model->isImporting());
        QCOMPARE(m_model->importMessage().value_or(QString()), message);
        QCOMPARE(m_model->selectedSongId().value_or(QString()), selected);
        if (!selected.isEmpty())
            QCOMPARE(m_model->selectedSong()->id, selected);
        // The first recorded call of this method carries the given path. Audio imports also ask
        // for a song to be created.
        const auto sent = std::find_if(m_backend->calls.cbegin(), m_backend->calls.cend(),
                                       [&method](const auto &call) { return call.method == method; });
        QVERIFY(sent != m_backend->calls.cend());
        QCOMPARE(sent->params->member(u"path"_s)->stringValue(), path);
        if (kind == u"audio"_s)
            QCOMPARE(sent->params->toJson(), QByteArray(R"({"create_song":true,"path":"/tmp/in/song"})"));
    }

    // A file larger than the backend takes for its import is refused, in words, before
    // anything is sent; one at the limit goes out.
    void importsOverTheLimitAreRefusedUnsent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message"); // empty: sent
        // 1 MB is 1,048,576 bytes. The 5 MB plus one byte shows as 5.0 MB, and 230 MB shows with
        // no decimal.
        constexpr qint64 mb = 1024 * 1024;
        QTest::newRow("song file over 5 MB") << u"file"_s << u"import_song_file"_s << 5 * mb + 1
                                             << u"Import failed: big.txt is 5.0 MB. Song files can be imported "
                                                u"up to 5 MB."_s;
        // Exactly 5 MB is sent, so the limit itself is allowed.
        QTest::newRow("song file of 5 MB") << u"file"_s << u"import_song_file"_s << 5 * mb << QString();
        QTest::newRow("library over 200 MB") << u"library"_s << u"import_library"_s << 230 * mb
                                             << u"Import failed: big.txt is 230 MB. Library files can be imported "
                                                u"up to 200 MB."_s;
        QTest::newRow("dropped song file over 5 MB") << u"drop"_s << u"import_song_file"_s << 7 * mb
                                                     << u"Import failed: big.txt is 7.0 MB. Song files can be "
                                                        u"imported up to 5 MB."_s;
    }

    void importsOverTheLimitAreRefusedUnsent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size)); // sparse: no disk is used
        file.close();
        // One answer serves both methods: id for a song file, the counts for a library.
        m_backend->results.insert(method, TestKit::json(R"({"id":"s1","imported":1,"skipped_duplicates":0})"));
        if (kind == u"file"_s)
            m_model->importFile(path);
        else if (kind == u"library"_s)
            m_model->importLibrary(path);
        else
            m_model->handleDrop({QUrl::fromLocalFile(path)});
        // Any message marks the end: a refusal, or the success message when the request was sent.
        QTRY_VERIFY(m_model->importMessage().has_value());
        if (message.isEmpty()) {
            // At the limit, the request went out once.
            QCOMPARE(callsOf(method), 1);
            return;
        }
        QCOMPARE(*m_model->importMessage(), message);
        QVERIFY(m_model->importMessageIsFailure());
        QCOMPARE(callsOf(method), 0);
    }

    // "Exported N songs!" counts the songs written, not the narrowed list on screen.
    void exportWritesAndCountsTheFile()
    {
        loadThree();
        m_model->toggleTag(u"b"_s);
        QCOMPARE(m_model->filteredSongs().size(), 1);
        // The file holds three songs while the tag filter shows only a. The count comes from the
        // written content.
        const QByteArray content = R"({"format":"lyrantis-library","songs":[{"id":"a"},{"id":"b"},{"id":"c"}]})";
        m_backend->results.insert(u"export_library"_s, JSONValue::object({{u"content"_s, QString::fromUtf8(content)}}));
        QTemporaryDir dir;
        const QString target = dir.filePath(u"export.json"_s);
        int asked = 0;
        // The path is asked for once, after the backend has answered.
        m_model->exportAllSongs([&asked, &target] {
            ++asked;
            return target;
        });
        // An export runs under the same isImporting flag as imports.
        QVERIFY(m_model->isImporting());
        QTRY_VERIFY(!m_model->isImporting());
        QCOMPARE(asked, 1);
        QCOMPARE(m_model->importMessage(), u"Exported 3 songs!"_s);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), content);
    }

    void exportFailures_data()
    {
        QTest::addColumn<bool>("backendFails");
        QTest::addColumn<QString>("target"); // relative to a temporary folder; empty: cancelled
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("messageStart"); // empty: no message
        // When the backend fails, the panel is never asked. A cancelled panel returns an empty
        // path and no message. A folder that does not exist makes the write fail.
        QTest::newRow("backend failed: no panel") << true << u"x.json"_s << 0 << u"Export failed: Server error"_s;
        QTest::newRow("panel cancelled") << false << QString() << 1 << QString();
        QTest::newRow("cannot write") << false << u"missing/x.json"_s << 1 << u"Export failed: "_s;
    }

    void exportFailures()
    {
        QFETCH(bool, backendFails);
        QFETCH(QString, target);
        QFETCH(int, asked);
        QFETCH(QString, messageStart);
        if (backendFails)
            m_backend->failures.insert(u"export_library"_s, RPCClientError::Case::serverError);
        else
            m_backend->results.insert(u"export_library"_s, JSONValue::object({{u"content"_s, u"[]"_s}}));
        QTemporaryDir dir;
        const QString path = target.isEmpty() ? QString() : dir.filePath(target);
        int panels = 0;
        m_model->exportAllSongs([&panels, &path] {
            ++panels;
            return path;
        });
        QTRY_VERIFY(!m_model->isImporting());
        QCOMPARE(panels, asked);
        if (messageStart.isEmpty())
            QCOMPARE(m_model->importMessage(), std::nullopt);
        else
            QVERIFY2(m_model->importMessage().value_or(QString()).startsWith(messageStart),
                     qPrintable(m_model->importMessage().value_or(QString())));
    }

    // Two imports of one drop at once: the flag holds until the last one ends.
    void isImportingCountsConcurrentImports()
    {
        m_backend->results.insert(u"analyze_audio"_s, TestKit::json(R"({"analysis":{}})"));
        m_backend->results.insert(u"import_song_file"_s, TestKit::json(R"({"id":"t"})"));
        // Only the audio file's key is held, so the song file import finishes first while the drop
        // is still importing.
        m_backend->heldKeys.insert(u"analyze_audio:/music/a.mp3"_s);
        m_backend->keyedResults.insert(u"analyze_audio:/music/a.mp3"_s, TestKit::json(R"({"analysis":{}})"));
        QSignalSpy importing(m_model.get(), &LibraryModel::isImportingChanged);
        // The local mp3 goes to analyze_audio and b.MD, with its upper-case extension, to
        // import_song_file. The web URL and the pdf are not sent.
        m_model->handleDrop({QUrl::fromLocalFile(u"/music/a.mp3"_s), QUrl::fromLocalFile(u"/music/b.MD"_s),
                             QUrl(u"https://example.com/c.txt"_s), QUrl::fromLocalFile(u"/music/d.pdf"_s)});
        QTRY_COMPARE(callsOf(u"import_song_file"_s), 1);
        QTest::qWait(20);
        // The audio import is still held after the song file's import ended, and the flag is still
        // on.
        QVERIFY(m_model->isImporting());
        m_backend->heldKeys.clear();
        QTRY_VERIFY(!m_model->isImporting());
        // The flag turns on once and off once for the whole drop, not once per import.
        QCOMPARE(importing.size(), 2);
        QCOMPARE(callsOf(u"analyze_audio"_s), 1);
        QCOMPARE(m_backend->calls.size(), 3); // two imports and one reload for the drop
        QCOMPARE(m_backend->calls.last().method, u"list_songs"_s);
    }

    void remoteDropsAreRefused()
    {
        // Neither URL is a local file, so nothing is sent and the flag never turns on.
        m_model->handleDrop({QUrl(u"https://example.com/song.txt"_s), QUrl(u"smb://server/share/song.mp3"_s)});
        QTest::qWait(20);
        QVERIFY(m_backend->calls.isEmpty());
        QVERIFY(!m_model->isImporting());
    }

    // Every message has its own timer, which clears whatever message shows when it ends.
    void messagesClearOnTheirOwnTimers()
    {
        // The first message's timer ends at 300 ms, about 150 ms after "second" appeared. It
        // clears "second" long before that message's own 300 ms, hence the 280 ms bound.
        m_model->setImportMessageMs(300);
        m_model->showImportMessage(u"first"_s);
        QTest::qWait(150);
        QElapsedTimer second;
        second.start();
        m_model->showImportMessage(u"second"_s);
        QCOMPARE(m_model->importMessage(), u"second"_s);
        QTRY_COMPARE(m_model->importMessage(), std::nullopt);
        QVERIFY2(second.elapsed() < 280, qPrintable(QString::number(second.elapsed())));
    }

    // A failure is not cleared by the timer of a message before it, and stays its own, longer time.
    void failuresStayToBeRead()
    {
        // The import message's timer ends at 200 ms, 100 ms into the failure, and must not clear
        // it. The failure is still shown at 250 ms and clears no sooner than its own 600 ms; the
        // 590 bound allows for timer slack.
        m_model->setImportMessageMs(200);
        m_model->setFailureMessageMs(600);
        m_model->showImportMessage(u"Imported!"_s);
        QTest::qWait(100);
        QElapsedTimer shown;
        shown.start();
        m_model->showFailureMessage(u"Import failed: x"_s);
        QTest::qWait(250);
        QCOMPARE(m_model->importMessage(), u"Import failed: x"_s);
        QTRY_COMPARE(m_model->importMessage(), std::nullopt);
        QVERIFY2(shown.elapsed() >= 590, qPrintable(QString::number(shown.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestLibraryModel)
#include "tst_librarymodel.moc"
