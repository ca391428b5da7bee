// Every write the screens send, against the stand-in backend made to fail it four ways: an
// error answer, an answer later than the call's time-out, dying as the call arrives (nothing
// done) and dying after doing it (the answer lost). Each cell drives the write through the
// model the screen uses and checks that the backend is answering again, that what the model
// shows is what the backend stored, that nothing was made twice, and that the call's outcome
// (done, or a failure) matches what the backend did. Each fault is its own test function, so
// the four columns run side by side.

#include "bridge/AppLog.h"
#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/records/ConfigResponse.h"
#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "library/core/LibraryModel.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The four ways the backend fails a write; runCell turns each into one environment hook.
enum class Fault { error, timeOut, crashBefore, crashAfter };

// Ceiling for every awaited call; the library-model writes report "still running" once it passes.
constexpr int callMs = 60000;
// The faulty write's time-out in these tests, and how late its answer comes.
constexpr double shortTimeout = 1.0;
// answerDelay is larger than shortTimeout, so the call gives up before the answer arrives.
constexpr double answerDelay = 2.5;

// Declared ahead because Write's functions take a Cell.
struct Cell;

// One write: what it needs in place, how the screen's model sends it, and whether the backend
// holds its change.
struct Write
{
    // Backend method name: it names the data row, is the hook's value, keys the short time-out and
    // is what gets counted among the sent methods.
    QString method;
    // The screen reloads the library itself after this write (the view model does not).
    bool screenReloads = false;
    // Whether runCell creates a song or a source before the write, filling songId and songStamp or
    // sourceId.
    bool seedSong = false;
    bool seedSource = false;
    // Sends the write; empty when it succeeded, else the failure's text.
    std::function<QString(Cell &)> send;
    // Whether the backend holds the write's change (read straight from the backend).
    std::function<bool(Cell &)> landed;
    // How many of what the write makes the backend holds (never more than one).
    std::function<int(Cell &)> made;
};

struct Cell
{
    // Every check below reads the backend through raw, so it sees stored data and not what the
    // models show.
    TestKit::FakeBackend &backend;
    LibraryModel &library;
    QString songId;
    QString songStamp;
    QString sourceId;

    // Any failed call or missing result gives an undefined value, which reads as an empty array or
    // object, so for example songStored reports false.
    QJsonValue raw(const QString &method, std::optional<JSONValue> params = std::nullopt)
    {
        auto out = TestKit::finish(backend.send(method, std::move(params), 15), callMs);
        if (!out.value || !out.value->result)
            return QJsonValue();
        return out.value->result->qt();
    }
    QJsonArray storedSongs() { return raw(u"list_songs"_s).toArray(); }
    QJsonObject storedSong() { return raw(u"get_song"_s, JSONValue::object({{u"id"_s, songId}})).toObject(); }
    QJsonArray storedSources() { return raw(u"list_sources"_s).toArray(); }
    bool songStored()
    {
        const QJsonArray songs = storedSongs();
        return std::any_of(songs.begin(), songs.end(),
                           [&](const QJsonValue &song) { return song.toObject().value(u"id"_s).toString() == songId; });
    }
    std::optional<QJsonObject> storedSource()
    {
        const QJsonArray sources = storedSources();
        for (const QJsonValue &source : sources)
            if (source.toObject().value(u"id"_s).toString() == sourceId)
                return source.toObject();
        return std::nullopt;
    }
    // Counts titles by prefix, so every copy whose title starts with the given text is counted;
    // the bool adds as 0 or 1.
    int songsTitled(const QString &title)
    {
        int count = 0;
        const QJsonArray songs = storedSongs();
        for (const QJsonValue &song : songs)
            count += song.toObject().value(u"title"_s).toString().startsWith(title);
        return count;
    }
};

template <typename T>
QString failureOf(const TestKit::Outcome<T> &outcome)
{
    // Empty means success; otherwise the readable errorText is preferred over the bare error.
    if (outcome.error.isEmpty())
        return QString();
    return outcome.errorText.isEmpty() ? outcome.error : outcome.errorText;
}

// A song write: done when the backend's song changed since it was loaded.
Write songWrite(const QString &method, std::function<QCoro::Task<Song>(BackendViewModel &, QString)> call)
{
    // Positional fields: no screen reload, needs a seed song, no source; made is left empty
    // because these edits create nothing, so the made checks are skipped.
    return Write{method, false, true, false,
                 [call](Cell &cell) { return failureOf(TestKit::finish(call(cell.backend, cell.songId), callMs)); },
                 [](Cell &cell) {
                     // songStamp is updated_at as loaded before the write; any change counts as
                     // landed.
                     return cell.storedSong().value(u"updated_at"_s).toString() != cell.songStamp;
                 },
                 {}};
}

