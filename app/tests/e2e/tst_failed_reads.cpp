// Every load a screen makes, failed by the stand-in backend in the three ways a read fails (an
// error answer, no answer in time, the backend gone): the screen says so in view with Retry, in
// the error colour, shows no empty state and no unfiltered list in its place, and Retry loads
// the data once the fault is gone.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/WidgetFinders.h"
#include "support/TestEnvironment.h"

#include "bridge/ContactResolver.h"
#include "generation/SongQueueView.h"
#include "graph/GraphView.h"
#include "library/LibraryView.h"
#include "library/SongDetailHost.h"
#include "library/core/LibraryModel.h"
#include "messages/ConversationBrowserView.h"
#include "settings/SettingsView.h"
#include "shell/PendingPayloadSlot.h"
#include "song/SongWindowView.h"
#include "sources/SourcesView.h"
#include "ui/FailureNotice.h"
#include "ui/testing/TestSeams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Runs each screen against a backend whose one named read is made to fail in one of three ways,
// then checks what the screen shows and that Retry recovers. failedRead_data crosses fourteen
// method and screen pairs with the three faults, giving forty-two rows. For the song screens,
// failedRead first seeds three songs with an unfaulted backend on a temporary folder. It then sets
// the environment hook and starts a second FaultedBackend on that same folder. After building the
// screen and making the read as a user would, it checks the notice, its colour, Retry and the
// forbidden empty-state texts. Finally it clears the hooks, restores or stops the backend, and
// clicks Retry.
enum class Fault { error, timeout, gone };
enum class Screen { library, search, songPane, songWindow, messages, queue, sources, settings, graph };

// A read the stand-in delays past its time-out: the time-out is cut so the case stays short.
constexpr double shortTimeout = 1.5;
// Sent as "method=4" in LYRANTIS_TEST_DELAY. Four exceeds shortTimeout's 1.5, so the shortened
// call gives up before the delayed answer comes.
constexpr const char *delaySeconds = "4";

// Every hook the backend may read, including ones setHook never sets, so clearHooks leaves no
// fault from the outer environment or an earlier case.
const char *const hooks[] = {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                             "LYRANTIS_TEST_CRASH_AFTER", "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR"};

void clearHooks()
{
    for (const char *hook : hooks)
        qunsetenv(hook);
}

// Clears first so only one fault is active at a time. For example, a time-out on list_songs leaves
// just LYRANTIS_TEST_DELAY=list_songs=4.
void setHook(Fault fault, const QString &method)
{
    clearHooks();
    switch (fault) {
    case Fault::error:
        qputenv("LYRANTIS_TEST_ERROR", method.toUtf8());
        break;
    case Fault::timeout:
        qputenv("LYRANTIS_TEST_DELAY", method.toUtf8() + '=' + delaySeconds);
        break;
    case Fault::gone:
        qputenv("LYRANTIS_TEST_CRASH", method.toUtf8());
        break;
    }
}

// Passes every call to the real backend, but cuts the time-out of the one method named in
// shortened.
class FaultedBackend : public TestKit::FakeBackend
{
public:
    FaultedBackend() : FakeBackend(Mode::passThrough) { }

    // Set only in time-out cases and cleared before Retry, so Retry's call gets the caller's own
    // time-out.
    QString shortened; // the method whose time-out is cut

    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        // Any other method keeps the timeout it was called with.
        if (method == shortened)
            timeout = shortTimeout;
        return FakeBackend::send(std::move(method), std::move(params), timeout);
    }
};

