/*
 * Checks ContentView, the tabbed main content: its nine tabs and their accessible texts, screens
 * made on demand, the pending count on the Queue tab, the backend connection badge, the
 * first-import overlay and the toast. Each test builds a view on m_context from
 * TestKit::ContextFixture, whose queue init replaces with a TestQueue so job lists can be set
 * directly. m_backend is steered through its failures, results and held tables, with TestKit::run,
 * to move the badge and overlay through their states. cleanup drops the context after every test.
 */
#include "support/BackendRecords.h"
#include "support/ContextFixture.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "generation/ExploreView.h"
#include "shell/ConnectionBadge.h"
#include "shell/ContentView.h"
#include "shell/FirstImportOverlay.h"
#include "shell/PendingPayloadSlot.h"
#include "shell/ScreenRegistry.h"
#include "ui/Color.h"
#include "ui/ToastBanner.h"
#include "ui/ToastModifier.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabWidget>
#include <QTest>
#include <cmath>

using namespace Qt::StringLiterals;

// The queue with a job list set directly.
class TestQueue : public SongGenerationQueue
{
public:
    // Each job gets only its status set, and the whole list replaces the queue's jobs in one
    // setJobs call, so watchers see a single change.
    void setStatuses(const QList<SongJobStatus> &statuses)
    {
        QList<SongGenerationJob> jobs;
        for (const SongJobStatus &status : statuses) {
            SongGenerationJob job;
            job.status = status;
            jobs.append(job);
        }
        setJobs(jobs);
    }
};

class TestContentView : public QObject, private TestKit::ContextFixture
{
    Q_OBJECT

private:
    // Made anew in init for every test and passed to replaceContext as the context's queue.
    TestQueue *m_queue = nullptr;

private Q_SLOTS:
    void init()
    {
        TestKit::resetSettings();
        m_queue = new TestQueue;
        replaceContext(nullptr, m_queue);
    }

    void cleanup() { dropContext(); }