// Each adapter puts one view-model call behind the shared signature taking the backend and a song
// id.
QCoro::Task<Song> chords(BackendViewModel &backend, QString id) { return backend.generateChords(id); }
QCoro::Task<Song> tabs(BackendViewModel &backend, QString id) { return backend.generateTabs(id); }
QCoro::Task<Song> refine(BackendViewModel &backend, QString id) { return backend.refineSong(id); }
QCoro::Task<Song> ecosystem(BackendViewModel &backend, QString id)
{
    return backend.generateEcosystem(id, std::nullopt);
}
QCoro::Task<Song> rename(BackendViewModel &backend, QString id)
{
    return backend.updateSong(id, {{u"title"_s, JSONValue(u"Renamed Song"_s)}});
}

// Built fresh on each call; matrix_data and runCell both call it, so index i names the same write
// in both as long as the order holds.
QList<Write> writes()
{
    const QString feed = u"https://example.org/harbour/feed.xml"_s;
    QList<Write> all;
    all.append(songWrite(u"update_song"_s, &rename));
    all.append(songWrite(u"generate_chords"_s, &chords));
    all.append(songWrite(u"generate_tabs"_s, &tabs));
    all.append(songWrite(u"refine_song"_s, &refine));
    all.append(songWrite(u"generate_ecosystem"_s, &ecosystem));
    // No seed is needed; made counts songs titled "Harbour Lights", so a create done twice shows
    // as 2.
    all.append(Write{u"create_song"_s, false, false, false,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(
                             cell.backend.createSong(JSONValue::object({{u"title"_s, u"Harbour Lights"_s}})), callMs));
                     },
                     [](Cell &cell) { return cell.songsTitled(u"Harbour Lights"_s) > 0; },
                     [](Cell &cell) { return cell.songsTitled(u"Harbour Lights"_s); }});
    // A copy of the seed song is found by its title beginning "Seed Song (v".
    all.append(Write{u"duplicate_song"_s, false, true, false,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(cell.backend.duplicateSong(cell.songId), callMs));
                     },
                     [](Cell &cell) { return cell.songsTitled(u"Seed Song (v"_s) > 0; },
                     [](Cell &cell) { return cell.songsTitled(u"Seed Song (v"_s); }});
    // The screen reloads after explore, so the retry path re-lists songs before comparing. Any
    // stored song counts as landed since no seed exists.
    all.append(Write{u"explore"_s, true, false, false,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(
                             cell.backend.explore(JSONValue::object({{u"prompt"_s, u"harbour lights"_s}})), callMs));
                     },
                     [](Cell &cell) { return !cell.storedSongs().isEmpty(); },
                     [](Cell &cell) { return int(cell.storedSongs().size()); }});
    all.append(Write{u"chat_lyrantis"_s, false, false, false,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(
                             cell.backend.chatLyrantis(u"Write a song about the harbour lights"_s, {}), callMs));
                     },
                     [](Cell &cell) { return !cell.storedSongs().isEmpty(); },
                     [](Cell &cell) { return int(cell.storedSongs().size()); }});
    // The library screen's own model: its row menu's Delete and Favorite.
    all.append(Write{u"delete_song"_s, false, true, false,
                     [](Cell &cell) {
                         // Requesting and then confirming runs the menu's two steps; the wait ends
                         // when the pending id clears, and a failure is read from the library's
                         // message only when it is flagged as one.
                         cell.library.requestDelete(cell.songId);
                         cell.library.confirmDelete();
                         if (!QTest::qWaitFor([&] { return !cell.library.pendingDeleteId(); }, callMs))
                             return u"still running"_s;
                         return cell.library.importMessageIsFailure() ? *cell.library.importMessage() : QString();
                     },
                     [](Cell &cell) { return !cell.songStored(); },
                     {}});
    all.append(Write{u"toggle_favorite"_s, false, true, false,
                     [](Cell &cell) {
                         // The seed song starts unfavorited, so landed means favorited became
                         // true.
                         cell.library.toggleFavorite(cell.songId);
                         if (!QTest::qWaitFor([&] { return !cell.library.isTogglingFavorite(cell.songId); }, callMs))
                             return u"still running"_s;
                         return cell.library.importMessageIsFailure() ? *cell.library.importMessage() : QString();
                     },
                     [](Cell &cell) { return cell.storedSong().value(u"favorited"_s).toBool(); },
                     {}});
    all.append(Write{u"add_source"_s, false, false, false,
                     [feed](Cell &cell) {
                         return failureOf(TestKit::finish(
                             cell.backend.addSource(u"rss"_s, feed, u"Harbour News"_s, u"news"_s, 3600), callMs));
                     },
                     [](Cell &cell) { return !cell.storedSources().isEmpty(); },
                     [](Cell &cell) { return int(cell.storedSources().size()); }});
    all.append(Write{u"update_source"_s, false, false, true,
                     [](Cell &cell) {
                         // Only enabled=false is sent; the null arguments leave the other fields
                         // alone.
                         return failureOf(TestKit::finish(cell.backend.updateSource(cell.sourceId, std::nullopt,
                                                                                   std::nullopt, std::nullopt, false),
                                                          callMs));
                     },
                     [](Cell &cell) {
                         const std::optional<QJsonObject> source = cell.storedSource();
                         // Landed needs the source still there and disabled; toBool(true) treats a
                         // missing field as enabled.
                         return source && !source->value(u"enabled"_s).toBool(true);
                     },
                     {}});
    all.append(Write{u"remove_source"_s, false, false, true,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(cell.backend.removeSource(cell.sourceId), callMs));
                     },
                     [](Cell &cell) { return !cell.storedSource(); },
                     {}});
    all.append(Write{u"set_config"_s, false, false, false,
                     [](Cell &cell) {
                         return failureOf(TestKit::finish(
                             cell.backend.setConfig({{u"temperature"_s, JSONValue(0.35)}}), callMs));
                     },
                     [](Cell &cell) {
                         // Compared within 1e-9 because the value comes back as a double.
                         return qAbs(cell.raw(u"get_config"_s).toObject().value(u"temperature"_s).toDouble() - 0.35)
                             < 1e-9;
                     },
                     {}});
    return all;
}

} // namespace

