// Every failure is seen where the user acted. For each screen an operation is made to fail
// through the fake backend's failure hooks, the user's act is done with the mouse and keys, and
// the message must then be shown, lie inside its window and the visible part of every scroll
// area around it, be drawn in the error colour and have been announced as an accessibility
// alert; at the screen's default and its minimum size.

#include "support/FailureProbe.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"
#include "song/SongFixtures.h"

#include "bridge/ContactResolver.h"
#include "generation/ExploreView.h"
#include "generation/core/SongGenerationQueue.h"
#include "generation/core/ExploreModel.h"
#include "library/NewSongSheet.h"
#include "messages/ConversationBrowserView.h"
#include "song/SongView.h"
#include "sources/PasteTextSheet.h"
#include "sources/SourceListView.h"
#include "sources/SourcesView.h"
#include "ui/FailureNotice.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using TestKit::json;

namespace {

// The screen under test, hosted in a window of the given size, and the widget that says the
// failure once the act is done.
struct Scene
{
    // The window owns the screen through its layout, so destroying the scene destroys the screen.
    // In the sheet case the window is the sheet itself.
    std::unique_ptr<QWidget> window;
    // This is called on every poll and may return null until the screen has created its failure
    // widget, which the test checks for.
    std::function<QWidget *()> message;
};

using Act = std::function<Scene(TestKit::FakeBackend &backend, QSize size)>;

// A window holding the screen and nothing else.
std::unique_ptr<QWidget> host(QWidget *screen, QSize size)
{
    // The layout reparents the screen into the window. Zero margins let the screen take the whole
    // requested size.
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    window->resize(size);
    window->show();
    // This only warns because QVERIFY returns from the enclosing function and cannot be used in
    // one that returns a value. A failure shows later as a missing message.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not shown");
    return window;
}

template <typename T = QWidget>
T *named(const QWidget *root, const QString &name)
{
    // Only widgets shown up to the root count, so a hidden widget with the same accessible name is
    // never picked.
    T *found = TestKit::findShownByAccessibleName<T>(root, name);
    if (!found)
        qWarning("no shown widget named %s", qPrintable(name));
    return found;
}

// Seeds a status answer that reports data and runs the fetch to its end, so the backend holds that
// status before a screen is built from it.
void connect(TestKit::FakeBackend &backend)
{
    backend.results.insert(u"status"_s, JSONValue::object({{u"chunk_count"_s, 1},
                                                          {u"graph_node_count"_s, 0},
                                                          {u"graph_edge_count"_s, 0},
                                                          {u"has_data"_s, true},
                                                          {u"has_graph"_s, false},
                                                          {u"provider"_s, u"local"_s}}));
    TestKit::run(backend.fetchStatus());
}

// Opens the Theory menu with the mouse and clicks the item.
void chooseTheoryItem(QWidget *view, const QString &item)
{
    // A tool button's menu may not return from the click until it closes, so a timer started
    // before the click finds the popup and picks the item from within that wait.
    auto *button = named<QToolButton>(view, u"Theory"_s);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, view, [&poll, item] {
        // This ticks every 5 ms until the popup is both active and visible.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopping first makes the item get clicked once. It also ends the wait that follows the
        // click.
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == item) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        // If the item is missing, the menu is closed so the click returns. No failure then appears
        // and the test reports it.
        menu->close();
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!QTest::qWaitFor([&poll] { return !poll.isActive(); }, 3000))
        qWarning("the Theory menu did not open");
}

Scene songSave(TestKit::FakeBackend &backend, QSize size)
{
    // The save call fails with a server error. Typing into the title gives the editor a change to
    // save.
    backend.failures.insert(u"update_song"_s, RPCClientError::Case::serverError);
    auto *view = new SongView(SongFixtures::full(), &backend, {});
    // The scene is built before acting, so the window is shown before any click.
    Scene scene{host(view, size), [view] { return view->findChild<FailureNotice *>(u"saveError"_s); }};
    QTest::mouseClick(named<QToolButton>(view, u"Edit song"_s), Qt::LeftButton);
    auto *title = named<QLineEdit>(view, u"Song title"_s);
    QTest::keyClicks(title, u" again"_s);
    QTest::mouseClick(named<QToolButton>(view, u"Save changes"_s), Qt::LeftButton);
    return scene;
}

