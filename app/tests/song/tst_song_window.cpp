// The song window's content: one get_song load, "Loading song...", the song, or "Song not
// found", and a title that follows the shown song; and a stand-in song with its audio.

#include "song/FakeAudioPlayer.h"
#include "song/SongFixtures.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/AppLog.h"
#include "shell/AppContext.h"
#include "shell/SongWindow.h"
#include "song/AudioFileBox.h"
#include "song/AudioPlayerView.h"
#include "song/SongView.h"
#include "song/SongWindowView.h"
#include "bridge/AppSettings.h"
#include "song/core/SongEditDraft.h"
#include "ui/FailureNotice.h"
#include "ui/Color.h"
#include "ui/TagChip.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Returns true only when some QLabel under root has exactly this text and would be visible once
// root is shown. isVisibleTo ignores whether root itself is on screen, so a label inside a window
// that is not yet shown still counts, while a hidden placeholder label does not. Text in buttons,
// line edits or other widgets is never found.
bool shows(const QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(const_cast<QWidget *>(root)))
            return true;
    return false;
}

// Reads the title label drawn inside the song view, as opposed to SongWindowView::title(), so a
// test can check that both agree. It gives an empty string while no song view exists (still
// loading, or the load failed) and when no child named "songTitle" is found.
QString shownTitle(const SongWindowView &view)
{
    if (!view.songView())
        return {};
    auto *label = view.songView()->content()->findChild<QLabel *>(u"songTitle"_s);
    return label ? label->text() : QString();
}

} // namespace

class SongWindowTest : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before it constructs the QApplication, so the isolated environment is
    // in place before the application or any settings object reads it.
    static void initMain() { TestKit::isolateEnvironment(); }

