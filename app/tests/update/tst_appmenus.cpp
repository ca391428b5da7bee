/*
 * Qt Test cases for the menus that AppMenus::install puts on a main window, for the tray menu, and
 * for the About box and update sheet that an UpdateWatcher opens when flags on a shared AppContext
 * change. Before each test, init builds a fresh test bed, an UpdateChecker for the local feed, and
 * a context that holds that checker. DesktopLinks is given an opener that only records URLs in the
 * opened list, so link items can be checked without launching anything. Menus are compared as
 * lists of texts, with "-" for each separator. Update offers come from server routes that each
 * test sets, and the sheets are reached through the watcher that each window owns.
 */
#include "UpdateTestSupport.h"

#include "shell/AboutView.h"
#include "shell/AppContext.h"
#include "shell/AppEvents.h"
#include "shell/AppMenus.h"
#include "shell/DesktopLinks.h"
#include "shell/TrayMenu.h"
#include "shell/core/AppLinks.h"
#include "shell/core/PrintAvailability.h"
#include "shell/update/UpdateNotificationView.h"
#include "shell/update/UpdateWatcher.h"
#include "shell/update/core/UpdateChecker.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The checker is made for this URL, and each test sets the route for feedPath to decide what the
// server answers.
const QUrl feedURL(u"https://updates.test/api/lyrantis-version.json"_s);
const QByteArray feedPath("/api/lyrantis-version.json");

// Builds a compact JSON feed body that carries the given version and fixed build, notes, download
// link and release date.
QByteArray feedDocument(const QString &version)
{
    return QJsonDocument(QJsonObject{
                             {u"version"_s, version},
                             {u"build"_s, u"3"_s},
                             {u"releaseNotes"_s, u"Notes"_s},
                             {u"downloadURL"_s, u"https://updates.test/files/Lyrantis.AppImage"_s},
                             {u"releaseDate"_s, u"2025-06-01"_s},
                         })
        .toJson(QJsonDocument::Compact);
}

// Gives a menu's action texts in order, with "-" for each separator, so a whole menu can be
// checked with one QCOMPARE.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr. Callers trigger the result at
// once, so the text must match character for character, including the typographic apostrophe and
// ellipsis.
QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Collects the first argument of each recorded emission, which for switchToTab is the tab number,
// in emission order.
QList<QVariant> tabsPosted(const QSignalSpy &spy)
{
    QList<QVariant> tabs;
    for (const QList<QVariant> &args : spy)
        tabs.append(args.at(0));
    return tabs;
}

} // namespace

class TestAppMenus : public QObject, private UpdateTestBed
{
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup. Every window a test makes is installed against it, so
    // its flags are shared by all those windows.
    std::unique_ptr<AppContext> context;
    // A non-owning pointer to the checker the context owns; it is valid only between init and
    // cleanup.
    UpdateChecker *checker = nullptr;
    // The URLs the replaced desktop opener received, in the order the actions fired.
    QList<QUrl> opened;

    // Builds a window the way the app does: menus installed, plus an UpdateWatcher parented to the
    // window. Tests later find that watcher with findChild, and installAddsOnlyMenus shows that
    // install alone adds none.
    std::unique_ptr<QMainWindow> makeWindow()
    {
        auto window = std::make_unique<QMainWindow>();
        window->resize(600, 400);
        AppMenus::install(window.get(), context.get());
        new UpdateWatcher(window.get(), context.get()); // as every main window has
        return window;
    }

private Q_SLOTS:
    void initTestCase() { useTestSettings(u"LyrantisAppMenusTest"_s); }

    void init()
    {
        // The bed comes first because makeChecker is a bed helper.
        setUpBed();
        checker = makeChecker(feedURL).release(); // the context owns it
        // The context is given only the checker; its other three arguments stay null.
        context = std::make_unique<AppContext>(nullptr, nullptr, nullptr, checker);
        opened.clear();
        // Records each URL and reports success, so triggering a link item opens nothing on the
        // desktop.
        DesktopLinks::setOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }

    void cleanup()
    {
        // An empty function puts the default opener back. Resetting the context deletes the
        // checker it owns, so the context is reset before the bed is torn down.
        DesktopLinks::setOpener({});
        context.reset();
        tearDownBed();
    }

    void helpMenuCommands()
    {
        auto window = makeWindow();
        QMenu *help = AppMenus::helpMenu(window.get());
        QCOMPARE(menuTexts(help),
                 (QStringList{u"Zarvella’s Lyrantis Help"_s, u"-"_s, u"Visit "_s + AppLinks::websiteHost(),
                              u"Report an Issue"_s, u"-"_s, u"Buy Me a Coffee"_s, u"GitHub Sponsors"_s, u"-"_s,
                              u"Check for Updates…"_s, u"About Zarvella’s Lyrantis"_s}));

        // Fires the four link items in menu order. The opener must then have received the matching
        // AppLinks URLs in that same order.
        for (const QString &text : QStringList{u"Visit "_s + AppLinks::websiteHost(), u"Report an Issue"_s,
                                               u"Buy Me a Coffee"_s, u"GitHub Sponsors"_s})
            actionNamed(help, text)->trigger();
        QCOMPARE(opened,
                 (QList<QUrl>{AppLinks::website(), AppLinks::issues(), AppLinks::donation(), AppLinks::sponsorship()}));

        // The help item and F1 show the Help tab (the bare number 8).
        QSignalSpy switches(AppEvents::instance(), &AppEvents::switchToTab);
        actionNamed(help, u"Zarvella’s Lyrantis Help"_s)->trigger();
        // The F1 key press reaches the window's shortcut only once the window is active, hence the
        // show, activate and wait first.
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F1);
        QCOMPARE(tabsPosted(switches), (QList<QVariant>{8, 8}));