Scene songTheory(TestKit::FakeBackend &backend, QSize size)
{
    backend.failures.insert(u"generate_chords"_s, RPCClientError::Case::serverError);
    auto *view = new SongView(SongFixtures::full(), &backend, {});
    Scene scene{host(view, size), [view] { return view->findChild<FailureNotice *>(u"theoryError"_s); }};
    chooseTheoryItem(view, u"theoryGenerateChords"_s);
    return scene;
}

Scene newSong(TestKit::FakeBackend &backend, QSize size)
{
    backend.failures.insert(u"create_song"_s, RPCClientError::Case::serverError);
    // The sheet is its own top-level window, so it gets the size and is shown directly instead of
    // being hosted.
    auto sheet = std::make_unique<NewSongSheet>(&backend, [](const Song &) {});
    sheet->resize(size);
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
        qWarning("the sheet was not shown");
    // A raw pointer is taken because the sheet's unique pointer moves into the returned scene.
    NewSongSheet *shown = sheet.get();
    QTest::keyClicks(shown->findChild<QLineEdit *>(u"titleField"_s), u"Rain"_s);
    QTest::mouseClick(shown->createButton(), Qt::LeftButton);
    return {std::move(sheet), [shown] { return shown->findChild<FailureNotice *>(u"errorText"_s); }};
}

Scene exploreFullControl(TestKit::FakeBackend &backend, QSize size)
{
    // Owned by the backend, which outlives the screen.
    auto *queue = new SongGenerationQueue(&backend);
    backend.failures.insert(u"explore"_s, RPCClientError::Case::serverError);
    connect(backend);
    auto *view = new ExploreView(&backend, nullptr, queue, nullptr);
    // In full creative mode the failure is said by a plain label named generationError rather than
    // a failure notice. The probe checks it the same way.
    view->model()->setCreativeMode(CreativeMode::full);
    Scene scene{host(view, size), [view] { return view->findChild<QLabel *>(u"generationError"_s); }};
    QTest::mouseClick(named<QPushButton>(view, u"Generate Song"_s), Qt::LeftButton);
    return scene;
}

Scene pasteText(TestKit::FakeBackend &backend, QSize size)
{
    backend.failures.insert(u"add_text_article"_s, RPCClientError::Case::serverError);
    auto *view = new SourcesView(&backend);
    // The notice is reached through the view each time it is polled, after the click has opened
    // the sheet.
    Scene scene{host(view, size), [view] { return view->pasteSheet()->failureNotice(); }};
    QTest::mouseClick(named<QPushButton>(view, u"Paste Text"_s), Qt::LeftButton);
    PasteTextSheet *sheet = view->pasteSheet();
    if (!QTest::qWaitForWindowExposed(sheet))
        qWarning("the sheet was not shown");
    // The editor is clicked as a user would before typing into it.
    QTest::mouseClick(sheet->textEditor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(sheet->textEditor(), u"Notes of the day"_s);
    QTest::mouseClick(named<QPushButton>(sheet, u"Add text"_s), Qt::LeftButton);
    return scene;
}

Scene sourceAction(TestKit::FakeBackend &backend, QSize size, const QString &method, const QString &button)
{
    // One enabled source is listed, so row 0 exists for the hover and its action.
    backend.results.insert(
        u"list_sources"_s,
        json("[{\"id\": \"s1\", \"source_type\": \"rss\", \"name\": \"Morning Feed\", "
             "\"url\": \"https://m.example/rss\", \"category\": \"world\", \"refresh_interval\": 60, "
             "\"enabled\": true, \"article_count\": 0, \"created_at\": \"2024-01-01T00:00:00\"}]"));
    backend.failures.insert(method, RPCClientError::Case::serverError);
    auto *view = new SourcesView(&backend);
    Scene scene{host(view, size), [view] { return view->findChild<FailureNotice *>(u"sourceFailure"_s); }};
    SourceListView *list = view->sourceList();
    if (!QTest::qWaitFor([list] { return list->model()->rowCount() == 1; }, 5000))
        qWarning("the source was not listed");
    // The pointer leaves the list first, so moving it onto the row is a fresh hover.
    QTest::mouseMove(list->window(), QPoint(1, 1));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseMove(list->viewport(), row.center() - QPoint(row.width() / 4, 0));
    // Only shown buttons are found, so the row must register as hovered before the action is
    // looked up.
    if (!QTest::qWaitFor([list] { return list->hoveredRow() == 0; }, 3000))
        qWarning("the row was not hovered");
    if (auto *action = named<QToolButton>(list->parentWidget(), button))
        action->click();
    return scene;
}

Scene conversations(TestKit::FakeBackend &backend, QSize size)
{
    auto *resolver = new ContactResolver(
        std::make_unique<TestKit::FakeContactStore>(ContactStore::Access::granted, QList<ContactRecord>()), &backend);
    backend.results.insert(u"list_contacts"_s, json(R"([{"name": "Alice Smith", "chunk_count": 12}])"));
    // Contacts are loaded before the view is built, so the list starts with the row that is
    // clicked.
    TestKit::run(backend.listContacts());
    backend.failures.insert(u"preview_conversations"_s, RPCClientError::Case::serverError);
    auto *view = new ConversationBrowserView(&backend, resolver, nullptr, {});
    Scene scene{host(view, size), [view] { return view->findChild<FailureNotice *>(u"previewFailure"_s); }};
    auto *list = view->findChild<QAbstractItemView *>(u"contactList"_s);
    // Clicking the first contact asks for its previews, and that request fails.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    return scene;
}

} // namespace

