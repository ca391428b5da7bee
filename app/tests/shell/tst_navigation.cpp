/*
 * Exercises tab switching in the shell: requests posted through AppEvents reach every live
 * ContentView, which selects the tab and parks any payload in a PendingPayloadSlot. Each tab reads
 * that slot through its own PayloadBinding, and the target screen empties the slot once it has
 * consumed the payload. The tests cover payload equality, tab numbering, binding change signals,
 * and how the Explore, Chat, Graph and messages screens consume a payload or leave it alone. They
 * also check keyboard focus after a switch and which posted objects are ignored. Each test starts
 * from reset settings and a fresh context that cleanup drops again.
 */
#include "support/BackendRecords.h"
#include "support/ContextFixture.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/records/VectorContact.h"
#include "chat/ChatView.h"
#include "generation/ExploreView.h"
#include "shell/AppEvents.h"
#include "shell/ContentView.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "messages/ConversationBrowserView.h"
#include "graph/GraphView.h"

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fills every field the Explore screen reads, plus a prompt and two node ids, so tests can tell
// which screen took which field; the explore test relies on the prompt being present yet left
// unused by Chat.
TabNavigationPayload recipe()
{
    TabNavigationPayload payload;
    payload.person = u"Alice"_s;
    payload.theme = u"distance"_s;
    payload.emotion = u"longing"_s;
    payload.prompt = u"Write about Alice and distance"_s;
    payload.graphNodeIds = QStringList{u"person:alice"_s, u"theme:distance"_s};
    return payload;
}

// The screen of a tab as its own class.
template <typename Screen>
Screen *screenOf(const ContentView &view, AppTab tab)
{
    // qFatal instead of a failed check because every caller dereferences the result at once; a
    // null cast means the tab holds a screen of another class.
    auto *screen = qobject_cast<Screen *>(view.screen(tab));
    if (!screen)
        qFatal("tab %d holds no %s", int(tab), Screen::staticMetaObject.className());
    return screen;
}

// Payloads with a single field set and all others left unset, for aiming at one screen's consumer.
TabNavigationPayload withPrompt(const QString &prompt)
{
    TabNavigationPayload payload;
    payload.prompt = prompt;
    return payload;
}

TabNavigationPayload withNodes(const QStringList &nodes)
{
    TabNavigationPayload payload;
    payload.graphNodeIds = nodes;
    return payload;
}

TabNavigationPayload withFilter(const QString &filter)
{
    TabNavigationPayload payload;
    payload.contactFilter = filter;
    return payload;
}

} // namespace

