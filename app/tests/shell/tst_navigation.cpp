#include "ShellTestSupport.h"

#include "chat/ChatView.h"
#include "generation/ExploreView.h"
#include "shell/AppEvents.h"
#include "shell/ContentView.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "sources/ConversationBrowserView.h"
#include "sources/GraphView.h"

#include <QSignalSpy>
#include <QTabWidget>

namespace {

TabNavigationPayload recipe()
{
    TabNavigationPayload payload;
    payload.person = QStringLiteral("Alice");
    payload.theme = QStringLiteral("distance");
    payload.emotion = QStringLiteral("longing");
    payload.prompt = QStringLiteral("Write about Alice and distance");
    payload.graphNodeIds = QStringList{QStringLiteral("person:alice"), QStringLiteral("theme:distance")};
    return payload;
}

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

class TestNavigation : public QObject, private ShellTest::ContextFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        ShellTest::resetSettings();
        replaceContext();
    }

    void cleanup() { dropContext(); }

    void payloadEquality()
    {
        QCOMPARE(TabNavigationPayload(), TabNavigationPayload());
        QCOMPARE(recipe(), recipe());
        TabNavigationPayload reordered = recipe();
        reordered.graphNodeIds = QStringList{QStringLiteral("theme:distance"), QStringLiteral("person:alice")};
        QVERIFY(reordered != recipe());
        TabNavigationPayload emptyText;
        emptyText.songId = QString();
        QVERIFY(emptyText != TabNavigationPayload());
        QVERIFY(withNodes({}) != TabNavigationPayload());
    }

    void tabNumbers()
    {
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

        slot.fill(withNodes({QStringLiteral("n1")}), AppTab::chat);
        QCOMPARE(chat->value(), std::optional(withNodes({QStringLiteral("n1")})));
        QVERIFY(!explore->value());
        QCOMPARE(chatChanges.count(), 1);
        QCOMPARE(exploreChanges.count(), 0);

        // The same payload for the same tab again is no change.
        slot.fill(withNodes({QStringLiteral("n1")}), AppTab::chat);
        QCOMPARE(chatChanges.count(), 1);

        // The same payload for another tab moves to that tab.
        slot.fill(withNodes({QStringLiteral("n1")}), AppTab::explore);
        QCOMPARE(chatChanges.count(), 2);
        QCOMPARE(exploreChanges.count(), 1);
        QVERIFY(!chat->value());

        // Setting a view to none empties the slot.
        explore->setValue(std::nullopt);
        QVERIFY(!slot.payload());
        QCOMPARE(exploreChanges.count(), 2);
    }

    void waitingPayloadIsNotReadByANewScreen()
    {
        PendingPayloadSlot slot;
        slot.fill(recipe(), AppTab::explore);
        ExploreView explore(m_context, slot.binding(AppTab::explore));
        QVERIFY(!explore.selectedPerson());
        QVERIFY(slot.payload());
    }

    void payloadForExploreReachesOnlyExplore()
    {
        ContentView view(m_context);
        view.setSelectedTab(int(AppTab::settings));
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, recipe()});

        ExploreView *explore = view.exploreView();
        QCOMPARE(view.selectedTab(), int(AppTab::explore));
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::explore));
        QCOMPARE(explore->creativeMode(), ExploreView::CreativeMode::guided);
        QCOMPARE(explore->selectedPerson(), std::optional<QString>(QStringLiteral("Alice")));
        QCOMPARE(explore->theme(), QStringLiteral("distance"));
        QCOMPARE(explore->mood(), QStringLiteral("longing"));
        QCOMPARE(explore->prompt(), QStringLiteral("Write about Alice and distance"));
        QCOMPARE(explore->pendingGraphNodeIds(), recipe().graphNodeIds);
        QVERIFY(!view.pendingPayload()->payload());
        // The chat screen saw nothing, though the payload carried a prompt.
        QVERIFY(view.chatView()->inputText().isEmpty());

        // Fields a later payload lacks keep their values; missing node ids are dropped.
        TabNavigationPayload theme;
        theme.theme = QStringLiteral("home");
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, theme});
        QCOMPARE(explore->theme(), QStringLiteral("home"));
        QCOMPARE(explore->selectedPerson(), std::optional<QString>(QStringLiteral("Alice")));
        QVERIFY(!explore->pendingGraphNodeIds());
    }

    void otherScreensLeaveAPayloadForAnotherTabAlone()
    {
        ContentView view(m_context);
        // Node ids sent to the chat tab: the chat screen ignores a payload without a prompt
        // and the graph screen, which empties node-id payloads, never sees it.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withNodes({QStringLiteral("n1")})});
        QCOMPARE(view.pendingPayload()->payload(), std::optional(withNodes({QStringLiteral("n1")})));
        QCOMPARE(view.pendingPayload()->target(), std::optional(AppTab::chat));

        // A bare number selects without touching the slot.
        AppEvents::postSwitchToTab(int(AppTab::graph));
        QCOMPARE(view.selectedTab(), int(AppTab::graph));
        QCOMPARE(view.pendingPayload()->payload(), std::optional(withNodes({QStringLiteral("n1")})));

        // A request without a payload empties the slot.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::library, std::nullopt});
        QCOMPARE(view.selectedTab(), int(AppTab::library));
        QVERIFY(!view.pendingPayload()->payload());
    }

    void graphTakesItsNodeIds()
    {
        ContentView view(m_context);
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::graph, withNodes({QStringLiteral("theme:home")})});
        QCOMPARE(view.selectedTab(), int(AppTab::graph));
        QVERIFY(!view.pendingPayload()->payload());
    }

    void chatStartsWithThePrompt()
    {
        ContentView view(m_context);
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withPrompt(QStringLiteral("Refine this song"))});
        QCOMPARE(view.selectedTab(), int(AppTab::chat));
        QCOMPARE(view.chatView()->inputText(), QStringLiteral("Refine this song"));
        QVERIFY(!view.pendingPayload()->payload());
        QCOMPARE(view.chatView()->agent().id, QStringLiteral("tevrin"));
        QCOMPARE(view.chatView()->agent().name, QStringLiteral("Tevrin"));
    }

    void messagesSelectsTheFirstMatchingContact()
    {
        m_backend->results.insert(QStringLiteral("list_contacts"),
                                  ShellTest::json(R"([{"name": "+15551234567", "chunk_count": 2},
                                                      {"name": "Alice Smith", "chunk_count": 5},
                                                      {"name": "alice.w@example.com", "chunk_count": 1}])"));
        QVERIFY(ShellTest::run(m_backend->listContacts()));
        QCOMPARE(m_backend->contacts().size(), 3);

        ContentView view(m_context);
        ConversationBrowserView *messages = view.conversationBrowserView();
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::messages, withFilter(QStringLiteral("ALICE"))});
        QCOMPARE(messages->selectedContact(), std::optional<QString>(QStringLiteral("Alice Smith")));
        QVERIFY(!view.pendingPayload()->payload());

        // No match: the slot is emptied all the same and the selection stays.
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::messages, withFilter(QStringLiteral("zed"))});
        QCOMPARE(messages->selectedContact(), std::optional<QString>(QStringLiteral("Alice Smith")));
        QVERIFY(!view.pendingPayload()->payload());
    }

    void writeAboutHandsThePersonToExplore()
    {
        ContentView view(m_context);
        QVERIFY(view.conversationBrowserView()->hasWriteAboutAction());
        view.conversationBrowserView()->writeAbout(QStringLiteral("+15551234567"));
        QCOMPARE(view.selectedTab(), int(AppTab::explore));
        QCOMPARE(view.exploreView()->selectedPerson(), std::optional<QString>(QStringLiteral("+15551234567")));
        QVERIFY(view.exploreView()->prompt().isEmpty());
    }

    void otherObjectsAreIgnored_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::newRow("text") << QVariant(QStringLiteral("4"));
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("a bare payload") << QVariant::fromValue(recipe());
    }

    void otherObjectsAreIgnored()
    {
        QFETCH(QVariant, object);
        ContentView view(m_context);
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::chat, withNodes({QStringLiteral("n")})});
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
        AppEvents::postSwitchToTab(42);
        QCOMPARE(view.selectedTab(), 42);
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::settings));
        AppEvents::postSwitchToTab(int(AppTab::help));
        QCOMPARE(view.tabWidget()->currentIndex(), int(AppTab::help));
    }

    void everyContainerReceivesEverySwitch()
    {
        ContentView first(m_context);
        ContentView second(m_context, int(AppTab::library));
        AppEvents::postSwitchToTab(TabSwitchRequest{AppTab::explore, recipe()});
        QCOMPARE(first.selectedTab(), int(AppTab::explore));
        QCOMPARE(second.selectedTab(), int(AppTab::explore));
        QCOMPARE(first.exploreView()->theme(), QStringLiteral("distance"));
        QCOMPARE(second.exploreView()->theme(), QStringLiteral("distance"));
        AppEvents::postSwitchToTab(0);
        QCOMPARE(first.selectedTab(), 0);
        QCOMPARE(second.selectedTab(), 0);
    }

    void printSongIsPosted()
    {
        QSignalSpy prints(AppEvents::instance(), &AppEvents::printSong);
        AppEvents::postPrintSong();
        QCOMPARE(prints.count(), 1);
    }
};

SHELL_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