// This registration lets Act serve as a QTest data column.
Q_DECLARE_METATYPE(Act)

class TestFailuresSeen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row starts from cleared settings with the update check off.
    void init() { TestKit::resetSettings(); }

    void failureIsSeenWhereTheUserActed_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QSize>("size");
        // Each case yields two rows, one at the default size and one at the minimum, so eight
        // cases give sixteen rows.
        const QList<std::pair<const char *, Act>> cases{
            {"song editor save", songSave},
            {"song theory operation", songTheory},
            {"new song create", newSong},
            {"explore full control generate", exploreFullControl},
            {"paste text add", pasteText},
            {"source remove",
             [](TestKit::FakeBackend &b, QSize s) { return sourceAction(b, s, u"remove_source"_s, u"Remove source"_s); }},
            {"source pause",
             [](TestKit::FakeBackend &b, QSize s) {
                 return sourceAction(b, s, u"update_source"_s, u"Disable source"_s);
             }},
            {"conversation previews", conversations},
        };
        // The screens at the main window's default size and its minimum; the sheets at theirs.
        for (const auto &[name, act] : cases) {
            // Sizes are chosen by name prefix. "new song create" gets 600×600 and 500×450; the two
            // cases starting "song" get 700×560 and 500×360; the rest get 1000×640 and 900×540.
            const bool sheet = QByteArray(name).startsWith("new song");
            const bool song = QByteArray(name).startsWith("song");
            const QSize normal = sheet ? QSize(600, 600) : song ? QSize(700, 560) : QSize(1000, 640);
            const QSize minimum = sheet ? QSize(500, 450) : song ? QSize(500, 360) : QSize(900, 540);
            QTest::newRow(QByteArray(name).append(" (default size)").constData()) << act << normal;
            QTest::newRow(QByteArray(name).append(" (minimum size)").constData()) << act << minimum;
        }
    }

    void failureIsSeenWhereTheUserActed()
    {
        QFETCH(Act, act);
        QFETCH(QSize, size);
        // The probe exists before the act, so alerts raised while acting are counted.
        TestKit::FailureProbe probe;
        TestKit::FakeBackend backend;
        const Scene scene = act(backend, size);
        // Focus is recorded right after the act, so the final check proves that showing the
        // failure moved no focus.
        QWidget *focused = QApplication::focusWidget();
        // The failing call finishes through the event loop, so the message is polled for up to
        // five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(scene.message() && scene.message()->isVisible(), 5000);
        QWidget *message = scene.message();
        // The failure is brought into view on the way back to the event loop.
        QTRY_VERIFY2(probe.faults(message).isEmpty(), qPrintable(probe.faults(message).join(u"; "_s)));
        QCOMPARE(QApplication::focusWidget(), focused);
    }
};

QTEST_MAIN(TestFailuresSeen)
#include "tst_failures_seen.moc"