private Q_SLOTS:
    // Without this, closing a song window in one test would end the event loop that later tests
    // still rely on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // init runs before every test function and cleanup after each, so every test starts with the
    // same player setup. standInSongWithAudio clears the factory itself at its start.
    void init() { FakeAudioPlayer::install(); }
    void cleanup() { AudioPlayerView::setPlayerFactory({}); }

    void loadsOnceAndShowsTheSong()
    {
        // The backend is a local object passed to the view by pointer. Declared first, it is
        // destroyed last, so it outlives the view.
        TestKit::FakeBackend backend;
        backend.results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        // The held set keeps get_song's reply back until held is cleared below, which leaves time
        // to observe the loading state.
        backend.held.insert(u"get_song"_s);
        // Constructing the view sends nothing; the load starts when the view is first shown, as
        // the next check confirms.
        SongWindowView view(u"song-2024-06-14-0007"_s, &backend);
        QSignalSpy titles(&view, &SongWindowView::titleChanged);
        QVERIFY(backend.calls.isEmpty()); // nothing before it comes on screen
        view.resize(700, 600);
        view.show();
        QVERIFY(view.isLoading());
        QVERIFY(shows(&view, u"Loading song..."_s));
        QCOMPARE(view.title(), u"Song"_s);
        // Exactly one call is made: get_song, carrying the song id as its "id" parameter and a
        // timeout of 10.0.
        QCOMPARE(backend.methods(), QStringList{u"get_song"_s});
        QCOMPARE(backend.calls.first().params->qt().toObject().value(u"id"_s).toString(), u"song-2024-06-14-0007"_s);
        QCOMPARE(backend.calls.first().timeout, 10.0);

        backend.held.clear();
        // QTRY_VERIFY keeps the event loop running until the released reply has been handled.
        QTRY_VERIFY(!view.isLoading());
        QVERIFY(view.songView());
        QVERIFY(view.songView()->isVisible());
        QVERIFY(!shows(&view, u"Loading song..."_s));
        QCOMPARE(shownTitle(view), u"Porch Light in June"_s);
        QCOMPARE(view.title(), u"Porch Light in June"_s);
        // titleChanged fired exactly once, with the loaded title. The placeholder "Song" present
        // from construction emitted nothing.
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first().first().toString(), u"Porch Light in June"_s);

        // Shown again: no second load.
        view.hide();
        // Hiding and showing again must not reload. The qWait gives any queued load a chance to be
        // sent before the calls are counted.
        view.show();
        QTest::qWait(20);
        QCOMPARE(backend.calls.size(), 1);
    }

    void untitledSong()
    {
        TestKit::FakeBackend backend;
        // The empty fixture has no title, so both the window title and the drawn title fall back
        // to "Untitled" rather than keeping the "Song" placeholder.
        backend.results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_empty.json")));
        SongWindowView view(u"song-empty"_s, &backend);
        view.show();
        QTRY_VERIFY(!view.isLoading());
        QCOMPARE(view.title(), u"Untitled"_s);
        QCOMPARE(shownTitle(view), u"Untitled"_s);
    }

    // Only the backend's answer that it has no such song is "Song not found"; any other failure
    // is said with Retry.
    void failedLoad_data()
    {
        // failure holds an RPCClientError::Case as an int. -1 registers neither a failure nor a
        // result for get_song.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("notFound");
        // The first two rows differ only in notFound. Both fail with a server error, and only the
        // not-found server code turns one of them into "Song not found".
        QTest::newRow("no such song") << int(RPCClientError::Case::serverError) << true;
        QTest::newRow("another server error") << int(RPCClientError::Case::serverError) << false;
        QTest::newRow("time-out") << int(RPCClientError::Case::timeout) << false;
        QTest::newRow("backend down") << int(RPCClientError::Case::processNotRunning) << false;
        QTest::newRow("invalid response") << int(RPCClientError::Case::invalidResponse) << false;
        QTest::newRow("no result") << -1 << false;
    }
    void failedLoad()
    {
        QFETCH(int, failure);
        QFETCH(bool, notFound);
        TestKit::FakeBackend backend;
        if (failure >= 0)
            backend.failures.insert(u"get_song"_s, RPCClientError::Case(failure));
        if (notFound)
            backend.serverCode = RPCClientError::notFoundCode;
        SongWindowView view(u"missing"_s, &backend);
        QSignalSpy titleChanges(&view, &SongWindowView::titleChanged);
        view.show();
        QTRY_VERIFY(!view.isLoading());
        // After any failure no song is kept, no SongView is built, the title stays "Song" and
        // titleChanged never fires. The not-found text and the load-failure notice are never
        // visible together.
        QCOMPARE(view.song(), std::nullopt);
        QCOMPARE(shows(&view, u"Song not found"_s), notFound);
        QCOMPARE(view.loadFailure()->isVisibleTo(&view), !notFound);
        if (!notFound) {
            // Each other failure gets a message with this prefix and an action button.
            QVERIFY(view.loadFailure()->text().startsWith(u"Could not load this song: "_s));
            QVERIFY(view.loadFailure()->actionButton());
        }
        QCOMPARE(view.songView(), nullptr);
        QCOMPARE(view.title(), u"Song"_s);
        QVERIFY(titleChanges.isEmpty());
    }

    // A save the backend refuses (the song deleted in another window) makes the window check
    // the song: gone, it shows "Song not found"; still there, the form stays with its error.
    // A lost connection is no sign of a deleted song.
    void refusedSaveOfADeletedSong_data()
    {
        // saveFailure is the Case that update_song fails with. gone makes the follow-up get_song
        // fail with a server error. notFound sets the fake backend's server code to the not-found
        // code.
        QTest::addColumn<int>("saveFailure");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("deleted in another window") << int(RPCClientError::Case::serverError) << true << true;
        QTest::newRow("refused, the song still there") << int(RPCClientError::Case::serverError) << false << false;
        // Here gone is true, yet the expected get_song count below is 1, so a lost connection
        // triggers no follow-up check at all.
        QTest::newRow("backend down") << int(RPCClientError::Case::processNotRunning) << true << false;
    }

    void refusedSaveOfADeletedSong()
    {
        QFETCH(int, saveFailure);
        QFETCH(bool, gone);
        QFETCH(bool, notFound);
        TestKit::FakeBackend backend;
        backend.results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        SongWindowView view(u"song-2024-06-14-0007"_s, &backend);
        view.resize(700, 600);
        view.show();
        // Waiting for exposure and for the song view, then flushing pending layout requests, gives
        // the Edit button its final geometry before mouseClick aims at it.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.songView() && view.songView()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // laid out
        QTest::mouseClick(TestKit::findShownByAccessibleName<QToolButton>(&view, u"Edit song"_s), Qt::LeftButton);
        QVERIFY(view.songView()->isEditing());
        auto *title = TestKit::findShownByAccessibleName<QLineEdit>(&view, u"Song title"_s);
        title->setFocus();
        // Typing makes the form differ from the stored song, so Save has a change to send.
        QTest::keyClicks(title, u" again"_s);

        // The failures are registered only after the first load has succeeded, so they affect just
        // the save and the check that follows it.
        backend.failures.insert(u"update_song"_s, RPCClientError::Case(saveFailure));
        if (gone)
            backend.failures.insert(u"get_song"_s, RPCClientError::Case::serverError);
        if (notFound)
            backend.serverCode = RPCClientError::notFoundCode;
        QTest::mouseClick(TestKit::findShownByAccessibleName<QToolButton>(&view, u"Save changes"_s), Qt::LeftButton);
        // isSaving turns false once the refused save is handled. The follow-up get_song may still
        // be pending at that point, which is why the not-found case waits with QTRY.
        QTRY_VERIFY(!view.songView()->isSaving());
        if (notFound) {
            QTRY_VERIFY(shows(&view, u"Song not found"_s));
            QCOMPARE(view.song(), std::nullopt);
        } else {
            // The fixed wait gives any follow-up check time to finish before the test asserts that
            // the form is still shown.
            QTest::qWait(50);
            QVERIFY(!shows(&view, u"Song not found"_s));
            QVERIFY(view.songView()->isEditing());
            QVERIFY(view.songView()->saveError().has_value());
        }
        // A server-error refusal leads to exactly one extra get_song, 2 in total with the first
        // load. A lost connection leads to none, 1 in total.
        QCOMPARE(backend.methods().count(u"get_song"_s), saveFailure == int(RPCClientError::Case::serverError) ? 2 : 1);
    }

    // The song open with unsaved edits in its window is deleted (from the library, through
    // the backend view model): the window says so and keeps the edited text, which can still be
    // copied but no longer be saved; the song's stored draft goes and does not come back, while
    // another song's draft stays.
    void deletedWhileEditedKeepsTheText()
    {
        const QString id = u"song-2024-06-14-0007"_s;
        auto *backend = new TestKit::FakeBackend;
        backend->results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        AppContext context(backend, nullptr, nullptr, nullptr);
        // AppSettings::instance() is the settings object the window's drafts go to as well. A
        // draft for another song is saved first, so the test can show that the deletion removes
        // only this song's draft.
        AppSettings *settings = AppSettings::instance();
        EditSnapshot other;
        other.title = u"Other draft"_s;
        SongEditDraft::save(*settings, u"other-song"_s, other);

        SongWindow *window = SongWindow::open(&context, id);
        auto *view = window->findChild<SongWindowView *>();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(view->songView() && view->songView()->isVisible());
        SongView *song = view->songView();
        // A 10 ms draft interval lets the timer store the edited form quickly, so the songIds wait
        // below finishes soon.
        song->setDraftInterval(std::chrono::milliseconds(10));
        // Ctrl+E sent to the window's handle enters edit mode and, as the next checks show, puts
        // focus in the title field.
        QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(song->isEditing());
        auto *title = TestKit::findShownByAccessibleName<QLineEdit>(view, u"Song title"_s);
        QCOMPARE(QApplication::focusWidget(), title);
        QTest::keyClicks(title, u" again"_s);
        const QString edited = title->text();
        QVERIFY(edited.endsWith(u" again"_s));
        QTRY_VERIFY(SongEditDraft::songIds(*settings).contains(id));

        // The draft for id is already gone when run() returns true; it is checked with plain
        // QVERIFY, without waiting for more events.
        QVERIFY(TestKit::run(backend->deleteSong(id)));
        QVERIFY(!SongEditDraft::songIds(*settings).contains(id));
        QCOMPARE(SongEditDraft::load(*settings, u"other-song"_s).value_or(EditSnapshot()).title, u"Other draft"_s);
        // The window says so where it says its failures, and keeps the edit.
        auto *notice = view->findChild<FailureNotice *>(u"saveError"_s);
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), u"This song was deleted. Your edits stay here so you can copy them, "
                                 u"but they can no longer be saved."_s);
        QVERIFY(song->isEditing());
        QCOMPARE(title->text(), edited);
        // Save stays disabled, while Ctrl+A still selects the whole edited text, so it can be
        // copied.
        QVERIFY(!TestKit::findShownByAccessibleName<QToolButton>(view, u"Save changes"_s)->isEnabled());
        title->setFocus();
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(title->selectedText(), edited);
        // No draft comes back: not from the timer, not from the window's close.
        QTest::keyClicks(title, u"x"_s, Qt::NoModifier);
        QVERIFY(!song->isDraftTimerActive());
        window->close();
        QVERIFY(!SongEditDraft::songIds(*settings).contains(id));
        QCOMPARE(backend->methods().count(u"update_song"_s), 0);
    }

    void callbackReplacesTheSong()
    {
        TestKit::FakeBackend backend;
        backend.results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        SongWindowView view(u"song-2024-06-14-0007"_s, &backend);
        view.show();
        QTRY_VERIFY(view.songView());
        SongView *screen = view.songView();
        // onSongUpdated returns a callback. Calling it with a changed Song retitles the window and
        // the drawn title in place, keeps the same SongView and makes no backend call.
        QVERIFY(screen->onSongUpdated());
        Song edited = SongFixtures::full();
        edited.title = u"Porch Light (edited)"_s;
        screen->onSongUpdated()(edited);
        QCOMPARE(view.title(), u"Porch Light (edited)"_s);
        QCOMPARE(shownTitle(view), u"Porch Light (edited)"_s);
        QCOMPARE(view.songView(), screen);
        // With the title optional reset, the window title falls back to "Untitled".
        edited.title.reset();
        screen->onSongUpdated()(edited);
        QCOMPARE(view.title(), u"Untitled"_s);
        QCOMPARE(backend.calls.size(), 1);
    }

    void windowTitleFollowsTheSong()
    {
        auto *backend = new TestKit::FakeBackend;
        backend->results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        // Holding get_song lets the test see the window's placeholder title "Song" before the
        // reply arrives.
        backend->held.insert(u"get_song"_s);
        AppContext context(backend, nullptr, nullptr, nullptr);
        SongWindow *window = SongWindow::open(&context, u"song-2024-06-14-0007"_s);
        QCOMPARE(window->windowTitle(), u"Song"_s);
        auto *view = window->findChild<SongWindowView *>();
        QVERIFY(view);
        QCOMPARE(view->songId(), u"song-2024-06-14-0007"_s);
        backend->held.clear();
        // The window title follows the view's title once the released reply has been handled.
        QTRY_COMPARE(window->windowTitle(), u"Porch Light in June"_s);
        // A screen reader lists it as a window named by its title.
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), u"Porch Light in June"_s);
        // closeAll closes the windows opened for this context before the context goes out of
        // scope.
        SongWindow::closeAll(&context);
    }

    // The tag chips of a song window are drawn in the colour they have in a main window.
    void tagChipsInTheBrandAccent()
    {
        auto *backend = new TestKit::FakeBackend;
        backend->results.insert(u"get_song"_s, JSONValue::fromQt(SongFixtures::json("song_full.json")));
        AppContext context(backend, nullptr, nullptr, nullptr);
        SongWindow *window = SongWindow::open(&context, u"song-2024-06-14-0007"_s);
        auto *view = window->findChild<SongWindowView *>();
        QTRY_VERIFY(view->songView());
        const QList<TagChip *> chips = view->songView()->content()->findChildren<TagChip *>();
        // The full fixture gives three chips. Each chip's first QLabel must have
        // Color::brandAccent() as its active WindowText colour.
        QCOMPARE(chips.size(), 3);
        for (TagChip *chip : chips) {
            const QLabel *label = chip->findChild<QLabel *>();
            QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), Color::brandAccent());
        }
        SongWindow::closeAll(&context);
    }

    // A stand-in song with rendered audio: the window shows it and the Qt Multimedia player
    // opens its file.
    void standInSongWithAudio()
    {
        TESTKIT_REQUIRE_STAND_IN();
        // Clears the factory that init() installed, so the audio box builds its default player.
        // That player must report a real duration below.
        AudioPlayerView::setPlayerFactory({});
        // Both variables are set before backend.start(), so they are already in the environment
        // when the pass-through backend starts.
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        QStringList errors;
        // The sink keeps only lines that begin with "[ERROR] AudioPlayer". The lambda captures
        // errors by reference, and the sink is cleared again at the end of the test.
        AppLog::setSink([&errors](const QByteArray &bytes) {
            for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
                if (line.startsWith(u"[ERROR] AudioPlayer"_s))
                    errors.append(line);
        });
        TestKit::FakeBackend backend(TestKit::FakeBackend::Mode::passThrough);
        backend.start();
        const JSONValue fields = JSONValue::object({
            {u"title"_s, u"Lanterns on the River"_s},
            {u"bpm"_s, qint64(120)},
            {u"key"_s, u"G major"_s},
            {u"lyrics"_s, u"[VERSE 1]\nWe walked the river path at night\n\n[CHORUS]\nHold on to the light"_s},
        });
        // Each backend call gets a 20000 ms limit. The song id comes from the created song and is
        // used by every later call.
        auto created = TestKit::finish(backend.createSong(fields), 20000);
        QVERIFY2(created.value, qPrintable(created.error + u": "_s + created.errorText));
        const QString songId = *created.value->id;
        auto job = TestKit::finish(backend.generateAudio(songId, u"fast"_s, 1), 20000);
        QVERIFY2(job.value, qPrintable(job.errorText));
        std::optional<QString> audioFile;
        // Polls at most 100 times, waiting 100 ms after each status that is not yet complete, so
        // roughly 10 s of waiting plus call time. A "failed" status stops the test at once.
        for (int poll = 0; poll < 100 && !audioFile; ++poll) {
            auto checked = TestKit::finish(backend.checkAudioJob(*job.value), 20000);
            QVERIFY2(checked.value, qPrintable(checked.errorText));
            QVERIFY(checked.value->status != u"failed"_s);
            if (checked.value->status == u"completed"_s)
                audioFile = checked.value->audioFile;
            else
                QTest::qWait(100);
        }
        QVERIFY(audioFile);
        QMap<QString, JSONValue> update;
        update.insert(u"audio_file"_s, *audioFile);
        // Storing audio_file on the song makes the window's later get_song return it, so the audio
        // box has a file to open.
        auto updated = TestKit::finish(backend.updateSong(songId, update), 20000);
        QVERIFY2(updated.value, qPrintable(updated.errorText));

        SongWindowView view(songId, &backend);
        view.resize(700, 600);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QCOMPARE(view.title(), u"Lanterns on the River"_s);
        auto *box = view.songView()->content()->findChild<AudioFileBox *>();
        QVERIFY(box);
        QCOMPARE(box->audioPath(), *audioFile);
        QVERIFY(box->player());
        // The player object must appear within 10 s and report a positive duration within 5 s. The
        // total-time label must then show something other than "0:00".
        QTRY_VERIFY_WITH_TIMEOUT(box->player()->player() != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(box->player()->duration() > 0, 5000);
        QVERIFY(box->player()->findChild<QLabel *>(u"totalTime"_s)->text() != u"0:00"_s);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

        // The backend is shut down and the log sink cleared before errors and backend go out of
        // scope.
        backend.shutdown();
        AppLog::setSink({});
    }
};

QTEST_MAIN(SongWindowTest)
#include "tst_song_window.moc"
