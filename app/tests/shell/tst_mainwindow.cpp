/*
 * Checks LyrantisApp and its windows: the onboarding wizard on first launch and its switch to
 * ContentView in the same window, and window state restored on the next start. It also covers
 * extra main windows sharing one backend, the quit question when work is left, menus and
 * shortcuts, song windows, and the wizard's import, provider and welcome steps. Tests use the
 * fixture's context and backend, and makeContext puts a FakeContactStore behind the context's
 * ContactResolver so access requests can be counted. Quitting on the last closed window stays off
 * except around the quit being checked, and TestSeams answers the message boxes.
 */
#include "support/BackendRecords.h"
#include "support/ContextFixture.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/ScriptedProject.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "shell/AppEvents.h"
#include "shell/AppTab.h"
#include "shell/ContentView.h"
#include "shell/LyrantisApp.h"
#include "shell/MainWindow.h"
#include "shell/OnboardingView.h"
#include "shell/QuitSignals.h"
#include "shell/SongWindow.h"
#include "shell/help/core/HelpContent.h"
#include "ui/AppResources.h"
#include "ui/testing/TestSeams.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace Qt::StringLiterals;

using TestKit::FakeContactStore;
using TestKit::findShownByAccessibleName;

namespace {

// Lists a menu's entries in order, each separator as "-", so a whole menu can be compared with one
// list.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

} // namespace

class TestMainWindow : public QObject, private TestKit::ContextFixture
{
    Q_OBJECT

private:
    // Kept by makeContext to count requests. The store itself goes to the resolver inside a
    // unique_ptr, and this pointer is replaced whenever makeContext runs again.
    FakeContactStore *m_store = nullptr;

    // A new context whose address book answers the access request with `access`.
    void makeContext(ContactStore::Access access = ContactStore::Access::denied)
    {
        // The store has no records; these tests look only at whether, and how often, access is
        // asked.
        m_store = new FakeContactStore(access, {});
        replaceContext(new ContactResolver(std::unique_ptr<ContactStore>(m_store)));
    }