// The texts of every label the user sees in the window.
QStringList shownTexts(const QWidget *window)
{
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // Visibility is judged relative to the window, and empty labels are skipped, so only text
        // a user could read is returned.
        if (label->isVisibleTo(const_cast<QWidget *>(window)) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

bool shown(const QWidget *widget, const QWidget *window)
{
    // A null widget counts as not shown, so a missing child fails the check instead of crashing
    // it.
    return widget && widget->isVisibleTo(const_cast<QWidget *>(window));
}

} // namespace

// Needed so the data table columns and QFETCH can carry these enums.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Screen)

class TestFailedReads : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase; its seams() are handed to LibraryView and SettingsView.
    std::unique_ptr<TestSeams> m_seams;

    // Three songs, one of them tagged, in the backend's data folder.
    static void seedSongs(FaultedBackend &backend)
    {
        for (int i = 1; i <= 3; ++i) {
            // Pads the number to three digits, so i = 2 gives "Song 002", the title the search
            // case types.
            JSONValue fields = JSONValue::object({{u"title"_s, u"Song %1"_s.arg(i, 3, 10, QChar(u'0'))},
                                                  {u"lyrics"_s, u"[VERSE]\nline %1\n"_s.arg(i)}});
            // A failed QVERIFY2 here only returns from this helper, which is why failedRead checks
            // currentTestFailed after calling it.
            const auto made = TestKit::finish(backend.createSong(fields), 20000);
            QVERIFY2(made.value.has_value(), qPrintable(made.error + u' ' + made.errorText));
        }
    }

    // The rows of a list view, clicked as a user does.
    static void clickRow(QListView *list, int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        // Scrolls first so the row's visualRect lies inside the viewport before the click lands on
        // its centre.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        TestKit::resetSettings();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        clearHooks();
        m_seams = std::make_unique<TestSeams>();
    }

    // Runs after failing cases as well, so a fault set mid-case never reaches the next case's
    // backend.
    void cleanup() { clearHooks(); }

    // The backend's own answer that it holds no such song is the one failure read as not found.
    void unknownSongIsNotFound()
    {
        FaultedBackend backend;
        backend.start();
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 30000);
        SongWindowView window(u"no-such-song"_s, &backend);
        window.resize(800, 600);
        window.show();
        // Waits for the load to end before reading texts; the window must show "Song not found",
        // keep its load-failure notice hidden, and keep the title "Song".
        QTRY_VERIFY_WITH_TIMEOUT(!window.isLoading(), 20000);
        QVERIFY(shownTexts(&window).contains(u"Song not found"_s));
        QVERIFY(!shown(window.loadFailure(), &window));
        QCOMPARE(window.title(), u"Song"_s);
        backend.shutdown();
    }

    void failedRead_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<Fault>("fault");
        // The sources screen makes three separate reads and the graph screen four, and each one is
        // faulted on its own.
        const std::pair<const char *, Screen> reads[] = {
            {"list_songs", Screen::library},       {"search_songs", Screen::search},
            {"get_song", Screen::songPane},        {"get_song", Screen::songWindow},
            {"list_contacts", Screen::messages},   {"list_strategies", Screen::queue},
            {"list_sources", Screen::sources},     {"get_default_feeds", Screen::sources},
            {"get_source_status", Screen::sources}, {"get_config", Screen::settings},
            {"list_people", Screen::graph},        {"list_themes", Screen::graph},
            {"list_emotions", Screen::graph},      {"graph_stats", Screen::graph},
        };
        // Indexed by int(screen), so the order must match the declaration order of Screen.
        const char *const screenNames[] = {"library", "search", "song pane", "song window", "messages",
                                           "queue",   "sources", "settings", "graph"};
        const std::pair<const char *, Fault> faults[] = {
            {"error", Fault::error}, {"time-out", Fault::timeout}, {"backend gone", Fault::gone}};
        for (const auto &[method, screen] : reads) {
            for (const auto &[faultName, fault] : faults) {
                // For example, "get_song on song window: time-out".
                const QByteArray name =
                    QByteArray(method) + " on " + screenNames[int(screen)] + ": " + faultName;
                QTest::newRow(name.constData()) << QString::fromLatin1(method) << screen << fault;
            }
        }
    }

    void failedRead()
    {
        QFETCH(QString, method);
        QFETCH(Screen, screen);
        QFETCH(Fault, fault);
        // Only these screens need seeded songs; the others read data the backend already has.
        const bool songs =
            screen == Screen::library || screen == Screen::search || screen == Screen::songPane
            || screen == Screen::songWindow;

        // The songs are stored by a backend without the fault; the screen's backend, with the
        // fault, starts afresh on the same data.
        QTemporaryDir support;
        QString songId;
        if (songs) {
            FaultedBackend seeder;
            // The seeder is shut down before the faulted backend starts on the same support
            // folder, so the two never run together.
            seeder.locator().setAppSupportDir(support.path());
            seeder.start();
            QTRY_VERIFY_WITH_TIMEOUT(seeder.isConnected(), 30000);
            seedSongs(seeder);
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE(seeder.librarySongs().size(), 3);
            for (const SongSummary &song : seeder.librarySongs()) {
                // The song window case opens this id and later expects the title "Song 001".
                if (song.title == u"Song 001"_s)
                    songId = song.id;
            }
            QVERIFY(!songId.isEmpty());
            seeder.shutdown();
        }
        // The hook is set before the backend starts, so the started backend sees the fault from
        // its first read.
        setHook(fault, method);
        FaultedBackend backend;
        backend.locator().setAppSupportDir(support.path());
        if (fault == Fault::timeout)
            backend.shortened = method;
        backend.start();
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 30000);

        // The screen, and what it says the failure with.
        std::unique_ptr<QWidget> window;
        FailureNotice *notice = nullptr;
        QLabel *settingsError = nullptr;
        // Empty-state texts that must not appear while the failure is shown. Each is matched as a
        // substring of every visible label.
        QStringList forbidden;
        PendingPayloadSlot slot;
        ContactResolver resolver;
        LibraryView *library = nullptr;
        switch (screen) {
        case Screen::library:
        case Screen::search:
        case Screen::songPane:
            // The raw pointer gives typed access to the library's parts, while window owns the
            // widget.
            library = new LibraryView(&backend, nullptr, LibraryView::OpenSongWindow(), nullptr, m_seams->seams());
            window.reset(library);
            // One LibraryView serves three cases: list, search and detail, each with its own
            // notice.
            notice = screen == Screen::library ? library->listFailure()
                : screen == Screen::search     ? library->searchFailure()
                                               : library->detailFailure();
            forbidden = {u"No songs yet"_s, u"0 songs"_s, u"Song not found"_s, u"No songs match"_s};
            if (screen == Screen::songPane)
                forbidden.append(u"Select a song to view it"_s);
            break;
        case Screen::songWindow: {
            auto *songWindow = new SongWindowView(songId, &backend);
            window.reset(songWindow);
            notice = songWindow->loadFailure();
            forbidden = {u"Song not found"_s};
            break;
        }
        case Screen::messages: {
            auto *messages = new ConversationBrowserView(&backend, &resolver, slot.binding(AppTab::messages),
                                                         [](const QString &) {});
            window.reset(messages);
            notice = messages->contactsFailure();
            forbidden = {u"No message data found"_s};
            break;
        }
        case Screen::queue:
            window.reset(new SongQueueView(&backend, nullptr));
            notice = window->findChild<FailureNotice *>(u"strategiesFailure"_s);
            break;
        case Screen::sources:
            window.reset(new SourcesView(&backend));
            notice = window->findChild<FailureNotice *>(u"sourcesLoadFailure"_s);
            // Only when list_sources fails are the source list's empty texts forbidden; the other
            // two sources reads leave them allowed.
            if (method == u"list_sources"_s)
                forbidden = {u"No sources added yet"_s, u"Active Sources (0)"_s};
            break;
        case Screen::settings:
            window.reset(new SettingsView(&backend, nullptr, m_seams->seams()));
            // Settings reports a load failure in a plain label with its own Retry button instead
            // of a FailureNotice.
            settingsError = window->findChild<QLabel *>(u"settingsError"_s);
            break;
        case Screen::graph: {
            auto *graph = new GraphView(&backend, nullptr, GraphView::PostSwitchToTab());
            // List mode is set before the window is shown, so the graph's lists are what load.
            graph->setViewMode(GraphView::GraphViewMode::list);
            window.reset(graph);
            notice = window->findChild<FailureNotice *>(u"graphDataFailure"_s);
            if (method != u"graph_stats"_s) // the lists themselves loaded (empty) when only the totals fail
                forbidden = {u"Knowledge graph is empty"_s};
            break;
        }
        }
        // Every screen must provide one of the two ways of reporting, or the checks below have
        // nothing to look at.
        QVERIFY(notice || settingsError);
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // What the user does to make the read.
        if (screen == Screen::search || screen == Screen::songPane) {
            // list_songs is not faulted in these cases, so the three seeded rows must load before
            // the user can search or select.
            QTRY_VERIFY_WITH_TIMEOUT(library->songList()->model()->rowCount() == 3, 20000);
            if (screen == Screen::search) {
                auto *field = library->findChild<QLineEdit *>(u"searchField"_s);
                field->setFocus();
                QTest::keyClicks(field, u"Song 002"_s);
                // Return submits the typed query, which makes the search_songs read.
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                // Row 1 is clicked, and that selection makes the get_song read.
                clickRow(library->songList(), 1);
            }
        }

        // Said in view, in the error colour, with Retry; nothing shown as empty in its place.
        QPushButton *retry = nullptr;
        if (notice) {
            QTRY_VERIFY_WITH_TIMEOUT(shown(notice, window.get()), 30000);
            QVERIFY2(notice->text().startsWith(u"Could not "_s), qPrintable(notice->text()));
            // The label's WindowText colour must equal FailureNotice::errorColor().
            QCOMPARE(notice->label()->palette().color(QPalette::WindowText), FailureNotice::errorColor());
            retry = notice->actionButton();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shown(settingsError, window.get()), 30000);
            QVERIFY2(settingsError->text().startsWith(u"Could not load the configuration: "_s),
                     qPrintable(settingsError->text()));
            retry = window->findChild<QPushButton *>(u"retryConfigLoad"_s);
        }
        // Retry may appear after the text does, so it gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(shown(retry, window.get()), 20000);
        QCOMPARE(retry->text(), u"Retry"_s);
        const QStringList texts = shownTexts(window.get());
        for (const QString &text : std::as_const(forbidden)) {
            for (const QString &seen : texts)
                QVERIFY2(!seen.contains(text), qPrintable(u"shown: "_s + seen));
        }
        if (screen == Screen::search) // no songs as the results of a search that did not run
            QVERIFY(!shown(library->songList(), window.get()));
        if (screen == Screen::library)
            QVERIFY(!shown(library->findChild<QLabel *>(u"songCount"_s), window.get()));

        // The fault gone, Retry loads the data. A backend that answers wrongly or late is ended
        // (Retry starts it again, without the fault); a gone one is being started again by the
        // supervisor: once it is back, Retry's call finds the fault gone with the next start.
        clearHooks();
        // Retry's call must not be cut short again.
        backend.shortened.clear();
        if (fault == Fault::gone)
            QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 30000);
        else
            backend.stop();
        // Proceeds either when Retry is visible or when the notice has already cleared itself.
        // Retry is clicked only if it is still shown.
        QTRY_VERIFY_WITH_TIMEOUT(shown(retry, window.get()) || (notice ? !shown(notice, window.get()) : false), 30000);
        if (shown(retry, window.get()))
            QTest::mouseClick(retry, Qt::LeftButton);
        if (notice)
            QTRY_VERIFY_WITH_TIMEOUT(!shown(notice, window.get()), 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!shown(settingsError, window.get()), 30000);
        switch (screen) {
        case Screen::library:
            // Expects the three seeded songs and the count label "3 songs".
            QTRY_COMPARE_WITH_TIMEOUT(library->songList()->model()->rowCount(), 3, 20000);
            QVERIFY(shown(library->songList(), window.get()));
            QCOMPARE(library->findChild<QLabel *>(u"songCount"_s)->text(), u"3 songs"_s);
            break;
        case Screen::search:
        {
            // The search must be the one typed before the failure, and its results must include
            // "Song 002".
            QTRY_VERIFY_WITH_TIMEOUT(library->model()->shownSearch() == std::optional<QString>(u"Song 002"_s), 20000);
            QVERIFY(shown(library->songList(), window.get()));
            QStringList titles;
            for (const SongSummary &song : library->model()->filteredSongs())
                titles.append(song.title);
            QVERIFY2(titles.contains(u"Song 002"_s), qPrintable(titles.join(u", "_s)));
        }
            break;
        case Screen::songPane:
            QTRY_VERIFY_WITH_TIMEOUT(shown(library->detailHost(), window.get()), 20000);
            // Expects the shown song to be the selected one.
            QVERIFY(library->model()->selectedSong()->id == library->model()->selectedSongId());
            break;
        case Screen::songWindow: {
            auto *songWindow = static_cast<SongWindowView *>(window.get());
            // songView() may be null until the song loads, so it is checked before asking whether
            // it is shown.
            QTRY_VERIFY_WITH_TIMEOUT(songWindow->songView() && shown(songWindow->songView(), window.get()), 20000);
            QCOMPARE(songWindow->title(), u"Song 001"_s);
            break;
        }
        case Screen::messages: {
            auto *messages = static_cast<ConversationBrowserView *>(window.get());
            QTRY_VERIFY_WITH_TIMEOUT(messages->contactList()->model()->rowCount() > 0, 20000);
            QVERIFY(shown(messages->contactList(), window.get()));
            break;
        }
        case Screen::queue: {
            auto *picker = TestKit::findByAccessibleName<QComboBox>(window.get(), u"Generation strategy"_s);
            // The strategy picker must hold more than one entry once strategies load.
            QTRY_VERIFY_WITH_TIMEOUT(picker->count() > 1, 20000);
            break;
        }
        case Screen::sources:
            // Expects the title's "Active Sources (" prefix, whatever the count.
            QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QLabel *>(u"activeSourcesTitle"_s)->text().startsWith(
                                         u"Active Sources ("_s),
                                     20000);
            break;
        case Screen::settings:
            QTRY_VERIFY_WITH_TIMEOUT(static_cast<SettingsView *>(window.get())->isLoaded(), 20000);
            break;
        case Screen::graph:
            break; // loaded: the failure is gone (the stand-in's graph may be empty)
        }
        // The window goes first: slot and resolver were declared after it and would otherwise be
        // destroyed while the window still uses them, and the backend shuts down only after that.
        window.reset();
        backend.shutdown();
    }
};

TESTKIT_GUI_MAIN(TestFailedReads)
#include "tst_failed_reads.moc"
