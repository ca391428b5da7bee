// The two hosts that replace their song (the library's detail pane and the song window):
// answers that arrive after the host has gone, a host given another song, the copy
// shortcut, and the line between the song screen and its action bar.

#include "song/FakeAudioPlayer.h"
#include "support/FakeBackend.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "library/SongDetailHost.h"
#include "song/AudioFileBox.h"
#include "song/AudioPlayerView.h"
#include "song/SongActionsView.h"
#include "song/SongView.h"
#include "ui/FailureNotice.h"
#include "song/SongWindowView.h"
#include "ui/testing/TestSeams.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

Song songA()
{
    Song song;
    song.id = u"a"_s;
    song.title = u"Alpha"_s;
    song.structure = QList<SongSection>{{u"verse"_s, u"one\\ntwo"_s}};
    return song;
}

// Differs from song A in id, title and section, so a switch between the two is visible in every
// field the tests read.
Song songB()
{
    Song song;
    song.id = u"b"_s;
    song.title = u"Bravo"_s;
    song.structure = QList<SongSection>{{u"chorus"_s, u"three"_s}};
    return song;
}

// Wraps the song's Qt JSON in the backend's JSONValue type, the form every scripted result takes.
JSONValue songJson(const Song &song)
{
    return JSONValue::fromQt(song.toJson());
}

// A host of either kind around a scripted backend, shown on screen with song A.
struct Host
{
    // A QPointer goes null if the widget is destroyed first, so the destructor's delete is then a
    // no-op.
    QPointer<QWidget> widget;
    // Exactly one of detail and window is set, chosen by kind; view() relies on this to pick the
    // right one.
    SongDetailHost *detail = nullptr;
    SongWindowView *window = nullptr;

    // Any kind other than "detail" builds a song window.
    Host(const QString &kind, TestKit::FakeBackend &backend)
    {
        if (kind == u"detail"_s) {
            detail = new SongDetailHost(&backend);
            detail->setSong(songA());
            widget = detail;
        } else {
            // The window loads its song by id through get_song, so the answer must be scripted
            // before the window is built.
            backend.results.insert(u"get_song"_s, songJson(songA()));
            window = new SongWindowView(songA().id.value(), &backend);
            widget = window;
        }
        widget->resize(700, 600);
        widget->show();
        // The window's song view exists only once the get_song answer has arrived, so the wait
        // comes before the layout checks.
        if (window)
            QTRY_VERIFY(window->songView());
        // Laid out, so clicks land where the controls are drawn.
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QApplication::processEvents();
    }
    ~Host() { delete widget.data(); }

    SongView *view() const { return detail ? detail->songView() : window->songView(); }
    // Takes the first SongActionsView found anywhere under the host widget.
    SongActionsView *actions() const { return widget->findChild<SongActionsView *>(); }
    Song shown() const { return view()->song(); }
};

// Returns null with a warning instead of failing, so each caller's own check or use decides the
// outcome.
template <typename T = QWidget>
T *named(const QWidget *root, const QString &name)
{
    T *found = TestKit::findShownByAccessibleName<T>(root, name);
    if (!found)
        qWarning("no shown widget named %s", qPrintable(name));
    return found;
}

// Opens the Theory menu with the mouse and clicks the item.
void chooseTheoryItem(SongView *view, const QString &item)
{
    auto *button = named<QToolButton>(view, u"Theory"_s);
    QVERIFY(button && button->isEnabled());
    // The button's click may not return while its menu is open, so a timer started before the
    // click finds the popup and clicks the item from inside.
    bool chosen = false;
    QTimer poll;
    poll.setInterval(5);
    // The view is the lambda's context, so the connection ends if the view is destroyed.
    QObject::connect(&poll, &QTimer::timeout, view, [&chosen, &poll, item] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Keeps polling every 5 ms until a popup menu is actually visible.
        if (!menu || !menu->isVisible())
            return;
        // Stopped before clicking so the item is chosen at most once.
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == item) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        // No action had the wanted object name: closing the menu lets the button's click return,
        // chosen stays false and the QTRY_VERIFY below fails.
        menu->close();
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(chosen);
}

void editTitleAndSave(SongView *view, const QString &title)
{
    // Clicking "Edit song" switches the view into its form, where the "Song title" field and "Save
    // changes" button are looked up.
    QTest::mouseClick(named<QToolButton>(view, u"Edit song"_s), Qt::LeftButton);
    auto *field = named<QLineEdit>(view, u"Song title"_s);
    QVERIFY(field);
    // Selecting all first makes the typed text replace the old title instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, title);
    QTest::mouseClick(named<QToolButton>(view, u"Save changes"_s), Qt::LeftButton);
}