    // One row per tab, in tab order: index, visible title, accessible name, tool tip and the class
    // name of its screen. The Queue tab's accessible name carries the pending count, which is 0
    // with an empty queue.
    void nineTabsWithTheirLabels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("screen");
        QTest::newRow("chat") << 0 << "Chat"
                              << "Chat tab"
                              << "Open the chat interface to converse with the lyrantis"
                              << "ChatView";
        QTest::newRow("explore") << 1 << "Explore"
                                 << "Explore tab"
                                 << "Generate songs with different creative modes"
                                 << "ExploreView";
        QTest::newRow("articles") << 2 << "Articles & Feeds"
                                  << "Articles and Feeds tab"
                                  << "Add RSS feeds and web articles for song inspiration"
                                  << "SourcesView";
        QTest::newRow("queue") << 3 << "Queue"
                               << "Queue tab, 0 pending"
                               << "Manage batch song generation queue"
                               << "SongQueueView";
        QTest::newRow("library") << 4 << "Library"
                                 << "Library tab"
                                 << "Browse and manage your generated songs"
                                 << "LibraryView";
        QTest::newRow("messages") << 5 << "Text Messages"
                                  << "Text Messages tab"
                                  << "Browse imported text message conversations"
                                  << "ConversationBrowserView";
        QTest::newRow("graph") << 6 << "Graph"
                               << "Knowledge Graph tab"
                               << "Explore people, themes, and emotions from conversations"
                               << "GraphView";
        QTest::newRow("settings") << 7 << "Settings"
                                  << "Settings tab"
                                  << "Configure LLM providers and app settings"
                                  << "SettingsView";
        QTest::newRow("help") << 8 << "Help"
                              << "Help tab"
                              << "Browse help topics and documentation"
                              << "HelpView";
    }

    void nineTabsWithTheirLabels()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(QString, screen);
        ContentView view(m_context);
        QTabWidget *tabs = view.tabWidget();
        QCOMPARE(tabs->count(), 9);
        // A literal ampersand in a tab title is written "&&" so it is not taken as a mnemonic
        // marker; undoing that gives the plain title.
        QCOMPARE(tabs->tabText(index).replace(u"&&"_s, u"&"_s), title);
        QVERIFY(!tabs->tabIcon(index).isNull());
        QCOMPARE(tabs->tabBar()->accessibleTabName(index), label);
        QCOMPARE(tabs->tabToolTip(index), hint);
        QCOMPARE(QString::fromLatin1(view.screen(AppTab(index))->metaObject()->className()), screen);
        // The screen for the AppTab sits inside the widget the tab widget holds at that index.
        QVERIFY(tabs->widget(index)->isAncestorOf(view.screen(AppTab(index))));

        // What assistive technology reads for the tab.
        view.show();
        // The view is shown before the tab bar's accessible children are read.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        QVERIFY(bar);
        QAccessibleInterface *tab = bar->child(index);
        QVERIFY(tab);
        QCOMPARE(tab->text(QAccessible::Name), label);
        QCOMPARE(tab->text(QAccessible::Description), hint);
    }

    // A screen is made when its tab is first shown, or when a payload is sent to its tab
    // (which it then takes as if it had been there all along).
    void screensAreMadeWhenNeeded()
    {
        // Starting on the Library tab, only the Library screen exists.
        ContentView view(m_context, int(AppTab::library));
        QList<AppTab> made;
        for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries()) {
            if (view.hasScreen(entry.tab))
                made.append(entry.tab);
        }
        QCOMPARE(made, QList<AppTab>{AppTab::library});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Selecting the tab through the tab bar creates the Help screen, shows it and sizes it to
        // fill the current tab page.
        view.tabWidget()->tabBar()->setCurrentIndex(int(AppTab::help));
        QVERIFY(view.hasScreen(AppTab::help));
        QVERIFY(view.screen(AppTab::help)->isVisible());
        QCOMPARE(view.screen(AppTab::help)->geometry(), view.tabWidget()->currentWidget()->rect());

        TabNavigationPayload person;
        person.person = u"Alice"_s;
        QVERIFY(!view.hasScreen(AppTab::explore));
        // Filling the pending slot for Explore creates that screen at once. The screen takes the
        // payload, which empties the slot, and shows the person as selected. The Graph screen,
        // never shown and sent nothing, is still not made.
        view.pendingPayload()->fill(person, AppTab::explore);
        QVERIFY(view.hasScreen(AppTab::explore));
        QVERIFY(!view.pendingPayload()->payload());
        QCOMPARE(qobject_cast<ExploreView *>(view.screen(AppTab::explore))->selectedPerson(),
                 std::optional<QString>(u"Alice"_s));
        QVERIFY(!view.hasScreen(AppTab::graph));
    }

    void selectedTabFollowsTheTabBar()
    {
        ContentView view(m_context, int(AppTab::library));
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::library));
        QSignalSpy changes(&view, &ContentView::selectedTabChanged);
        // Changing the bar's index updates selectedTab and emits selectedTabChanged once, carrying
        // the new index.
        view.tabWidget()->tabBar()->setCurrentIndex(int(AppTab::graph));
        QCOMPARE(view.selectedTab(), int(AppTab::graph));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), int(AppTab::graph));
        // The view's minimum size is 900×600, the size the layout tests below start from.
        QCOMPARE(view.minimumSize(), QSize(900, 600));
    }

    void queueBadgeCountsQueuedAndGeneratingJobs()
    {
        ContentView view(m_context);
        view.show();
        QLabel *badge = view.queueBadge();
        QTabBar *bar = view.tabWidget()->tabBar();
        QVERIFY(!badge->isVisible());
        QCOMPARE(bar->accessibleTabName(int(AppTab::queue)), u"Queue tab, 0 pending"_s);

        // Of six jobs, the two queued ones and the one generating count as pending, giving "3".
        // Completed, failed and cancelled jobs do not count.
        m_queue->setStatuses({SongJobStatus::queued(), SongJobStatus::generating(0.4), SongJobStatus::completed(),
                              SongJobStatus::queued(), SongJobStatus::failed(u"x"_s), SongJobStatus::cancelled()});
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), u"3"_s);
        QCOMPARE(bar->accessibleTabName(int(AppTab::queue)), u"Queue tab, 3 pending"_s);

        // With no pending job, the badge hides and the accessible name goes back to 0.
        m_queue->setStatuses({SongJobStatus::completed()});
        QVERIFY(!badge->isVisible());
        QCOMPARE(bar->accessibleTabName(int(AppTab::queue)), u"Queue tab, 0 pending"_s);
    }

    // However many jobs wait, the Queue tab is wide enough for its title and its whole count,
    // the count drawn beside the title, never over it.
    void queueTabShowsTitleAndCountWhole()
    {
        ContentView view(m_context);
        view.resize(1400, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel *badge = view.queueBadge();
        QTabBar *bar = view.tabWidget()->tabBar();
        const int queue = int(AppTab::queue);
        // The counts run from one digit to five. Each is waited for, because the badge and the tab
        // may be laid out after the queue changes.
        for (const int pending : {1, 70, 200, 600, 12000}) {
            m_queue->setStatuses(QList<SongJobStatus>(pending, SongJobStatus::queued()));
            QTRY_COMPARE(badge->text(), QString::number(pending));
            const QRect tab = bar->tabRect(queue);
            QTRY_VERIFY2(tab.contains(badge->geometry()), qPrintable(QString::number(pending)));
            // The badge gets its full preferred width, so no digit is clipped.
            QCOMPARE(badge->width(), badge->sizeHint().width());
            // Room for the icon, the title and the badge side by side.
            const int title = bar->fontMetrics().horizontalAdvance(bar->tabText(queue));
            QVERIFY2(tab.width() >= bar->iconSize().width() + title + badge->width(),
                     qPrintable(u"%1 pending: tab %2 wide"_s.arg(pending).arg(tab.width())));
            // The title's room ends where the badge begins.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = tab;
            option.text = bar->tabText(queue);
            option.icon = bar->tabIcon(queue);
            option.iconSize = bar->iconSize();
            // rightButtonSize tells the style how much of the tab the badge takes, so the text
            // rectangle it returns already leaves that room.
            option.rightButtonSize = badge->size();
            option.shape = bar->shape();
            const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            QVERIFY2(text.width() >= title, qPrintable(u"%1 pending: title room %2 of %3"_s.arg(pending)
                                                           .arg(text.width()).arg(title)));
            QVERIFY(!text.intersects(badge->geometry()));
        }
    }

    void disconnectedBadge()
    {
        ContentView view(m_context);
        view.resize(1000, 700);
        view.show();
        // The badge is found by its accessible name, which states the connection.
        auto *badge = TestKit::findByAccessibleName<ConnectionBadge>(&view, u"Backend status: Disconnected"_s);
        QVERIFY(badge);
        QCOMPARE(badge->dotColor(), Color::red());
        QCOMPARE(badge->statusLabel()->text(), u"Backend Disconnected"_s);
        QVERIFY(!badge->providerLabel()->isVisible());
        QVERIFY(!badge->errorLabel()->isVisible());
        // A failed status call: the reason shows in one line under it.
        m_backend->failures.insert(u"status"_s, RPCClientError::Case::timeout);
        // The status request fails with the timeout case injected for "status". The error label
        // shows the reason, but the accessible name still says only Disconnected.
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(badge->errorLabel()->isVisible());
        QCOMPARE(badge->errorLabel()->text(), u"Connection failed: Backend request timed out."_s);
        QCOMPARE(badge->accessibleName(), u"Backend status: Disconnected"_s);
    }

    // The badge and a toast sit in a row of their own under the tabs: at every size from the
    // minimum up, in every state of the badge and on every tab, they cover no part of a screen.
    void badgeAndToastHaveRoomOfTheirOwn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("state");
        // Three sizes times three badge states give nine rows, named like "900x600, disconnected".
        for (const QSize size : {QSize(900, 600), QSize(1200, 800), QSize(1600, 1000)}) {
            for (int state = 0; state < 3; ++state) {
                const QString name = u"%1x%2, %3"_s.arg(size.width()).arg(size.height()).arg(
                    QStringList{u"disconnected"_s, u"with error"_s, u"connected"_s}.at(state));
                QTest::newRow(qPrintable(name)) << size << state;
            }
        }
    }

    void badgeAndToastHaveRoomOfTheirOwn()
    {
        QFETCH(QSize, size);
        QFETCH(int, state);
        ContentView view(m_context);
        view.show();
        // The view is shown before it is resized, and its size is checked again on each tab, so no
        // screen's own minimum grows the window.
        view.resize(size);
        if (state == 1) {
            m_backend->failures.insert(u"status"_s, RPCClientError::Case::timeout);
            QVERIFY(TestKit::run(m_backend->fetchStatus()));
        } else if (state == 2) {
            connectBackend(true, u"openrouter"_s);
        }
        view.setToast(ToastMessage(u"Song exported to the Documents folder"_s, ToastMessage::Style::success, 30));
        ConnectionBadge *badge = view.connectionBadge();
        for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries()) {
            // The graph's web view needs a shared GL context this test does not set up; the
            // smoke test covers that screen.
            if (entry.tab == AppTab::graph)
                continue;
            view.setSelectedTab(int(entry.tab));
            // qWait(0) handles pending events, so the new tab's layout is applied before any
            // geometry is read.
            QTest::qWait(0);
            QCOMPARE(view.size(), size);
            const QRect tabs = view.tabWidget()->geometry();
            // The badge and the banner are mapped into the view's coordinates before the
            // rectangles are compared.
            const QRect corner(badge->mapTo(&view, QPoint()), badge->size());
            auto *banner = TestKit::findShownByAccessibleName<ToastBanner>(&view, u"Song exported to the Documents folder"_s);
            QVERIFY(banner);
            const QRect toast(banner->mapTo(&view, QPoint()), banner->size());
            QVERIFY2(!corner.intersects(tabs), qPrintable(entry.title));
            QVERIFY2(!toast.intersects(tabs), qPrintable(entry.title));
            QVERIFY(!toast.intersects(corner));
            // The status row starts on the pixel right under the tab widget. QRect::bottom is the
            // last row inside, so bottom() + 1 is the first row below it.
            QCOMPARE(tabs.bottom() + 1, view.statusRow()->y());
            // The bottom-right corner, 8 pixels in.
            QCOMPARE(corner.right(), view.width() - 1 - 8);
            QCOMPARE(corner.bottom(), view.height() - 1 - 8);
            QVERIFY(corner.top() >= view.statusRow()->y() + 8);
        }
    }

    void longErrorIsCutWithAnEllipsis()
    {
        ContentView view(m_context);
        view.show();
        m_backend->failures.insert(u"status"_s, RPCClientError::Case::serverError);
        // A long message from the failing status call.
        m_backend->serverMessage = u"The provider refused the request because the model that was asked "
                                   "for is not installed on this machine"_s;
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QLabel *error = view.connectionBadge()->errorLabel();
        QVERIFY(error->isVisible());
        // The label and the text drawn in it both stay within maximumErrorWidth and on one line,
        // so the message is cut instead of wrapped.
        QVERIFY(error->width() <= ConnectionBadge::maximumErrorWidth);
        QVERIFY(QFontMetrics(error->font()).horizontalAdvance(error->text()) <= ConnectionBadge::maximumErrorWidth);
        QVERIFY(!error->text().contains(u'\n'));
    }

    void connectedBadge()
    {
        ContentView view(m_context);
        view.show();
        // connectBackend is given a provider name, and the badge shows that provider in its
        // accessible name and its provider label.
        connectBackend(true, u"openrouter"_s);
        ConnectionBadge *badge = view.connectionBadge();
        QCOMPARE(badge->accessibleName(), u"Backend status: Connected, provider openrouter"_s);
        QCOMPARE(badge->dotColor(), Color::green());
        QCOMPARE(badge->statusLabel()->text(), u"Backend Connected"_s);
        QVERIFY(badge->providerLabel()->isVisible());
        QCOMPARE(badge->providerLabel()->text(), u"LLM: openrouter"_s);
        QVERIFY(!badge->errorLabel()->isVisible());
    }

    void firstImportOverlay()
    {
        ContentView view(m_context);
        view.resize(1000, 700);
        view.show();
        FirstImportOverlay *overlay = view.firstImportOverlay();
        QVERIFY(!overlay->isVisible());

        // The backend is connected with false here; noOverlayWhenTheArchiveHasData passes true and
        // gets no overlay. Holding auto_ingest keeps that call unanswered, so the import is still
        // running while the overlay is checked.
        connectBackend(false);
        m_backend->held.insert(u"auto_ingest"_s);
        m_backend->results.insert(u"auto_ingest"_s,
                                  TestKit::json(R"({"messages_found": 10, "chunks_created": 4, "total_chunks": 4})"));
        TestKit::detach(m_backend->autoIngest());
        QVERIFY(m_backend->isAutoIngesting());
        QVERIFY(overlay->isPresented());
        QVERIFY(overlay->isVisible());
        // The overlay covers the whole view.
        QCOMPARE(overlay->geometry(), view.rect());
        QVERIFY(TestKit::findByAccessibleName(&view, u"Importing conversations, 0 percent complete"_s));
        // The badge stays readable over the overlay.
        QVERIFY(view.connectionBadge()->isVisible());

        // The import ends (the status now has data): the card fades out.
        m_backend->results.insert(u"status"_s, TestKit::statusJson(true));
        m_backend->held.remove(u"auto_ingest"_s);
        // Releasing the held call ends the import. isPresented drops at once, while visibility
        // goes only after the fade, so QTRY is used for it.
        QTRY_VERIFY(!m_backend->isAutoIngesting());
        QVERIFY(!overlay->isPresented());
        QTRY_VERIFY(!overlay->isVisible());
    }

    void noOverlayWhenTheArchiveHasData()
    {
        ContentView view(m_context);
        view.show();
        connectBackend(true);
        m_backend->held.insert(u"auto_ingest"_s);
        TestKit::detach(m_backend->autoIngest());
        QVERIFY(m_backend->isAutoIngesting());
        // Connected with true, the overlay is neither presented nor shown, even while the import
        // runs.
        QVERIFY(!view.firstImportOverlay()->isPresented());
        QVERIFY(!view.firstImportOverlay()->isVisible());
        // Releasing the held call lets the import end before the view goes away.
        m_backend->held.clear();
        QTRY_VERIFY(!m_backend->isAutoIngesting());
    }

    void overlayConditions()
    {
        // Both cases give false: no backend at all, and a backend that is neither connected nor
        // holding a status.
        QVERIFY(!FirstImportOverlay::shouldShow(nullptr));
        QVERIFY(!FirstImportOverlay::shouldShow(m_backend)); // not connected, no status
    }

    void overlayAccessibilityLabel_data()
    {
        // The percent is truncated, not rounded, so 42.9 reads 42. NaN and a value too large for a
        // 64-bit integer both read 0.
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0.0 << "Importing conversations, 0 percent complete";
        QTest::newRow("truncated") << 42.9 << "Importing conversations, 42 percent complete";
        QTest::newRow("full") << 100.0 << "Importing conversations, 100 percent complete";
        QTest::newRow("not a number") << std::nan("") << "Importing conversations, 0 percent complete";
        QTest::newRow("beyond 64 bits") << 1e30 << "Importing conversations, 0 percent complete";
    }

    void overlayAccessibilityLabel()
    {
        QFETCH(double, percent);
        QFETCH(QString, label);
        QCOMPARE(FirstImportOverlay::accessibilityLabel(percent), label);
    }

    void toastSlot()
    {
        ContentView view(m_context);
        view.resize(1000, 700);
        view.show();
        QVERIFY(!view.toast());
        // A duration of 0.1 lets the toast expire on its own within QTRY's wait, after which
        // toast() is empty.
        view.setToast(ToastMessage(u"Song exported"_s, ToastMessage::Style::success, 0.1));
        auto *banner = TestKit::findShownByAccessibleName<ToastBanner>(&view, u"Song exported"_s);
        QVERIFY(banner);
        QTRY_VERIFY(!view.toast());
    }
};

TESTKIT_GUI_MAIN(TestContentView)
#include "tst_contentview.moc"