        // The context has the checker open files and pages on the desktop.
        QVERIFY(checker->hasUrlOpener());
    }

    void printSongOnlyWhileASongIsShown()
    {
        auto window = makeWindow();
        QMenu *file = AppMenus::fileMenu(window.get());
        QAction *print = actionNamed(file, u"Print Song…"_s);
        QVERIFY(print);
        QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        // Disabled at first, because no screen has yet reported a song shown.
        QVERIFY(!print->isEnabled());

        QSignalSpy prints(AppEvents::instance(), &AppEvents::printSong);
        auto songScreen = std::make_unique<QObject>();
        QObject otherScreen;
        // Two separate screens report a song. The action stays enabled while at least one of them
        // still does.
        PrintAvailability::instance()->setSongShown(songScreen.get(), true);
        PrintAvailability::instance()->setSongShown(&otherScreen, true);
        QVERIFY(print->isEnabled());
        print->trigger();
        QCOMPARE(prints.count(), 1);

        PrintAvailability::instance()->setSongShown(&otherScreen, false);
        QVERIFY(print->isEnabled());
        songScreen.reset(); // a screen that goes away shows no song
        QVERIFY(!print->isEnabled());
        // Triggering a disabled QAction emits nothing, so the print count stays at one.
        print->trigger();
        QCOMPARE(prints.count(), 1);
    }

    // The closing group is found by object name or by the quit role; a shortcut alone
    // marks nothing.
    void printSongGoesBeforeTheClosingGroup_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<bool>("quitRole");
        QTest::addColumn<QStringList>("texts");
        // Expected result when a closing item is recognised: Print Song and its separator go in
        // just before Quit.
        const QStringList before{u"New Window"_s, u"-"_s, u"Print Song…"_s, u"-"_s, u"Quit"_s};
        QTest::newRow("quit by name") << u"quitAction"_s << false << before;
        QTest::newRow("close by name") << u"closeWindowAction"_s << false << before;
        QTest::newRow("quit role") << QString() << true << before;
        // With neither the name nor the role set, Quit is not recognised despite its Ctrl+Q, and
        // Print Song is added at the end after a separator.
        QTest::newRow("shortcut only") << QString() << false
                                       << QStringList{u"New Window"_s, u"-"_s, u"Quit"_s, u"-"_s, u"Print Song…"_s};
    }

    void printSongGoesBeforeTheClosingGroup()
    {
        QFETCH(QString, objectName);
        QFETCH(bool, quitRole);
        QFETCH(QStringList, texts);
        QMainWindow window;
        QMenu *file = window.menuBar()->addMenu(u"&File"_s);
        // The File menu is made here, with the object name install looks for, so that install
        // reuses it.
        file->setObjectName(u"fileMenu"_s);
        file->addAction(u"New Window"_s);
        file->addSeparator();
        QAction *quit = file->addAction(u"Quit"_s);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit->setObjectName(objectName);
        quit->setMenuRole(quitRole ? QAction::QuitRole : QAction::NoRole);
        AppMenus::install(&window, context.get());
        QCOMPARE(menuTexts(file), texts);
        // Still exactly one menu named fileMenu, so install added its items to the existing menu
        // instead of making a second one.
        QCOMPARE(window.menuBar()->findChildren<QMenu *>(u"fileMenu"_s).size(), 1);
    }

    // Installing the menus attaches nothing else to the window.
    void installAddsOnlyMenus()
    {
        QMainWindow window;
        AppMenus::install(&window, context.get());
        QVERIFY(!window.findChild<UpdateWatcher *>());
        QCOMPARE(window.menuBar()->findChildren<QMenu *>(u"helpMenu"_s).size(), 1);
    }

    void checkForUpdatesOpensSheetOnChange()
    {
        auto window = makeWindow();
        window->show();
        QAction *check = actionNamed(AppMenus::helpMenu(window.get()), u"Check for Updates…"_s);
        auto *watcher = window->findChild<UpdateWatcher *>();
        QVERIFY(watcher);

        // The route serves a newer version, so this check produces a changed offer.
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"2.0"_s), true, 200});
        check->trigger();
        // The action is disabled while a check runs; QTRY_VERIFY then polls until the check
        // finishes and it is enabled again.
        QVERIFY(!check->isEnabled());
        QTRY_VERIFY(check->isEnabled());
        QVERIFY(checker->updateAvailable());
        // A new offer raises the shared flag, and the watcher answers it by opening a sheet
        // parented to its own window.
        QVERIFY(context->showUpdateSheet());
        QVERIFY(watcher->updateSheet());
        QTRY_VERIFY(watcher->updateSheet()->isVisible());
        QCOMPARE(watcher->updateSheet()->parentWidget(), window.get());

        // "Remind Me Later" closes it and clears the shared flag.
        for (QPushButton *button : watcher->updateSheet()->findChildren<QPushButton *>())
            if (button->text() == u"Remind Me Later")
                button->click();
        // The click clears the flag at once, but the sheet pointer only goes null later, hence
        // QTRY_VERIFY for it.
        QVERIFY(!context->showUpdateSheet());
        QTRY_VERIFY(!watcher->updateSheet());

        // The same offer again leaves the flag true: nothing opens.
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"2.0"_s), true, 0});
        check->trigger();
        QTRY_VERIFY(check->isEnabled());
        QVERIFY(checker->updateAvailable());
        // The offer is unchanged from the previous check, so the flag is not raised again and no
        // sheet is created.
        QVERIFY(!context->showUpdateSheet());
        QVERIFY(!watcher->updateSheet());
    }

    void sheetsShowInEveryMainWindow()
    {
        auto first = makeWindow();
        auto second = makeWindow();
        first->show();
        second->show();
        auto *firstWatcher = first->findChild<UpdateWatcher *>();
        auto *secondWatcher = second->findChild<UpdateWatcher *>();

        // The About item sets a single flag on the context. Each watcher answers it with its own
        // box parented to its own window.
        actionNamed(AppMenus::helpMenu(first.get()), u"About Zarvella’s Lyrantis"_s)->trigger();
        QVERIFY(firstWatcher->aboutBox() && secondWatcher->aboutBox());
        QCOMPARE(firstWatcher->aboutBox()->parentWidget(), first.get());
        QCOMPARE(secondWatcher->aboutBox()->parentWidget(), second.get());
        // "OK" in one closes the box in both, the flag being shared.
        for (QPushButton *button : secondWatcher->aboutBox()->findChildren<QPushButton *>())
            if (button->text() == u"OK")
                button->click();
        QVERIFY(!context->showAbout());
        // The boxes are deleted later, not at the click, so this waits for both pointers to clear.
        QTRY_VERIFY(!firstWatcher->aboutBox() && !secondWatcher->aboutBox());

        // An offer arriving opens the update sheet in both.
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"2.0"_s), true, 0});
        // Waits for the whole check, so both sheets must already exist on the next line without
        // any polling.
        QCoro::waitFor(checker->checkForUpdates(true));
        QVERIFY(firstWatcher->updateSheet() && secondWatcher->updateSheet());
    }

    // A sheet closed a moment ago (not yet deleted) does not stop the flag from showing
    // a new one.
    void sheetReopensRightAfterClosing()
    {
        auto window = makeWindow();
        window->show();
        auto *watcher = window->findChild<UpdateWatcher *>();
        // Raising the flag opens the box synchronously; no wait is needed before reading it.
        context->setShowAbout(true);
        AboutView *first = watcher->aboutBox();
        QVERIFY(first && first->isVisible());
        first->accept();
        QVERIFY(!context->showAbout());
        // The first box is accepted but may not be deleted yet. Raising the flag again must still
        // create a second, distinct box.
        context->setShowAbout(true);
        QVERIFY(watcher->aboutBox());
        QVERIFY(watcher->aboutBox() != first);
        QVERIFY(watcher->aboutBox()->isVisible());
    }

    void offerStandingBeforeTheWindowOpensNothing()
    {
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"2.0"_s), true, 0});
        // The offer arrives and is then dismissed before any window exists. A watcher made later
        // must not open a sheet for it, because the flag is already false.
        QCoro::waitFor(checker->checkForUpdates(true));
        context->setShowUpdateSheet(false);
        auto window = makeWindow();
        QVERIFY(!window->findChild<UpdateWatcher *>()->updateSheet());
    }

    void trayMenu()
    {
        std::unique_ptr<QMenu> menu(TrayMenu::buildMenu());
        QCOMPARE(menuTexts(menu.get()), (QStringList{u"New Song"_s, u"-"_s, u"Open Library"_s, u"Open Chat"_s}));
        QSignalSpy switches(AppEvents::instance(), &AppEvents::switchToTab);
        actionNamed(menu.get(), u"New Song"_s)->trigger();
        actionNamed(menu.get(), u"Open Library"_s)->trigger();
        actionNamed(menu.get(), u"Open Chat"_s)->trigger();
        // New Song and Open Library both post tab 4, and Open Chat posts tab 0.
        QCOMPARE(tabsPosted(switches), (QList<QVariant>{4, 4, 0}));

        TrayMenu tray;
        // Both the install result and the presence of the icon follow whether this system has a
        // tray. The test therefore holds with or without one.
        QCOMPARE(tray.install(), QSystemTrayIcon::isSystemTrayAvailable());
        QCOMPARE(tray.trayIcon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets and key events in these tests need.
QTEST_MAIN(TestAppMenus)
#include "tst_appmenus.moc"