// Inherits ContextFixture privately for m_backend, m_context, replaceContext and dropContext, so
// each test gets its own backend and context.
class TestNavigation : public QObject, private TestKit::ContextFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Settings are reset before the context is rebuilt, so the new context does not start from
        // values a previous test stored.
        TestKit::resetSettings();
        replaceContext();
    }

    void cleanup() { dropContext(); }

    void payloadEquality()
    {
        // Equality is field by field and order-sensitive: node ids in another order differ, and a
        // field set to an empty string or an empty list differs from one left unset, so empty and
        // unset are distinct states.
        QCOMPARE(TabNavigationPayload(), TabNavigationPayload());
        QCOMPARE(recipe(), recipe());
        TabNavigationPayload reordered = recipe();
        reordered.graphNodeIds = QStringList{u"theme:distance"_s, u"person:alice"_s};
        QVERIFY(reordered != recipe());
        TabNavigationPayload emptyText;
        emptyText.songId = QString();
        QVERIFY(emptyText != TabNavigationPayload());
        QVERIFY(withNodes({}) != TabNavigationPayload());
    }

    void tabNumbers()
    {
        // Raw values 0 through 8 map one to one onto AppTab; -1 and 9 fall outside and yield an
        // empty optional, and help is the ninth and last tab.
        for (int i = 0; i <= 8; ++i)
            QCOMPARE(AppTabs::fromRawValue(i).value(), AppTab(i));
        QVERIFY(!AppTabs::fromRawValue(-1));
        QVERIFY(!AppTabs::fromRawValue(9));
        QCOMPARE(AppTabs::all().size(), 9);
        QCOMPARE(AppTabs::all().last(), AppTab::help);
    }

    void bindingSeesOnlyItsTabAndRealChanges()
    {
        PendingPayloadSlot slot;
        PayloadBinding *chat = slot.binding(AppTab::chat);
        PayloadBinding *explore = slot.binding(AppTab::explore);
        QSignalSpy chatChanges(chat, &PayloadBinding::valueChanged);
        QSignalSpy exploreChanges(explore, &PayloadBinding::valueChanged);

        // Filling for chat notifies only chat's binding; the explore binding stays empty and emits
        // nothing.
        slot.fill(withNodes({u"n1"_s}), AppTab::chat);
        QCOMPARE(chat->value(), std::optional(withNodes({u"n1"_s})));
        QVERIFY(!explore->value());
        QCOMPARE(chatChanges.count(), 1);
        QCOMPARE(exploreChanges.count(), 0);

        // The same payload for the same tab again is no change.
        slot.fill(withNodes({u"n1"_s}), AppTab::chat);
        QCOMPARE(chatChanges.count(), 1);

        // The same payload for another tab moves to that tab.
        slot.fill(withNodes({u"n1"_s}), AppTab::explore);
        // Moving the payload to explore signals both bindings: chat loses its value, and explore
        // gains it.
        QCOMPARE(chatChanges.count(), 2);
        QCOMPARE(exploreChanges.count(), 1);
        QVERIFY(!chat->value());

        // Setting a view to none empties the slot.
        explore->setValue(std::nullopt);
        // Clearing through a binding clears the shared slot itself, which is how a screen marks a
        // payload as consumed.
        QVERIFY(!slot.payload());
        QCOMPARE(exploreChanges.count(), 2);
    }

    void waitingPayloadIsNotReadByANewScreen()
    {
        PendingPayloadSlot slot;
        // A payload filled before the screen exists stays in the slot: the screen does not take it
        // at construction, and the slot still holds it afterwards.
        slot.fill(recipe(), AppTab::explore);
        ExploreView explore(m_backend, nullptr, nullptr, slot.binding(AppTab::explore));
        QVERIFY(!explore.selectedPerson());
        QVERIFY(slot.payload());
    }

    void payloadForExploreReachesOnlyExplore()
    {
        ContentView view(m_context);
        // Starting on another tab makes the switch observable both in selectedTab and in the tab
        // widget's index.
        view.setSelectedTab(int(AppTab::settings));
        // The checks follow with no wait, so the switch and the payload hand-off complete within
        // this call.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, recipe()});

        ExploreView *explore = screenOf<ExploreView>(view, AppTab::explore);
        QCOMPARE(view.selectedTab(), int(AppTab::explore));
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::explore));
        // A payload with a person puts Explore in guided mode and fills person, theme, mood,
        // prompt and pending node ids; the payload's emotion field lands in mood.
        QCOMPARE(explore->creativeMode(), ExploreView::CreativeMode::guided);
        QCOMPARE(explore->selectedPerson(), std::optional<QString>(u"Alice"_s));
        QCOMPARE(explore->theme(), u"distance"_s);
        QCOMPARE(explore->mood(), u"longing"_s);
        QCOMPARE(explore->prompt(), u"Write about Alice and distance"_s);
        QCOMPARE(explore->pendingGraphNodeIds(), recipe().graphNodeIds);
        // Explore emptied the slot after taking the payload.
        QVERIFY(!view.pendingPayload()->payload());
        // The chat screen saw nothing, though the payload carried a prompt.
        QVERIFY(screenOf<ChatView>(view, AppTab::chat)->inputText().isEmpty());

        // Fields a later payload lacks keep their values; missing node ids are dropped.
        TabNavigationPayload theme;
        theme.theme = u"home"_s;
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, theme});
        QCOMPARE(explore->theme(), u"home"_s);
        QCOMPARE(explore->selectedPerson(), std::optional<QString>(u"Alice"_s));
        QVERIFY(!explore->pendingGraphNodeIds());
    }

    void otherScreensLeaveAPayloadForAnotherTabAlone()
    {
        ContentView view(m_context);
        // Node ids sent to the chat tab: the chat screen ignores a payload without a prompt
        // and the graph screen, which empties node-id payloads, never sees it.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withNodes({u"n1"_s})});
        // The payload stays parked, with chat recorded as its target tab.
        QCOMPARE(view.pendingPayload()->payload(), std::optional(withNodes({u"n1"_s})));
        QCOMPARE(view.pendingPayload()->target(), std::optional(AppTab::chat));

        // A bare number selects without touching the slot.
        AppEvents::postSwitchToTab(int(AppTab::graph));
        QCOMPARE(view.selectedTab(), int(AppTab::graph));
        QCOMPARE(view.pendingPayload()->payload(), std::optional(withNodes({u"n1"_s})));

        // A request without a payload empties the slot.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::library, std::nullopt});
        QCOMPARE(view.selectedTab(), int(AppTab::library));
        QVERIFY(!view.pendingPayload()->payload());
    }

    void graphTakesItsNodeIds()
    {
        ContentView view(m_context);
        // Graph consumes node-id payloads addressed to it, so the slot is empty right after the
        // switch.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::graph, withNodes({u"theme:home"_s})});
        QCOMPARE(view.selectedTab(), int(AppTab::graph));
        QVERIFY(!view.pendingPayload()->payload());
    }

    void chatStartsWithThePrompt()
    {
        ContentView view(m_context);
        // Chat copies the prompt into its input field and then empties the slot.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withPrompt(u"Refine this song"_s)});
        QCOMPARE(view.selectedTab(), int(AppTab::chat));
        QCOMPARE(screenOf<ChatView>(view, AppTab::chat)->inputText(), u"Refine this song"_s);
        QVERIFY(!view.pendingPayload()->payload());
        // The agent shown after a payload-driven switch is checked by both id and display name.
        QCOMPARE(screenOf<ChatView>(view, AppTab::chat)->agent().id, u"tevrin"_s);
        QCOMPARE(screenOf<ChatView>(view, AppTab::chat)->agent().name, u"Tevrin"_s);
    }

    void messagesSelectsTheFirstMatchingContact()
    {
        // The fake backend lists three contacts, which are loaded before the view is built so the
        // messages screen has them to match against.
        m_backend->results.insert(u"list_contacts"_s, TestKit::json(R"([{"name": "+15551234567", "chunk_count": 2},
                                                      {"name": "Alice Smith", "chunk_count": 5},
                                                      {"name": "alice.w@example.com", "chunk_count": 1}])"));
        QVERIFY(TestKit::run(m_backend->listContacts()));
        QCOMPARE(m_backend->contacts().size(), 3);

        ContentView view(m_context);
        ConversationBrowserView *messages = screenOf<ConversationBrowserView>(view, AppTab::messages);
        // The upper-case filter selects the second contact, so matching ignores case, and the
        // phone-number entry listed before it does not match.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::messages, withFilter(u"ALICE"_s)});
        QCOMPARE(messages->selectedContact(), std::optional<QString>(u"Alice Smith"_s));
        QVERIFY(!view.pendingPayload()->payload());

        // No match: the slot is emptied all the same and the selection stays.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::messages, withFilter(u"zed"_s)});
        QCOMPARE(messages->selectedContact(), std::optional<QString>(u"Alice Smith"_s));
        QVERIFY(!view.pendingPayload()->payload());
    }

    // "Write Song About" pressed by the keys in the graph's List mode opens Explore with the
    // focus on the prompt, never on the mode picker above it.
    void writeSongAboutFocusesThePrompt()
    {
        // The fake backend answers the people list with one entry, giving the graph list a single
        // row to select.
        m_backend->results.insert(u"list_people"_s,
                                  TestKit::json(R"([{"name": "Alex", "role": "friend", "chunk_count": 12}])"));
        m_backend->results.insert(u"search_person"_s, TestKit::json(R"({"text": "About a person"})"));
        ContentView view(m_context);
        view.resize(1200, 800);
        view.setSelectedTab(int(AppTab::graph));
        // List mode: the graph's web page is not needed here.
        auto *graph = screenOf<GraphView>(view, AppTab::graph);
        graph->setViewMode(GraphView::GraphViewMode::list);
        view.show();
        view.activateWindow();
        // Key clicks only move focus in an active window, so the test waits for activation before
        // sending any key.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *list = graph->findChild<QListView *>(u"graphEntryList"_s);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->accessibleName(), u"Entries"_s);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        // If Down only moves the current row without selecting it, Space makes the selection.
        if (!graph->selectedItem())
            QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(graph->selectedItem(), std::optional<QString>(u"Alex"_s));
        // Tab is pressed at most twelve times, until the write-song button for the selected entry
        // has focus; the cap ends the loop if that never happens, and the check that follows then
        // fails.
        for (int press = 0; press < 12 && QApplication::focusWidget()->accessibleName() != u"Write Song About Alex"_s;
             ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), u"Write Song About Alex"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);

        // The button switched to Explore in guided mode; focus must sit inside Explore, on either
        // the prompt field or the generate button.
        QCOMPARE(view.selectedTab(), int(AppTab::explore));
        auto *explore = screenOf<ExploreView>(view, AppTab::explore);
        QCOMPARE(explore->creativeMode(), ExploreView::CreativeMode::guided);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && explore->isAncestorOf(focus));
        QVERIFY2(focus->accessibleName() == u"Song prompt"_s || focus->accessibleName() == u"Generate Song"_s,
                 qPrintable(focus->accessibleName()));
    }

    // Ctrl+Tab through every tab: the focus lands each time on a named control of the screen
    // shown (or on the tabs, where the screen has none yet), never on the tab's bare page.
    void tabSwitchLandsOnANamedControl()
    {
        ContentView view(m_context);
        view.resize(1200, 800);
        view.setSelectedTab(int(AppTab::chat));
        // The graph in List mode: its web page is not needed here.
        screenOf<GraphView>(view, AppTab::graph)->setViewMode(GraphView::GraphViewMode::list);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTabWidget *tabs = view.tabWidget();
        // Focus starts on the widget after the chat page in the focus chain, as a Tab press into
        // the page would leave it.
        tabs->currentWidget()->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        QStringList wrong;
        // Steps 1 to count-1 visit every tab after chat once; failures are collected rather than
        // asserted, so one run lists every tab that misplaces focus.
        for (int step = 1; step < tabs->count(); ++step) {
            // Pressed where the tab container hears it (a focused combo box takes the key for
            // its own search).
            QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(tabs->currentIndex(), step);
            QWidget *page = tabs->currentWidget();
            QWidget *focus = QApplication::focusWidget();
            const QString where = tabs->tabText(step) + u": "_s
                + (focus ? QString::fromLatin1(focus->metaObject()->className()) + u" '"_s + focus->accessibleName()
                           + u"' "_s + focus->objectName() + (focus == page ? u" (the page)"_s : QString())
                         : u"no focus"_s);
            QAccessibleInterface *read = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
            // Acceptable focus is the tab bar itself or a descendant of the page other than the
            // page, and it must also have a non-blank accessible name.
            const bool inScreenOrTabs = focus && (focus == tabs->tabBar() || (focus != page && page->isAncestorOf(focus)));
            if (!inScreenOrTabs || !read
                || read->text(QAccessible::Name).trimmed().isEmpty())
                wrong.append(where);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"\n"_s)));
    }

    void writeAboutHandsThePersonToExplore()
    {
        ContentView view(m_context);
        // writeAbout posts a switch carrying only the person, so Explore shows that person and
        // keeps an empty prompt.
        QVERIFY(screenOf<ConversationBrowserView>(view, AppTab::messages)->hasWriteAboutAction());
        screenOf<ConversationBrowserView>(view, AppTab::messages)->writeAbout(u"+15551234567"_s);
        QCOMPARE(view.selectedTab(), int(AppTab::explore));
        QCOMPARE(screenOf<ExploreView>(view, AppTab::explore)->selectedPerson(),
                 std::optional<QString>(u"+15551234567"_s));
        QVERIFY(screenOf<ExploreView>(view, AppTab::explore)->prompt().isEmpty());
    }

    void otherObjectsAreIgnored_data()
    {
        QTest::addColumn<QVariant>("object");
        // A plain string, an empty variant and a payload with no tab are not switch requests.
        QTest::newRow("text") << QVariant(u"4"_s);
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("a bare payload") << QVariant::fromValue(recipe());
    }

    void otherObjectsAreIgnored()
    {
        QFETCH(QVariant, object);
        ContentView view(m_context);
        // A payload is parked for chat first, so the test can see that an ignored object neither
        // switches the tab nor empties the slot.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withNodes({u"n"_s})});
        QSignalSpy changes(&view, &ContentView::selectedTabChanged);
        AppEvents::postSwitchToTab(object);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(view.selectedTab(), int(AppTab::chat));
        QVERIFY(view.pendingPayload()->payload());
    }

    void numberOutsideTheTabsIsKept()
    {
        ContentView view(m_context);
        AppEvents::postSwitchToTab(int(AppTab::settings));
        // An out-of-range number is stored as selectedTab, but the tab widget stays on the last
        // valid index; a later valid number moves the widget again.
        AppEvents::postSwitchToTab(42);
        QCOMPARE(view.selectedTab(), 42);
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::settings));
        AppEvents::postSwitchToTab(int(AppTab::help));
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::help));
    }

    void everyContainerReceivesEverySwitch()
    {
        ContentView first(m_context);
        // The second container starts on library; both follow the one posted request, and each
        // Explore screen gets the theme through its own view's slot.
        ContentView second(m_context, int(AppTab::library));
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, recipe()});
        QCOMPARE(first.selectedTab(), int(AppTab::explore));
        QCOMPARE(second.selectedTab(), int(AppTab::explore));
        QCOMPARE(screenOf<ExploreView>(first, AppTab::explore)->theme(), u"distance"_s);
        QCOMPARE(screenOf<ExploreView>(second, AppTab::explore)->theme(), u"distance"_s);
        AppEvents::postSwitchToTab(0);
        QCOMPARE(first.selectedTab(), 0);
        QCOMPARE(second.selectedTab(), 0);
    }

    void printSongIsPosted()
    {
        // printSong is emitted on the shared AppEvents instance once per post, and no wait is
        // needed before counting.
        QSignalSpy prints(AppEvents::instance(), &AppEvents::printSong);
        AppEvents::postPrintSong();
        QCOMPARE(prints.count(), 1);
    }
};

TESTKIT_GUI_MAIN(TestNavigation)
#include "tst_navigation.moc"