class TestWriteFaults : public QObject
{
    Q_OBJECT

    // What the model shows equals what the backend stored: the library, the sources, the song.
    static QString shownDiffers(Cell &cell)
    {
        // Both lists are built as "id:title", with "*" for a favorite, in the order each side
        // returns them, so order counts as well as content.
        QStringList shown;
        for (const SongSummary &song : cell.backend.librarySongs())
            shown.append(song.id + u':' + song.title + (song.favorited ? u"*"_s : QString()));
        QStringList stored;
        const QJsonArray songs = cell.storedSongs();
        for (const QJsonValue &entry : songs) {
            const QJsonObject song = entry.toObject();
            stored.append(song.value(u"id"_s).toString() + u':' + song.value(u"title"_s).toString()
                          + (song.value(u"favorited"_s).toBool() ? u"*"_s : QString()));
        }
        if (shown != stored)
            return u"library shows "_s + shown.join(u", "_s) + u" but the backend holds "_s + stored.join(u", "_s);
        // Sources are compared by id, with " paused" added for a disabled one.
        QStringList shownSources;
        for (const ContentSourceInfo &source : cell.backend.contentSources())
            shownSources.append(source.id + (source.enabled ? u""_s : u" paused"_s));
        QStringList storedSources;
        const QJsonArray sources = cell.storedSources();
        for (const QJsonValue &entry : sources)
            storedSources.append(entry.toObject().value(u"id"_s).toString()
                                 + (entry.toObject().value(u"enabled"_s).toBool(true) ? u""_s : u" paused"_s));
        if (shownSources != storedSources)
            return u"sources show "_s + shownSources.join(u", "_s) + u" but the backend holds "_s
                + storedSources.join(u", "_s);
        // Empty when both sides match, so the QTRY comparisons retry until the model catches up.
        return QString();
    }