QString shownTheoryError(SongView *view)
{
    auto *notice = view->findChild<FailureNotice *>(u"theoryError"_s);
    // An absent or hidden notice both give an empty string, so tests compare with QString() to
    // mean that no theory error is shown.
    return notice && notice->isVisibleTo(view) ? notice->text() : QString();
}

} // namespace

class SongHostsTest : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it constructs the application, so the isolation holds for
    // everything created later.
    static void initMain() { TestKit::isolateEnvironment(); }

private Q_SLOTS:
    // Hosts are deleted during tests; without this, closing the last window could quit the
    // application mid-run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { TestKit::resetSettings(); }

    void hostGoneWhileCallPending_data()
    {
        // Twelve rows: each of the two host kinds with each of the six backend methods.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method");
        for (const QString &kind : {u"detail"_s, u"window"_s}) {
            for (const QString &method : {u"duplicate_song"_s, u"refine_song"_s, u"generate_chords"_s, u"update_song"_s,
                                          u"export_song"_s, u"send_to_studio"_s}) {
                QTest::addRow("%s, %s", qPrintable(kind), qPrintable(method)) << kind << method;
            }
        }
    }

    // The answer comes after the host has gone: nothing happens, nothing crashes.
    void hostGoneWhileCallPending()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        TestSeams seams;
        TestKit::FakeBackend backend;
        Song copy = songA();
        copy.id = u"a2"_s;
        copy.title = u"Alpha (v2)"_s;
        // Every method gets an answer so whichever one is held has something to return; only the
        // row's method is held.
        backend.results.insert(u"duplicate_song"_s, songJson(copy));
        backend.results.insert(u"refine_song"_s, songJson(songA()));
        backend.results.insert(u"generate_chords"_s, songJson(songA()));
        backend.results.insert(u"update_song"_s, songJson(songA()));
        backend.results.insert(u"export_song"_s, JSONValue::object({{u"content"_s, u"x"_s}}));
        backend.results.insert(u"send_to_studio"_s, JSONValue::object({{u"sent"_s, true}}));
        backend.held.insert(method);

        auto host = std::make_unique<Host>(kind, backend);
        SongView *view = host->view();
        SongActionsView *actions = host->actions();
        // Each branch triggers the control that sends the row's method; the theory and edit paths
        // go through the helpers above.
        if (method == u"duplicate_song"_s) {
            QTest::mouseClick(named<QPushButton>(actions, u"Save as new version"_s), Qt::LeftButton);
        } else if (method == u"refine_song"_s) {
            QTest::mouseClick(named<QPushButton>(actions, u"Refine song"_s), Qt::LeftButton);
        } else if (method == u"generate_chords"_s) {
            chooseTheoryItem(view, u"theoryGenerateChords"_s);
        } else if (method == u"update_song"_s) {
            editTitleAndSave(view, u"Alpha, edited"_s);
        } else if (method == u"export_song"_s) {
            // Export is triggered through its action rather than by opening the export menu.
            actions->findChild<QAction *>(u"exportMarkdown"_s)->trigger();
        } else {
            QTest::mouseClick(named<QPushButton>(actions, u"Send to Studio"_s), Qt::LeftButton);
        }
        // Waiting until the backend has seen the call ensures it is pending, not yet sent, when
        // the host goes.
        QTRY_VERIFY(backend.methods().contains(method));

        // The host is destroyed before the held answer is released, so the answer can only arrive
        // after it has gone.
        host.reset();
        backend.held.clear();
        // The held call answers within a few milliseconds; its steps then find no host.
        QTest::qWait(100);
        // A late export answer would ask for a save dialog; no request means the answer did
        // nothing.
        QVERIFY(seams.fileDialogs().requests.isEmpty());
    }

    // A host given another song shows that song's state; work still running for the
    // earlier song finishes for it and never replaces the song shown now.
    void anotherSongShowsItsOwnState()
    {
        TestSeams seams;
        TestKit::FakeBackend backend;
        SongDetailHost host(&backend);
        // songUpdated must stay silent through this test, because every answer that arrives
        // belongs to a song no longer shown.
        QSignalSpy updates(&host, &SongDetailHost::songUpdated);
        host.resize(700, 600);
        host.setSong(songA());
        host.show();
        SongView *view = host.songView();
        SongActionsView *actions = host.findChild<SongActionsView *>();

        // A's theory error is A's.
        backend.failures.insert(u"generate_chords"_s, RPCClientError::Case::serverError);
        chooseTheoryItem(view, u"theoryGenerateChords"_s);
        QTRY_VERIFY(shownTheoryError(view).endsWith(u"Unknown provider"_s));
        // Switching to B hides A's error, and switching back shows it again, so the error is kept
        // per song rather than cleared.
        host.setSong(songB());
        QCOMPARE(shownTheoryError(view), QString());
        QVERIFY(!view->theoryError());
        host.setSong(songA());
        QVERIFY(shownTheoryError(view).endsWith(u"Unknown provider"_s));
        backend.failures.clear();

        // A's audio generation keeps A's menu busy, not B's.
        backend.held.insert(u"generate_audio"_s);
        chooseTheoryItem(view, u"theoryGenerateAudio"_s);
        QVERIFY(view->isGeneratingTheory());
        QVERIFY(!view->findChild<QToolButton *>(u"theoryMenuButton"_s)->isEnabled());
        // B's theory menu is enabled while A's work is still pending.
        host.setSong(songB());
        QVERIFY(!view->isGeneratingTheory());
        QVERIFY(view->findChild<QToolButton *>(u"theoryMenuButton"_s)->isEnabled());
        host.setSong(songA());
        QVERIFY(view->isGeneratingTheory());
        // The failure is set before the hold is cleared, so the held call ends with a timeout
        // error, which still ends A's busy state.
        backend.failures.insert(u"generate_audio"_s, RPCClientError::Case::timeout);
        backend.held.clear();
        QTRY_VERIFY(!view->isGeneratingTheory());
        backend.failures.clear();

        // A's chords and A's Refine finish while B is shown: B stays, and nothing goes
        // back to the library.
        Song chorded = songA();
        // A song A with a chord progression, so an answer that wrongly replaced the shown song
        // would change what the host holds.
        chorded.musicTheory = MusicTheory{};
        chorded.musicTheory->chordProgression = u"C - G"_s;
        backend.results.insert(u"generate_chords"_s, songJson(chorded));
        backend.results.insert(u"refine_song"_s, songJson(songA()));
        // Both calls stay pending while the host switches to B.
        backend.held.insert(u"generate_chords"_s);
        backend.held.insert(u"refine_song"_s);
        chooseTheoryItem(view, u"theoryGenerateChords"_s);
        QTest::mouseClick(named<QPushButton>(actions, u"Refine song"_s), Qt::LeftButton);
        QVERIFY(actions->isRefining());
        host.setSong(songB());
        // B's bar shows the "Refine song" button again instead of A's running refine.
        QVERIFY(!actions->isRefining());
        QVERIFY(named<QPushButton>(actions, u"Refine song"_s));
        QVERIFY(!view->isGeneratingTheory());
        backend.held.clear();
        // The wait lets both held answers arrive while B is shown; the checks below prove they
        // changed neither the host, the view, the bar nor the library.
        QTest::qWait(100);
        QCOMPARE(host.song()->id, songB().id);
        QCOMPARE(view->song().id, songB().id);
        QCOMPARE(actions->song().id, songB().id);
        QVERIFY(updates.isEmpty());
        QVERIFY(!actions->isRefining());

        // An export that fails for B shows under B only.
        backend.failures.insert(u"export_song"_s, RPCClientError::Case::timeout);
        actions->findChild<QAction *>(u"exportPlainText"_s)->trigger();
        QTRY_VERIFY(actions->refineError().has_value());
        host.setSong(songA());
        QVERIFY(!actions->refineError());
        // Both the stored error and its label are cleared for A, not only one of them.
        QVERIFY(!actions->findChild<QLabel *>(u"refineErrorLine"_s)->isVisible());

        // A save of A's edit that ends while B is shown leaves B alone.
        backend.held.insert(u"update_song"_s);
        backend.results.insert(u"update_song"_s, songJson(songA()));
        editTitleAndSave(view, u"Alpha, edited"_s);
        // The held update_song keeps A's save running while the host switches.
        QVERIFY(view->isSaving());
        host.setSong(songB());
        // Switching to B ends both the saving state and the edit form, so B is not shown in A's
        // half-finished edit.
        QVERIFY(!view->isSaving());
        QVERIFY(!view->isEditing());
        backend.held.clear();
        QTest::qWait(100);
        QCOMPARE(host.song()->id, songB().id);
        QVERIFY(updates.isEmpty());
    }

    // A Theory item chosen by the keys keeps the focus on Theory while it runs (busy, it
    // answers nothing): it never passes to "Edit song" beside it, and is still there after.
    void theoryKeepsTheFocusWhileBusy()
    {
        TestSeams seams;
        TestKit::FakeBackend backend;
        SongDetailHost host(&backend);
        host.resize(700, 600);
        host.setSong(songA());
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        SongView *view = host.songView();
        auto *theory = view->findChild<QToolButton *>(u"theoryMenuButton"_s);
        QVERIFY(theory);
        // TabFocusReason gives the button keyboard focus as Tab would, the state the Space key
        // below needs.
        theory->setFocus(Qt::TabFocusReason);
        QList<QPointer<QWidget>> focused;
        QObject watch; // goes before the list it fills
        // Records every widget that receives focus in any window for the check at the end.
        connect(qApp, &QApplication::focusChanged, &watch, [&focused](QWidget *, QWidget *now) { focused.append(now); });
        backend.results.insert(u"generate_chords"_s, songJson(songA()));
        backend.held.insert(u"generate_chords"_s);
        // A zero-delay timer runs inside the event loop that opens the menu, after the Space
        // press: it highlights the chords item and confirms it with Return.
        QTimer::singleShot(0, &host, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (action->objectName() == u"theoryGenerateChords"_s)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(theory, Qt::Key_Space);
        // Checked right after the key press returns, by which time the menu has closed and the
        // held call is running.
        QVERIFY(view->isGeneratingTheory());
        // The window's focus is on Theory (the test platform leaves the closed menu active).
        QCOMPARE(host.focusWidget(), theory);
        // The window is activated again because the closed menu is left active on the test
        // platform, and the application's focus must come back to Theory.
        host.activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), theory);
        backend.held.clear();
        QTRY_VERIFY(!view->isGeneratingTheory());
        QCOMPARE(QApplication::focusWidget(), theory);
        QVERIFY(theory->isEnabled());
        // Exactly one call, so the Return key neither repeated the choice nor reached another
        // control.
        QCOMPARE(backend.methods().count(u"generate_chords"_s), 1);
        // Each recorded focus was cleared, was Theory itself, or was in another window such as the
        // popup menu; any other widget in the host fails and is named by its accessible name.
        for (const QPointer<QWidget> &widget : std::as_const(focused))
            QVERIFY2(!widget || widget == theory || widget->window() != &host, widget ? qPrintable(widget->accessibleName()) : "");
    }

    void changeMadeElsewhereIsFollowed_data()
    {
        QTest::addColumn<QString>("kindA");
        QTest::addColumn<QString>("kindB");
        // Three pairings; two song windows together are not among them.
        QTest::newRow("two library panes") << u"detail"_s << u"detail"_s;
        QTest::newRow("library pane, then song window") << u"detail"_s << u"window"_s;
        QTest::newRow("song window, then library pane") << u"window"_s << u"detail"_s;
    }

    // Two screens show one song: a rename saved in B is shown in A (and the chat's song
    // follows), and an edit A began before B's next rename sends only A's own change, so
    // B's rename stays.
    void changeMadeElsewhereIsFollowed()
    {
        QFETCH(QString, kindA);
        QFETCH(QString, kindB);
        TestSeams seams;
        TestKit::FakeBackend backend;
        // The chat starts on song A; the rename must carry over to it.
        backend.setLastChatSong(songA());
        Host a(kindA, backend);
        Host b(kindB, backend);
        // Returns the first visible label in A's content whose text starts with "Alpha", or an
        // empty string if there is none.
        const auto shownTitle = [](const Host &host) {
            QStringList titles;
            for (const QLabel *label : host.view()->content()->findChildren<QLabel *>())
                if (label->isVisibleTo(host.view()) && label->text().startsWith(u"Alpha"_s))
                    titles.append(label->text());
            return titles.value(0);
        };

        Song renamed = songA();
        renamed.title = u"Alpha, renamed"_s;
        // The backend answers B's save with the renamed song, which A must then pick up without
        // saving anything itself.
        backend.results.insert(u"update_song"_s, songJson(renamed));
        editTitleAndSave(b.view(), u"Alpha, renamed"_s);
        QTRY_COMPARE(b.shown().title, renamed.title);
        QTRY_COMPARE(shownTitle(a), u"Alpha, renamed"_s);
        // Compares the whole song, not only the title, so A takes every field of B's answer.
        QCOMPARE(a.shown(), renamed);
        if (a.window)
            QCOMPARE(a.window->title(), u"Alpha, renamed"_s);
        QCOMPARE(backend.lastChatSong(), std::optional<Song>(renamed));

        // A starts an edit; B renames again meanwhile; A changes only the BPM.
        QTest::mouseClick(named<QToolButton>(a.view(), u"Edit song"_s), Qt::LeftButton);
        QVERIFY(a.view()->isEditing());
        Song third = renamed;
        third.title = u"Alpha, third"_s;
        backend.results.insert(u"update_song"_s, songJson(third));
        editTitleAndSave(b.view(), u"Alpha, third"_s);
        QTRY_COMPARE(b.shown().title, third.title);
        // B's save does not close A's open form.
        QVERIFY(a.view()->isEditing());
        // The untouched title in A's form shows B's rename.
        QTRY_COMPARE(named<QLineEdit>(a.view(), u"Song title"_s)->text(), u"Alpha, third"_s);
        auto *bpm = named<QLineEdit>(a.view(), u"BPM"_s);
        QTest::mouseClick(bpm, Qt::LeftButton);
        // The typed digits make the BPM the only field A changes.
        QTest::keyClicks(bpm, u"96"_s);
        Song withTempo = third;
        withTempo.bpm = 96;
        backend.results.insert(u"update_song"_s, songJson(withTempo));
        QTest::mouseClick(named<QToolButton>(a.view(), u"Save changes"_s), Qt::LeftButton);
        QTRY_VERIFY(!a.view()->isEditing());
        // The last update_song is A's save; methods() and calls are read with the same index.
        const qsizetype save = backend.methods().lastIndexOf(u"update_song"_s);
        // The request holds only the id and bpm, so A's save cannot overwrite B's second rename
        // with an older title.
        QCOMPARE(backend.calls.at(save).params->toJson(), QByteArray(R"({"fields":{"bpm":96},"id":"a"})"));
        // B in turn follows the change saved in A.
        QTRY_COMPARE(b.shown(), withTempo);
        QCOMPARE(a.shown(), withTempo);
        QCOMPARE(shownTitle(a), u"Alpha, third"_s);
    }

    // Work for the shown song still reaches the host, Save as Version's copy included.
    void shownSongStillUpdates()
    {
        TestSeams seams;
        TestKit::FakeBackend backend;
        SongDetailHost host(&backend);
        QSignalSpy updates(&host, &SongDetailHost::songUpdated);
        host.setSong(songA());
        host.show();
        Song refined = songA();
        refined.structure = QList<SongSection>{{u"verse"_s, u"better"_s}};
        backend.results.insert(u"refine_song"_s, songJson(refined));
        Song copy = songA();
        copy.id = u"a2"_s;
        copy.title = u"Alpha (v2)"_s;
        backend.results.insert(u"duplicate_song"_s, songJson(copy));
        SongActionsView *actions = host.findChild<SongActionsView *>();

        // Refining the shown song reports it once through songUpdated and shows the refined
        // section.
        QTest::mouseClick(named<QPushButton>(actions, u"Refine song"_s), Qt::LeftButton);
        QTRY_COMPARE(updates.size(), 1);
        QCOMPARE(host.songView()->song().structure, refined.structure);

        // The host moves to the copy's id after a second songUpdated.
        QTest::mouseClick(named<QPushButton>(actions, u"Save as new version"_s), Qt::LeftButton);
        QTRY_COMPARE(updates.size(), 2);
        QCOMPARE(host.song()->id, copy.id);
        // The copy is shown with the confirmation of its making.
        QCOMPARE(actions->exportMessage().value_or(QString()), u"Version saved: Alpha (v2)"_s);
        // The version message counts as exporting while it is shown.
        QVERIFY(actions->isExporting());
        // The message goes after SongActionsView::versionMessageMs; the extra second is margin for
        // the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!actions->isExporting(), SongActionsView::versionMessageMs + 1000);
    }

    // A long error of the bar is read whole in a narrow pane: it wraps under the buttons.
    void longErrorStaysInView()
    {
        TestSeams seams;
        TestKit::FakeBackend backend;
        backend.failures.insert(u"send_to_studio"_s, RPCClientError::Case::serverError);
        // A long server message, so the error line has to wrap to stay inside 640 pixels.
        backend.serverMessage = u"No studio connected: no studio bridge address is set, so the song was not sent "
                                u"anywhere; enter the address in Settings and send again."_s;
        SongDetailHost host(&backend);
        host.setSong(songA());
        host.resize(640, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        SongActionsView *actions = host.findChild<SongActionsView *>();
        QTest::mouseClick(named<QPushButton>(actions, u"Send to Studio"_s), Qt::LeftButton);
        QTRY_VERIFY(actions->refineError().has_value());
        // Lets the layout settle after the error appears, before sizes are measured.
        QApplication::processEvents();
        auto *line = actions->findChild<QLabel *>(u"refineErrorLine"_s);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), *actions->refineError());
        QVERIFY(line->text().endsWith(u"send again."_s));
        // The pane keeps the width it was given: nothing in the bar asks for more.
        QCOMPARE(host.width(), 640);
        // A minimum size hint no wider than the pane means no child forces it wider.
        QVERIFY(host.minimumSizeHint().width() <= 640);
        // The label's right edge, mapped into the host, lies within the host's width.
        QVERIFY(line->mapTo(&host, QPoint(line->width(), 0)).x() <= host.width());
        // A height at least heightForWidth means every wrapped line of the text fits.
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        // The label's parent carries the text as its accessible name with the AlertMessage role,
        // so assistive tools announce it as an alert.
        QCOMPARE(line->parentWidget()->accessibleName(), line->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(line->parentWidget())->role(), QAccessible::AlertMessage);
    }

    void copyShortcutAnywhereInTheScreen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("detail pane") << u"detail"_s;
        QTest::newRow("song window") << u"window"_s;
    }

    void copyShortcutAnywhereInTheScreen()
    {
        QFETCH(QString, kind);
        TestSeams seams;
        TestKit::FakeBackend backend;
        Host host(kind, backend);
        host.widget->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.widget));
        auto *edit = named<QToolButton>(host.view(), u"Edit song"_s);
        // Focus is on a button, not a text field, so the shortcut must work from any control in
        // the screen.
        edit->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // The copy is the title, a blank line, then each section as its name in upper case in
        // brackets followed by its lines; the escaped line break in song A's text becomes a real
        // one.
        QCOMPARE(seams.clipboard().copies, QStringList{u"Alpha\n\n[VERSE]\none\ntwo\n\n"_s});
    }

    // The song screen beside a song list, as in the Library: the shortcut works from the list
    // too, and not once the screen is hidden.
    void copyShortcutFromTheSongList()
    {
        TestSeams seams;
        TestKit::FakeBackend backend;
        // A plain window built here holds a list beside the detail pane, with the pane taking the
        // stretch.
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *list = new QListWidget(&window);
        list->addItem(u"Alpha"_s);
        row->addWidget(list);
        auto *detail = new SongDetailHost(&backend, &window);
        detail->setSong(songA());
        row->addWidget(detail, 1);
        window.resize(900, 600);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus is on the list, outside the host, yet the shortcut still copies the song.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(seams.clipboard().copies, QStringList{u"Alpha\n\n[VERSE]\none\ntwo\n\n"_s});
        // Once the pane is hidden the shortcut does nothing, so the copy count stays at one.
        detail->hide();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(seams.clipboard().copies.size(), 1);
    }

    // The same two rows, one per host kind.
    void dividerBetweenScreenAndBar_data() { copyShortcutAnywhereInTheScreen_data(); }

    void dividerBetweenScreenAndBar()
    {
        QFETCH(QString, kind);
        TestKit::FakeBackend backend;
        Host host(kind, backend);
        auto *line = host.widget->findChild<QFrame *>(u"actionsDivider"_s);
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->frameShape(), QFrame::HLine);
        // Both helpers give y positions in the host's coordinates, so widgets under different
        // parents can be compared.
        const auto bottomOf = [&](QWidget *w) { return w->mapTo(host.widget, QPoint(0, w->height())).y(); };
        const auto topOf = [&](QWidget *w) { return w->mapTo(host.widget, QPoint(0, 0)).y(); };
        // The song view ends at or above the divider, and the divider ends at or above the action
        // bar, so the line sits between them.
        QVERIFY(bottomOf(host.view()) <= topOf(line));
        QVERIFY(bottomOf(line) <= topOf(host.actions()));
    }
};

TESTKIT_GUI_MAIN(SongHostsTest)
#include "tst_song_hosts.moc"