    // Only a shown button matches, so buttons of hidden steps are not found.
    QPushButton *shownButton(QWidget *root, const QString &name)
    {
        return findShownByAccessibleName<QPushButton>(root, name);
    }

private Q_SLOTS:
    // With this off, closing the last window does not quit the application and end the test run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        TestKit::resetSettings();
        // The fresh settings have no onboarding flag, so an app started from here opens the
        // wizard.
        makeContext();
    }

    void cleanup() { dropContext(); }

    void firstLaunchShowsOnboardingAndSwitchesInPlace()
    {
        LyrantisApp app(m_context);
        app.start();
        QCOMPARE(app.mainWindows().size(), 1);
        MainWindow *window = app.mainWindows().first();
        QVERIFY(window->isVisible());
        // The window opens at MainWindow::defaultSize, with the wizard in place of the content
        // view.
        QCOMPARE(window->size(), MainWindow::defaultSize);
        QPointer<OnboardingView> wizard = window->onboardingView();
        QVERIFY(wizard);
        QVERIFY(!window->contentView());

        // Step one: the first dot is filled, no Back, Continue.
        QVERIFY(findShownByAccessibleName(window, u"Step 1 of 4, completed"_s));
        QVERIFY(findShownByAccessibleName(window, u"Step 2 of 4"_s));
        QVERIFY(!shownButton(window, u"Back"_s));
        QVERIFY(!shownButton(window, u"Get Started"_s));
        QVERIFY(shownButton(window, u"Continue"_s));

        // The appear hook ran once: queue linked, backend started (no project here, so it
        // reports why), address book asked.
        QCOMPARE(m_backend->songQueue(), m_context->songQueue());
        QVERIFY(m_backend->errorMessage().has_value());
        // The access request runs asynchronously, so its count is waited for.
        QTRY_COMPARE(m_store->accessRequests.load(), 1);

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // A screen reader reads the window by its title.
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name), u"Zarvella\u2019s Lyrantis"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
        // Return on the focused button presses it, as Space does.
        QPushButton *next = shownButton(window, u"Continue"_s);
        next->setFocus(Qt::TabFocusReason);
        // Return on the focused Continue moves from step index 0 to 1.
        QTest::keyClick(next, Qt::Key_Return);
        QTRY_COMPARE(wizard->currentStep(), 1);
        // Ctrl+Right for Continue (the buttons click themselves a moment after the key).
        for (int i = 1; i < 3; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Right, Qt::ControlModifier);
            QTRY_COMPARE(wizard->currentStep(), i + 1);
        }
        QVERIFY(findShownByAccessibleName(window, u"Step 4 of 4, completed"_s));
        QVERIFY(!shownButton(window, u"Continue"_s));
        QPushButton *getStarted = shownButton(window, u"Get Started"_s);
        QVERIFY(getStarted);
        // From the last step, Ctrl+Left goes back to index 2 and Ctrl+Right returns to 3.
        QTest::keyClick(window->windowHandle(), Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(wizard->currentStep(), 2);
        QTest::keyClick(window->windowHandle(), Qt::Key_Right, Qt::ControlModifier);
        QTRY_COMPARE(wizard->currentStep(), 3);

        // Finishing before any import: the flag is stored and the same window shows the tabs.
        QVERIFY(m_backend->calls.isEmpty() || !m_backend->methods().contains(u"set_config"_s));
        // Ctrl+Return finishes the wizard from the last step.
        QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(AppSettings::instance()->onboardingComplete());
        QCOMPARE(app.mainWindows().size(), 1);
        QCOMPARE(app.mainWindows().first(), window);
        QVERIFY(window->isVisible());
        QVERIFY(window->contentView());
        // The wizard is deleted later, not at once, so its QPointer is waited on.
        QTRY_VERIFY(!wizard);
        QCOMPARE(window->contentView()->selectedTab(), 0);
        QVERIFY(!m_backend->methods().contains(u"set_config"_s));
        // Finishing the wizard repeats nothing of the appear hook.
        QTest::qWait(20);
        QCOMPARE(m_store->accessRequests.load(), 1);
    }

    void storedFlagShowsTheTabs()
    {
        // The context is rebuilt after the flag is stored, so it starts with onboarding already
        // complete.
        AppSettings::instance()->setOnboardingComplete(true);
        makeContext();
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        QVERIFY(window->contentView());
        QVERIFY(!window->onboardingView());
        QVERIFY(window->findChild<QTabWidget *>(u"mainTabs"_s)->isVisible());
    }

    void selectedTabComesBackWithTheWindow()
    {
        AppSettings::instance()->setOnboardingComplete(true);
        makeContext();
        {
            // The first app lives only inside this block. Its window saves its tab and size when
            // it closes, and that app is gone before the second one starts.
            LyrantisApp app(m_context);
            app.start();
            MainWindow *window = app.mainWindows().first();
            window->contentView()->setSelectedTab(int(AppTab::library));
            window->resize(1100, 750);
            window->close();
            // The window is deleted after its close has been handled, so the list empties a little
            // later.
            QTRY_VERIFY(app.mainWindows().isEmpty());
        }
        // A fresh context and app read the saved state back: the Library tab at 1100×750.
        makeContext();
        LyrantisApp app(m_context);
        app.start();
        QCOMPARE(app.mainWindows().size(), 1);
        MainWindow *restored = app.mainWindows().first();
        QCOMPARE(restored->contentView()->selectedTab(), int(AppTab::library));
        QCOMPARE(restored->contentView()->tabWidget()->currentIndex(), int(AppTab::library));
        QCOMPARE(restored->size(), QSize(1100, 750));

        // A new window starts on the first tab at the default size.
        auto *newWindow = restored->findChild<QAction *>(u"newWindowAction"_s);
        QVERIFY(newWindow);
        newWindow->trigger();
        QCOMPARE(app.mainWindows().size(), 2);
        MainWindow *second = app.mainWindows().last();
        QCOMPARE(second->contentView()->selectedTab(), 0);
        QCOMPARE(second->size(), MainWindow::defaultSize);
        // Each window has its own state slot, so the new window's state is kept apart from the
        // restored one.
        QVERIFY(second->stateSlot() != restored->stateSlot());
    }

    void furtherWindowsShareTheBackend()
    {
        AppSettings::instance()->setOnboardingComplete(true);
        makeContext(ContactStore::Access::granted);
        LyrantisApp app(m_context);
        app.start();
        // Access is asked once when the app starts.
        QTRY_COMPARE(m_store->accessRequests.load(), 1);
        connectBackend();

        MainWindow *second = app.openMainWindow();
        QVERIFY(second->isVisible());
        QTest::qWait(20);
        // Opening a second window asks for no further access.
        QCOMPARE(m_store->accessRequests.load(), 1);

        // Closing one of two leaves the backend running; closing the last stops it.
        app.mainWindows().first()->close();
        QVERIFY(m_backend->isConnected());
        second->close();
        QVERIFY(!m_backend->isConnected());
    }

    // Runs the application's own event loop until what is already posted has run (a quit
    // posted meanwhile closes the windows); ends with 1 unless a quit ended it first.
    static int runPosted()
    {
        // The exit is queued behind events already posted, so those run first. A
        // QCoreApplication::quit among them ends exec with 0 before this exit(1) is reached.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return QCoreApplication::exec();
    }

    // Quitting (Ctrl+Q, or closing the last window) while songs wait in the queue or the
    // settings hold unsaved changes asks first, Cancel being the default; a quit the system
    // asks for (a termination signal) does not ask.
    void quitWithWorkLeftAsks_data()
    {
        // The columns are how the quit starts, the number of jobs queued, whether settings hold
        // unsaved edits, and the answer given to the message box (empty for none). Then come the
        // question expected (empty when none should be asked) and whether the quit or close goes
        // through.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("settingsEdited");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("quits");
        const QString five = u"5 songs in the queue have not been generated. Quit anyway?"_s;
        QTest::newRow("Ctrl+Q, five queued, Cancel") << u"ctrl+q"_s << 5 << false << u"Cancel"_s << five << false;
        // A question left without an answer is dismissed, and a dismissal does not quit.
        QTest::newRow("Ctrl+Q, five queued, dismissed") << u"ctrl+q"_s << 5 << false << QString() << five << false;
        // One job gives the singular wording.
        QTest::newRow("Ctrl+Q, one queued, Quit")
            << u"ctrl+q"_s << 1 << false << u"Quit"_s << u"1 song in the queue has not been generated. Quit anyway?"_s
            << true;
        QTest::newRow("Ctrl+Q, nothing queued") << u"ctrl+q"_s << 0 << false << QString() << QString() << true;
        QTest::newRow("Ctrl+Q, settings unsaved, Cancel")
            << u"ctrl+q"_s << 0 << true << u"Cancel"_s << u"Your settings have unsaved changes. Quit anyway?"_s
            << false;
        // Work in the queue and unsaved settings together give one question that names both.
        QTest::newRow("Ctrl+Q, queued and settings unsaved, Quit")
            << u"ctrl+q"_s << 2 << true << u"Quit"_s
            << u"2 songs in the queue have not been generated, and your settings have unsaved changes. Quit anyway?"_s
            << true;
        QTest::newRow("last window closed, Cancel") << u"close"_s << 5 << false << u"Cancel"_s << five << false;
        QTest::newRow("last window closed, Quit") << u"close"_s << 5 << false << u"Quit"_s << five << true;
        QTest::newRow("last window closed, settings unsaved, Cancel")
            << u"close"_s << 0 << true << u"Cancel"_s << u"Your settings have unsaved changes. Quit anyway?"_s
            << false;
        // Closing one of two windows is not a quit, so nothing is asked even with work left.
        QTest::newRow("one of two windows closed") << u"close one of two"_s << 5 << true << QString() << QString()
                                                   << true;
        // A termination signal quits without a question.
        QTest::newRow("the system asks") << u"system"_s << 5 << true << QString() << QString() << true;
    }

    void quitWithWorkLeftAsks()
    {
        QFETCH(QString, how);
        QFETCH(int, queued);
        QFETCH(bool, settingsEdited);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(bool, quits);
        // TestSeams records every message box shown and answers each with the next scripted
        // answer.
        TestSeams seams;
        auto *queue = new SongGenerationQueue;
        // The context gets a plain SongGenerationQueue, so jobs are enqueued the way the app
        // enqueues them.
        replaceContext(nullptr, queue);
        AppSettings::instance()->setOnboardingComplete(true);
        for (int i = 0; i < queued; ++i)
            queue->enqueue(u"s"_s, u"Strategy"_s, {});
        LyrantisApp app(m_context);
        app.start();
        // A window that closes is deleted once its close has been handled.
        QPointer<MainWindow> window = app.mainWindows().first();
        // The second window exists only for the row that closes one of two.
        QPointer<MainWindow> other = how == u"close one of two"_s ? app.openMainWindow() : nullptr;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (settingsEdited) {
            // A change typed on the Settings screen and not saved.
            window->contentView()->setSelectedTab(int(AppTab::settings));
            auto *instructions = TestKit::findShownByAccessibleName<QPlainTextEdit>(window, u"Custom instructions"_s);
            QVERIFY(instructions);
            instructions->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(instructions, u"Rhyme."_s);
        }
        // Turned on only now, so a quit begun by closing the last window can end the application's
        // event loop.
        QApplication::setQuitOnLastWindowClosed(true);
        if (!answer.isEmpty())
            seams.messageBoxes().nextAnswers = {answer};

        bool quit = false;
        if (how == u"ctrl+q"_s) {
            QAction *quitAction = window->findChild<QAction *>(u"quitAction"_s);
            QVERIFY(quitAction);
            // The platform's Quit keys where it has them (none under the test platform).
            if (!quitAction->shortcut().isEmpty())
                QTest::keySequence(window->windowHandle(), quitAction->shortcut());
            else
                quitAction->trigger();
            // The quit action's work is posted, so the loop runs until that work is done. A closed
            // window is deleted, hence the null check.
            runPosted();
            // A quit that ran closed every window.
            quit = !window || !window->isVisible();
        } else if (how == u"system"_s) {
            // Through the application's own handling of the signal.
            QuitSignals quitSignals;
            // followSystemQuit ties the installed QuitSignals to the app's quit. The ten-second
            // timer exits with 1 if no quit comes, so exec returning 0 means the signal did quit.
            QVERIFY(quitSignals.install());
            app.followSystemQuit(&quitSignals);
            ::raise(SIGTERM);
            QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
            quit = QCoreApplication::exec() == 0;
            QVERIFY(!window || !window->isVisible());
        } else {
            // close() returns whether the close was accepted, and a refused close leaves the
            // window shown.
            quit = window->close();
            QCOMPARE(window && window->isVisible(), !quit);
        }
        // Turned off again before the checks, so a failed check does not leave the app quitting on
        // the next closed window.
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(quit, quits);
        // Exactly one question when one is expected, and none otherwise.
        QCOMPARE(seams.messageBoxes().shown.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty()) {
            const MessageBoxes::Message &asked = seams.messageBoxes().shown.first();
            QCOMPARE(asked.text, question);
            QCOMPARE(asked.buttons.size(), 2);
            // Quit comes first and Cancel second. Cancel has the Cancel role and is the default
            // button, so pressing Return on the question does not quit.
            QCOMPARE(asked.buttons[0].text, u"Quit"_s);
            QCOMPARE(asked.buttons[1].text, u"Cancel"_s);
            QCOMPARE(asked.buttons[1].role, MessageBoxes::Role::Cancel);
            QVERIFY(asked.buttons[1].isDefault);
        }
        // The queue is never touched by the question.
        QCOMPARE(queue->activePendingCount(), queued);
        // When only one of two windows was closed, the other stays open.
        if (how == u"close one of two"_s)
            QVERIFY(other && other->isVisible());
    }

    // The question's count follows the queue while it is open: songs that finish (or are
    // added) meanwhile change the number it says.
    void quitQuestionFollowsTheQueue()
    {
        TestSeams seams;
        auto *queue = new SongGenerationQueue;
        replaceContext(nullptr, queue);
        AppSettings::instance()->setOnboardingComplete(true);
        for (int i = 0; i < 4; ++i)
            queue->enqueue(u"s"_s, u"Strategy"_s, {});
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList seen;
        // whileShown runs while the question is open. Starting from 4 jobs, removing one makes it
        // read 3, and adding one then removing two makes it read 2 (4 − 1 + 1 − 2).
        seams.messageBoxes().whileShown = [&] {
            seen.append(seams.messageBoxes().shown.last().text);
            queue->removeJob(queue->pendingJobs().first().id);
            seen.append(seams.messageBoxes().shown.last().text);
            queue->enqueue(u"s"_s, u"Strategy"_s, {});
            queue->removeJob(queue->pendingJobs().first().id);
            queue->removeJob(queue->pendingJobs().first().id);
            seen.append(seams.messageBoxes().shown.last().text);
        };
        seams.messageBoxes().nextAnswers = {u"Cancel"_s};
        window->findChild<QAction *>(u"quitAction"_s)->trigger();
        QCOMPARE(seen, (QStringList{u"4 songs in the queue have not been generated. Quit anyway?"_s,
                                    u"3 songs in the queue have not been generated. Quit anyway?"_s,
                                    u"2 songs in the queue have not been generated. Quit anyway?"_s}));
        // Closed, it follows nothing more.
        const QString last = seams.messageBoxes().shown.last().text;
        // After Cancel the closed box no longer tracks the queue, and no quit is agreed.
        queue->removeJob(queue->pendingJobs().first().id);
        QCOMPARE(seams.messageBoxes().shown.last().text, last);
        QVERIFY(!m_context->isQuitAgreed());
    }

    // A quit agreed to that does not happen (a window refuses to close) ends the agreement:
    // the next quit asks again.
    void quitThatDoesNotHappenAsksAgain()
    {
        TestSeams seams;
        auto *queue = new SongGenerationQueue;
        replaceContext(nullptr, queue);
        AppSettings::instance()->setOnboardingComplete(true);
        queue->enqueue(u"s"_s, u"Strategy"_s, {});
        LyrantisApp app(m_context);
        app.start();
        QPointer<MainWindow> window = app.mainWindows().first(); // deleted if it closes
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // This widget ignores every close event, so the quit cannot close all windows.
        class Refusing : public QWidget
        {
        protected:
            void closeEvent(QCloseEvent *event) override { event->ignore(); }
        } refusing;
        refusing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&refusing));
        QApplication::setQuitOnLastWindowClosed(true);
        seams.messageBoxes().nextAnswers = {u"Quit"_s};
        window->findChild<QAction *>(u"quitAction"_s)->trigger();
        // The quit is agreed, but the refusing widget stays open, so the loop ends only through
        // runPosted's own exit with 1.
        QCOMPARE(runPosted(), 1);
        QVERIFY(refusing.isVisible());
        // The agreement is dropped once the quit fails to happen.
        QVERIFY(!m_context->isQuitAgreed());
        // The main window went with the attempt or is still open: either way the next
        // quit asks again.
        MainWindow *next = window && window->isVisible() ? window.data() : app.openMainWindow();
        seams.messageBoxes().nextAnswers = {u"Cancel"_s};
        next->findChild<QAction *>(u"quitAction"_s)->trigger();
        QCOMPARE(runPosted(), 1);
        QApplication::setQuitOnLastWindowClosed(false);
        // Two questions in all: the second quit asked again instead of reusing the first answer.
        QCOMPARE(seams.messageBoxes().shown.size(), 2);
        QVERIFY(next->isVisible());
        refusing.hide();
    }

    void fileMenuOffersANewWindow()
    {
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        auto *file = window->menuBar()->findChild<QMenu *>(u"fileMenu"_s);
        QVERIFY(file);
        QAction *newWindow = window->findChild<QAction *>(u"newWindowAction"_s);
        QVERIFY(file->actions().contains(newWindow));
        QCOMPARE(newWindow->text(), u"New Window"_s);
        // Ctrl+N is left to the chat's new session.
        QCOMPARE(newWindow->shortcut(), QKeySequence(u"Ctrl+Shift+N"_s));
        // The whole File menu in order, separators shown as "-".
        QCOMPARE(menuTexts(file),
                 (QStringList{u"New Window"_s, u"-"_s, u"New Song"_s, u"-"_s, u"Open Library"_s, u"Open Chat"_s, u"-"_s,
                              u"Print Song…"_s, u"-"_s, u"Close Window"_s, u"Quit"_s}));

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(app.mainWindows().size(), 2);
        // Ctrl+N alone opens no window; the short wait gives a wrongly bound shortcut time to act.
        QTest::keyClick(window->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QTest::qWait(50);
        QCOMPARE(app.mainWindows().size(), 2);
    }

    // Every key of the menu bar belongs to one command, and none takes a key the Help
    // page's shortcut table gives to another command.
    void menuShortcutsAreUnique_data()
    {
        // The same checks run on a main window's menu bar and on a song window's.
        QTest::addColumn<bool>("songWindow");
        QTest::newRow("main window") << false;
        QTest::newRow("song window") << true;
    }

    void menuShortcutsAreUnique()
    {
        QFETCH(bool, songWindow);
        AppSettings::instance()->setOnboardingComplete(true);
        LyrantisApp app(m_context);
        app.start();
        QWidget *window = app.mainWindows().first();
        if (songWindow)
            window = SongWindow::open(m_context, u"song-1"_s);
        QMenuBar *bar = window->findChild<QMenuBar *>();
        QVERIFY(bar);

        // Maps each key to the text of the action that owns it. A second owner for the same key
        // fails the test, naming both actions.
        QMap<QKeySequence, QString> owners;
        for (QMenu *menu : bar->findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                for (const QKeySequence &key : action->shortcuts()) {
                    QVERIFY2(!owners.contains(key),
                             qPrintable(key.toString() + u" on "_s + owners.value(key) + u" and "_s + action->text()));
                    owners.insert(key, action->text());
                }
            }
        }
        // Ctrl+Shift+N must be among the keys, which shows the scan reached the File menu.
        QVERIFY(owners.contains(QKeySequence(u"Ctrl+Shift+N"_s)));

        // The Help page's table: a key it names is the menu's only for the same command.
        const QMap<QString, QString> sameCommand{{u"Ctrl+?"_s, u"Zarvella’s Lyrantis Help"_s}};
        for (const HelpElement &element : HelpContent::topicContent(HelpTopic::shortcuts)) {
            if (element.kind != HelpElement::Kind::Shortcut)
                continue;
            const QKeySequence key(element.title);
            if (owners.contains(key))
                QCOMPARE(owners.value(key), sameCommand.value(element.title));
        }
        // Song windows opened for the song row are closed before the app goes away.
        SongWindow::closeAll(m_context);
    }

    // The tray menu's commands are in the File menu and do what the tray's do.
    void trayCommandsInTheMenuBar()
    {
        AppSettings::instance()->setOnboardingComplete(true);
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        ContentView *content = window->contentView();
        // Each command also posts switchToTab with a tab index. Library is 4 and Chat is 0, which
        // gives 4, 0, 4.
        QSignalSpy switches(AppEvents::instance(), &AppEvents::switchToTab);
        // New Song switches to the Library tab.
        window->findChild<QAction *>(u"newSongAction"_s)->trigger();
        QCOMPARE(content->selectedTab(), int(AppTab::library));
        window->findChild<QAction *>(u"openChatAction"_s)->trigger();
        QCOMPARE(content->selectedTab(), int(AppTab::chat));
        window->findChild<QAction *>(u"openLibraryAction"_s)->trigger();
        QCOMPARE(content->selectedTab(), int(AppTab::library));
        QList<QVariant> posted;
        for (const QList<QVariant> &args : std::as_const(switches))
            posted.append(args.at(0));
        QCOMPARE(posted, (QList<QVariant>{4, 0, 4}));
    }

    // With the last main window closed, a song window's File ▸ New Window brings one back;
    // its Close Window closes the song window only.
    void songWindowOpensAMainWindow()
    {
        AppSettings::instance()->setOnboardingComplete(true);
        LyrantisApp app(m_context);
        app.start();
        SongWindow *song = SongWindow::open(m_context, u"song-1"_s);
        // Closing the only main window leaves just the song window open.
        app.mainWindows().first()->close();
        QTRY_VERIFY(app.mainWindows().isEmpty());

        QMenuBar *bar = song->findChild<QMenuBar *>();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        // The song window's Help menu also starts with the help command.
        QCOMPARE(menuTexts(bar->findChild<QMenu *>(u"helpMenu"_s)).first(), u"Zarvella’s Lyrantis Help"_s);
        song->findChild<QAction *>(u"newWindowAction"_s)->trigger();
        // New Window from the song window creates a visible main window straight away.
        QCOMPARE(app.mainWindows().size(), 1);
        QVERIFY(app.mainWindows().first()->isVisible());

        QPointer<SongWindow> guard(song);
        song->findChild<QAction *>(u"closeWindowAction"_s)->trigger();
        // The song window is deleted later, so its QPointer is waited on; the main window stays.
        QTRY_VERIFY(!guard);
        QCOMPARE(app.mainWindows().size(), 1);
    }

    // The wizard's window can be as small as 600×450 (plus its menu bar); the tab container
    // needs 900×600.
    void minimumSizeFollowsTheContent()
    {
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        QVERIFY(window->onboardingView());
        // The window's minimum includes its menu bar, so the bar's height is added to the wizard's
        // 600×450.
        const int bar = window->menuBar()->sizeHint().height();
        QCOMPARE(window->minimumSize(), QSize(600, 450 + bar));
        window->resize(600, 450 + bar);
        QCOMPARE(window->size(), QSize(600, 450 + bar));

        AppSettings::instance()->setOnboardingComplete(true);
        // Storing the flag switches the window to the tabs at once. The minimum size, and then the
        // window itself, grow a little later.
        QVERIFY(window->contentView());
        QTRY_COMPARE(window->minimumSize(), QSize(900, 600 + bar));
        QTRY_VERIFY(window->width() >= 900 && window->height() >= 600 + bar);
    }

    void songWindowsAreKeyedBySongId()
    {
        LyrantisApp app(m_context);
        app.start();
        MainWindow *main = app.mainWindows().first();
        const QRect mainGeometry = main->geometry();

        // Opening by id shows a 700×600 window titled "Song" that reports the id back.
        m_context->openSongWindow(u"song-1"_s);
        SongWindow *first = SongWindow::find(m_context, u"song-1"_s);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->size(), QSize(700, 600));
        QCOMPARE(first->windowTitle(), u"Song"_s);
        QCOMPARE(first->songId(), u"song-1"_s);

        // A second open with the same id reuses the window already open.
        m_context->openSongWindow(u"song-1"_s);
        QCOMPARE(SongWindow::openWindows().size(), 1);
        QCOMPARE(SongWindow::find(m_context, u"song-1"_s), first);

        m_context->openSongWindow(u"song-2"_s);
        QCOMPARE(SongWindow::openWindows().size(), 2);
        // Opening another song window leaves the main window's geometry untouched.
        QCOMPARE(main->geometry(), mainGeometry);

        // Song windows start and stop nothing.
        connectBackend();
        first->close();
        QVERIFY(m_backend->isConnected());
        QTRY_COMPARE(SongWindow::openWindows().size(), 1);
        SongWindow::closeAll(m_context);
        QTRY_COMPARE(SongWindow::openWindows().size(), 0);
    }

    void startupImportWaitsForOnboarding_data()
    {
        QTest::addColumn<bool>("importInStepFour");
        QTest::newRow("finished without importing") << false;
        QTest::newRow("imported in step four") << true;
    }

    // While the wizard shows, the start-up import is not sent; it is sent once onboarding
    // completes, unless the user imported in step four.
    void startupImportWaitsForOnboarding()
    {
        QFETCH(bool, importInStepFour);
        // ScriptedProject answers backend methods from a JSON table keyed by method name, and
        // methods() lists the calls it received.
        TestKit::ScriptedProject project;
        // set_config's answer is built from configJson, and the rest is literal: a status without
        // data, one import result, no contacts and one strategy.
        QByteArray table = "{\"set_config\": [{\"result\": " + TestKit::configJson(u"ollama"_s).toJson() + "}],";
        table += R"(
                            "status": [{"result": {"chunk_count": 0, "graph_node_count": 0, "graph_edge_count": 0,
                                                "has_data": false, "has_graph": false, "provider": "ollama"}}],
                             "auto_ingest": [{"result": {"messages_found": 5, "chunks_created": 2, "total_chunks": 2}}],
                             "list_contacts": [{"result": []}],
                             "list_strategies": [{"result": [{"name": "s", "label": "S", "description": "d",
                                                              "requires_graph": false, "available": true}]}]})";
        project.setTable(table);
        dropContext();
        // The fixture's context is replaced by one whose FakeBackend runs in pass-through mode, so
        // the app's calls reach the scripted project.
        m_backend = new TestKit::FakeBackend(TestKit::FakeBackend::Mode::passThrough);
        m_context = new AppContext(m_backend, nullptr, nullptr, nullptr);
        LyrantisApp app(m_context);
        app.start();
        MainWindow *window = app.mainWindows().first();
        QVERIFY(window->onboardingView());
        // Started: status, contacts and strategies are read; the import is not sent.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->availableStrategies().isEmpty(), 10000);
        QTest::qWait(100);
        QVERIFY(!project.methods().contains(u"auto_ingest"_s));

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Three Ctrl+Right presses reach index 3, the import step.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Right, Qt::ControlModifier);
            QTRY_COMPARE(window->onboardingView()->currentStep(), i + 1);
        }
        QVERIFY(!project.methods().contains(u"auto_ingest"_s));
        if (importInStepFour) {
            QPushButton *start = shownButton(window, u"Start Import"_s);
            QVERIFY(start && start->isEnabled());
            QTest::mouseClick(start, Qt::LeftButton);
            QTRY_VERIFY(window->onboardingView()->ingestDone());
            QCOMPARE(project.methods().count(u"auto_ingest"_s), 1);
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(window->contentView());
        // Either way, exactly one import is sent: the start-up one after finishing, or the
        // wizard's with none added after it. The 200 ms wait lets a second import show up if one
        // were sent.
        QTRY_COMPARE_WITH_TIMEOUT(project.methods().count(u"auto_ingest"_s), 1, 5000);
        QTRY_VERIFY(!m_backend->isAutoIngesting());
        QTest::qWait(200);
        QCOMPARE(project.methods().count(u"auto_ingest"_s), 1);
        m_backend->shutdown();
    }

    void importWaitsForTheConnectionAndTheStartupImport()
    {
        OnboardingView wizard(m_context);
        wizard.show();
        // Jumps straight to the import step at index 3.
        wizard.setCurrentStep(3);
        QPushButton *start = shownButton(&wizard, u"Start Import"_s);
        QVERIFY(start);
        QCOMPARE(start->accessibleDescription(), u"Begin importing your iMessage conversations"_s);
        // Start Import stays disabled until the backend is connected.
        QVERIFY(!start->isEnabled());
        connectBackend();
        QVERIFY(start->isEnabled());

        // The start-up import of the backend is running.
        m_backend->held.insert(u"auto_ingest"_s);
        TestKit::detach(m_backend->autoIngest());
        QVERIFY(m_backend->isAutoIngesting());
        // It is disabled again while the backend's own import runs, and enabled when that import
        // ends.
        QVERIFY(!start->isEnabled());
        m_backend->held.clear();
        QTRY_VERIFY(!m_backend->isAutoIngesting());
        QVERIFY(start->isEnabled());
        // No Skip is offered until an import has failed.
        QVERIFY(!shownButton(&wizard, u"Skip for Now"_s));
    }

    void failedProviderSaveIsShownAndTheImportGoesOn()
    {
        connectBackend();
        // The provider save fails with a server error, while the import and the status refresh
        // after it succeed.
        m_backend->failures.insert(u"set_config"_s, RPCClientError::Case::serverError);
        m_backend->results.insert(
            u"auto_ingest"_s, TestKit::json(R"({"messages_found": 100, "chunks_created": 42, "total_chunks": 42})"));
        m_backend->results.insert(u"status"_s, TestKit::statusJson(true, u"ollama"_s, 42));
        // The call log is cleared, so the wizard's calls come first.
        m_backend->calls.clear();

        OnboardingView wizard(m_context);
        wizard.show();
        wizard.setCurrentStep(3);
        // StderrCapture collects the log, so the setConfig error can be checked.
        StderrCapture log;
        QTest::mouseClick(shownButton(&wizard, u"Start Import"_s), Qt::LeftButton);
        QTRY_VERIFY(wizard.ingestDone());
        QVERIFY(findShownByAccessibleName(&wizard, u"Import complete"_s));
        auto *chunks = wizard.findChild<QLabel *>(u"importChunkLine"_s);
        QVERIFY(chunks->isVisible());
        QCOMPARE(chunks->text(), u"42 conversation chunks ready"_s);

        auto *providerError = wizard.findChild<QLabel *>(u"providerSaveError"_s);
        QVERIFY(providerError->isVisible());
        QCOMPARE(providerError->text(), u"Could not save the provider: Server error (-32000): Unknown provider"_s);
        QVERIFY(log.text().contains(u"[ERROR] setConfig failed: "_s));

        // The provider save goes first and the import second. The provider sent is the first
        // radio's id, which is checked by default.
        QCOMPARE(m_backend->methods().mid(0, 2), (QStringList{u"set_config"_s, u"auto_ingest"_s}));
        QCOMPARE(m_backend->calls.first().params->member(u"provider"_s)->stringValue(),
                 std::optional<QString>(u"mlx_local"_s));
        // No further import from the wizard.
        QVERIFY(!shownButton(&wizard, u"Start Import"_s));
        // Get Started is enabled even though the provider save failed.
        QVERIFY(shownButton(&wizard, u"Get Started"_s)->isEnabled());
    }

    void failedImportOffersRetryAndSkip()
    {
        connectBackend();
        m_backend->results.insert(u"set_config"_s, TestKit::configJson(u"ollama"_s));
        // The import times out while the provider save succeeds.
        m_backend->failures.insert(u"auto_ingest"_s, RPCClientError::Case::timeout);
        m_backend->calls.clear();

        OnboardingView wizard(m_context);
        wizard.show();
        wizard.setCurrentStep(3);
        QTest::mouseClick(shownButton(&wizard, u"Start Import"_s), Qt::LeftButton);
        QTRY_VERIFY(wizard.ingestError().has_value());
        QCOMPARE(*wizard.ingestError(), u"Import failed: Backend request timed out."_s);
        QVERIFY(wizard.findChild<QWidget *>(u"importError"_s)->isVisible());
        QPushButton *retry = shownButton(&wizard, u"Retry Import"_s);
        QVERIFY(retry);
        QVERIFY(shownButton(&wizard, u"Skip for Now"_s));
        // The provider was saved, so no provider error is shown.
        QVERIFY(!wizard.providerError());

        // Another provider, a retry that hangs for a while: the provider goes again, the
        // error is cleared, Get Started waits, and Back leaves the import running.
        wizard.setSelectedProvider(u"ollama"_s);
        m_backend->failures.remove(u"auto_ingest"_s);
        m_backend->results.insert(u"auto_ingest"_s,
                                  TestKit::json(R"({"messages_found": 1, "chunks_created": 1, "total_chunks": 1})"));
        m_backend->held.insert(u"auto_ingest"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        // The retry shows its running state at once and clears the old error, and Get Started
        // stays disabled while it runs.
        QVERIFY(wizard.isIngesting());
        QVERIFY(!wizard.ingestError());
        QVERIFY(wizard.findChild<QWidget *>(u"importRunning"_s)->isVisible());
        QVERIFY(!shownButton(&wizard, u"Get Started"_s)->isEnabled());
        QTest::mouseClick(shownButton(&wizard, u"Back"_s), Qt::LeftButton);
        QCOMPARE(wizard.currentStep(), 2);
        // Going back to index 2 does not stop the import: the second auto_ingest is still sent,
        // and it finishes once the held call is released.
        QTRY_COMPARE(m_backend->methods().count(u"auto_ingest"_s), 2);
        m_backend->held.clear();
        QTRY_VERIFY(wizard.ingestDone());
        QTest::mouseClick(shownButton(&wizard, u"Continue"_s), Qt::LeftButton);
        QVERIFY(findShownByAccessibleName(&wizard, u"Import complete"_s));

        const QStringList methods = m_backend->methods();
        // set_config is sent before each import, twice in all, and the last one carries the newly
        // chosen provider. The status call after the import is the last call made.
        QCOMPARE(methods.count(u"set_config"_s), 2);
        QCOMPARE(m_backend->calls.last().method, u"status"_s); // refreshed after the import
        std::optional<QString> lastProvider;
        for (const auto &call : m_backend->calls)
            if (call.method == u"set_config"_s)
                lastProvider = call.params->member(u"provider"_s)->stringValue();
        QCOMPARE(lastProvider, std::optional<QString>(u"ollama"_s));
    }

    void skipForNowEndsTheWizard()
    {
        connectBackend();
        // The import fails with the process-not-running case.
        m_backend->failures.insert(u"auto_ingest"_s, RPCClientError::Case::processNotRunning);
        OnboardingView wizard(m_context);
        wizard.show();
        wizard.setCurrentStep(3);
        QTest::mouseClick(shownButton(&wizard, u"Start Import"_s), Qt::LeftButton);
        QTRY_VERIFY(shownButton(&wizard, u"Skip for Now"_s));
        const qsizetype calls = m_backend->calls.size();
        // Skip marks onboarding complete in both the context and the stored settings, and sends
        // nothing more to the backend.
        QTest::mouseClick(shownButton(&wizard, u"Skip for Now"_s), Qt::LeftButton);
        QVERIFY(m_context->onboardingComplete());
        QVERIFY(AppSettings::instance()->onboardingComplete());
        QCOMPARE(m_backend->calls.size(), calls);
    }

    void accessStepShowsTheContactsAnswer()
    {
        makeContext(ContactStore::Access::granted);
        OnboardingView wizard(m_context);
        wizard.show();
        // Index 1 is the access step. Before any answer it shows the default text and no check
        // mark.
        wizard.setCurrentStep(1);
        auto *text = wizard.findChild<QLabel *>(u"contactsAccessText"_s);
        QCOMPARE(text->text(), u"Optional. Resolves phone numbers to names."_s);
        QVERIFY(!wizard.findChild<QWidget *>(u"contactsAccessCheck"_s)->isVisible());
        // A grant through the context's resolver changes the text and shows the check mark, so the
        // step follows the resolver's state.
        QVERIFY(TestKit::run(m_context->contactResolver()->requestAccess()));
        QCOMPARE(text->text(), u"Contacts access granted"_s);
        QVERIFY(wizard.findChild<QWidget *>(u"contactsAccessCheck"_s)->isVisible());
    }

    void providerChoices()
    {
        OnboardingView wizard(m_context);
        wizard.show();
        wizard.setCurrentStep(2);
        QWidget *picker = findShownByAccessibleName(&wizard, u"AI Provider"_s);
        QVERIFY(picker);
        QCOMPARE(picker->accessibleDescription(), u"Select which language model provider to use for songwriting"_s);
        const QList<QRadioButton *> radios = picker->findChildren<QRadioButton *>();
        QStringList labels;
        for (QRadioButton *radio : radios)
            labels.append(radio->text());
        QCOMPARE(labels,
                 (QStringList{u"MLX Local (Apple Silicon)"_s, u"Ollama"_s, u"LM Studio"_s, u"OpenRouter (Cloud)"_s}));
        QVERIFY(radios.first()->isChecked());
        // The click lands 6 pixels from the left edge, on the radio's indicator, halfway down. The
        // third radio stands for "lmstudio".
        QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(6, radios[2]->height() / 2));
        QCOMPARE(wizard.selectedProvider(), u"lmstudio"_s);
        // Choosing sends nothing.
        QVERIFY(m_backend->calls.isEmpty());
    }

    void welcomeShowsTheArtworkOrTheSymbol_data()
    {
        // With the resource bundled, the welcome step shows 120×120 artwork. Without it, a 60×60
        // symbol is shown, and the other widget is not created at all.
        QTest::addColumn<bool>("bundled");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("absent");
        QTest::newRow("artwork bundled") << true << "welcomeArtwork"
                                         << "welcomeSymbol";
        QTest::newRow("artwork missing") << false << "welcomeSymbol"
                                         << "welcomeArtwork";
    }

    void welcomeShowsTheArtworkOrTheSymbol()
    {
        QFETCH(bool, bundled);
        QFETCH(QString, shown);
        QFETCH(QString, absent);
        AppResources::ensureRegistered();
        // The artwork loads before anything changes, so the missing row really removes something.
        QVERIFY(!QImage(AppResources::artworkPath()).isNull());
        // Unregistering the images resource makes the artwork path vanish while the wizard is
        // being built. Registering it again right after keeps the artwork for later tests, and the
        // symbol still showing proves the wizard chooses when it is constructed.
        if (!bundled)
            Q_CLEANUP_RESOURCE(images);
        QVERIFY(QFile::exists(AppResources::artworkPath()) == bundled);
        OnboardingView wizard(m_context);
        if (!bundled)
            Q_INIT_RESOURCE(images);
        wizard.show();
        QWidget *art = wizard.findChild<QWidget *>(shown);
        QVERIFY(art);
        QVERIFY(art->isVisible());
        QVERIFY(!wizard.findChild<QWidget *>(absent));
        QCOMPARE(art->size(), bundled ? QSize(120, 120) : QSize(60, 60));
    }
};

TESTKIT_GUI_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