    void matrix_data()
    {
        // One row per write, named by its method and carrying its index.
        QTest::addColumn<int>("index");
        const QList<Write> all = writes();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all[i].method)) << i;
    }

    void runCell(Fault fault)
    {
        TESTKIT_REQUIRE_STAND_IN();
        QFETCH(int, index);
        const Write write = writes().at(index);
        const QByteArray method = write.method.toUtf8();

        // The backend reads these variables at start, so they must be set before start.
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        // Picks the hook for the fault; its value is the method, with "=2.5" added for the delay,
        // e.g. "update_song=2.5".
        const char *hook = fault == Fault::error ? "LYRANTIS_TEST_ERROR"
            : fault == Fault::timeOut            ? "LYRANTIS_TEST_DELAY"
            : fault == Fault::crashBefore        ? "LYRANTIS_TEST_CRASH"
                                                 : "LYRANTIS_TEST_CRASH_AFTER";
        const QByteArray value =
            fault == Fault::timeOut ? method + '=' + QByteArray::number(answerDelay) : method;

        TestKit::FakeBackend backend{TestKit::FakeBackend::Mode::passThrough};
        LibraryModel library(&backend);
        library.setFailureMessageMs(600000);
        Cell cell{backend, library, {}, {}, {}};
        // The hook is in the first backend's environment; one restarted after a crash runs
        // without it. The seeds below use other methods than the write's own.
        qputenv(hook, value);
        backend.start();
        qunsetenv(hook);
        // The backend must be connected and done auto-ingesting before the seed calls go out.
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend.isAutoIngesting(), 20000);
        if (write.seedSong) {
            auto made = TestKit::finish(backend.createSong(JSONValue::object({{u"title"_s, u"Seed Song"_s}})), callMs);
            QVERIFY2(made.value && made.value->id, qPrintable(made.errorText));
            cell.songId = *made.value->id;
            auto loaded = TestKit::finish(backend.getSong(cell.songId), callMs); // as the song's screen loads it
            QVERIFY(loaded.value);
            // The song is loaded as its screen loads it, and the stamp is kept to tell later
            // whether the write changed it.
            cell.songStamp = loaded.value->updatedAt.value_or(QString());
        }
        if (write.seedSource) {
            auto added = TestKit::finish(backend.addSource(u"rss"_s, u"https://example.org/seed/feed.xml"_s,
                                                           u"Seed Feed"_s, u"news"_s, 3600),
                                         callMs);
            QVERIFY2(added.value, qPrintable(added.errorText));
            cell.sourceId = added.value->id;
        }
        // Lists songs and sources so the models hold the starting picture that shownDiffers
        // compares against.
        QVERIFY(TestKit::run(backend.listSongs(), callMs));
        QVERIFY(TestKit::run(backend.listContentSources(), callMs));
        // Set after the seeds and only for this method, so the seed calls and every read made
        // through Cell keep the normal time-out.
        if (fault == Fault::timeOut)
            backend.shortTimeouts.insert(write.method, shortTimeout);

        const QString failure = write.send(cell);
        QVERIFY2(failure != u"still running"_s, "the write never ended");
        // Read at once, before a late answer or a restart can change what is stored.
        const bool landedAtEnd = write.landed(cell);

        switch (fault) {
        case Fault::error:
            // The injected error reaches the caller as the failure text, and nothing is stored.
            QVERIFY2(failure.contains(u"Injected failure"_s), qPrintable(failure));
            QVERIFY(!landedAtEnd);
            break;
        case Fault::timeOut:
            // Not there yet when the call gave up: a failure. Then it lands, and is caught up.
            QVERIFY2(!failure.isEmpty(), "a write not yet done was reported done");
            QVERIFY(!landedAtEnd);
            QTRY_VERIFY_WITH_TIMEOUT(write.landed(cell), 20000);
            break;
        case Fault::crashBefore:
            QVERIFY2(!failure.isEmpty(), "a write never done was reported done");
            QVERIFY(!landedAtEnd);
            // A write that never ran must not carry the "check the library" wording.
            QVERIFY2(!failure.contains(u"check the library"_s), qPrintable(failure));
            break;
        case Fault::crashAfter:
            // Done before the answer was lost: found out, and shown as done.
            QVERIFY2(landedAtEnd, "the hook did not let the write land");
            QVERIFY2(failure.isEmpty(), qPrintable(u"a write that was done reads as failed: "_s + failure));
            break;
        }
        // Alive, showing what the backend holds, nothing made twice.
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 20000);
        // A direct status call shows that the backend, possibly restarted, answers.
        QVERIFY(TestKit::finish(backend.send(u"status"_s, std::nullopt, 15), callMs).value);
        QTRY_COMPARE_WITH_TIMEOUT(shownDiffers(cell), QString(), 20000);
        // Only writes that create something have made; a crash or timeout must not leave two
        // copies.
        if (write.made)
            QVERIFY(write.made(cell) <= 1);
        // The method was sent only once: the write was not resent after the fault.
        QCOMPARE(backend.methods().count(write.method), 1);

        if (fault == Fault::crashBefore) {
            // The user's Retry reaches the restarted backend and does it once.
            const QString retried = write.send(cell);
            QVERIFY2(retried.isEmpty(), qPrintable(retried));
            // The screen reloads after explore, since the view model does not; the reload is done
            // by hand here.
            if (write.screenReloads)
                QVERIFY(TestKit::run(backend.listSongs(), callMs));
            QVERIFY(write.landed(cell));
            QTRY_COMPARE_WITH_TIMEOUT(shownDiffers(cell), QString(), 20000);
            if (write.made)
                QCOMPARE(write.made(cell), 1);
        }
        backend.shutdown();
    }

private Q_SLOTS:
    // Clears every hook from the inherited environment so none reaches the first backend by
    // accident.
    void initTestCase()
    {
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR", "LYRANTIS_TEST_CRASH_AFTER"})
            qunsetenv(hook);
    }

    // Each fault has its own slot sharing the same rows, one per write.
    void errorAnswer_data() { matrix_data(); }
    void errorAnswer() { runCell(Fault::error); }
    void lateAnswer_data() { matrix_data(); }
    void lateAnswer() { runCell(Fault::timeOut); }
    void crashBefore_data() { matrix_data(); }
    void crashBefore() { runCell(Fault::crashBefore); }
    void crashAfter_data() { matrix_data(); }
    void crashAfter() { runCell(Fault::crashAfter); }
};

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_write_faults.moc"
