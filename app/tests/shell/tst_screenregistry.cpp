/*
 * Checks ScreenRegistry's static table of tab entries: nine entries in AppTab order, each with its
 * title, symbol, accessibility texts and a factory building the screen class named in the data
 * rows. The factories receive a Services bundle assembled from a backend, settings, resolver,
 * queue, update checker and payload slot that are made fresh for each test. Its postSwitchToTab
 * records requests in m_posted instead of posting them, so a test can read what a screen sent.
 * main enables QStandardPaths test mode before the application exists and sets the application
 * names.
 */
#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/AppTab.h"
#include "shell/PendingPayloadSlot.h"
#include "shell/ScreenRegistry.h"
#include "shell/update/core/UpdateChecker.h"
#include "messages/ConversationBrowserView.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

class TestScreenRegistry : public QObject
{
    Q_OBJECT

private:
    // Outlives every test; each init makes a new settings object on the same file inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<BackendViewModel> m_backend;
    std::unique_ptr<ContactResolver> m_resolver;
    std::unique_ptr<SongGenerationQueue> m_queue;
    std::unique_ptr<UpdateChecker> m_checker;
    std::unique_ptr<PendingPayloadSlot> m_slot;
    QList<TabSwitchRequest> m_posted;

    // The payload binding is taken for the tab being built, so each screen reads only its own
    // tab's payload; the song-window opener does nothing.
    ScreenRegistry::Services services(AppTab tab)
    {
        ScreenRegistry::Services s;
        s.backend = m_backend.get();
        s.songQueue = m_queue.get();
        s.contactResolver = m_resolver.get();
        s.updateChecker = m_checker.get();
        s.settings = m_settings.get();
        s.payload = m_slot->binding(tab);
        s.openSongWindow = [](const QString &) {};
        s.postSwitchToTab = [this](const TabSwitchRequest &request) { m_posted.append(request); };
        return s;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<AppSettings>(m_dir.filePath(u"registry.conf"_s));
        m_backend = std::make_unique<BackendViewModel>();
        m_resolver = std::make_unique<ContactResolver>();
        m_resolver->setSettings(m_settings.get());
        m_queue = std::make_unique<SongGenerationQueue>();
        m_checker = std::make_unique<UpdateChecker>(UpdateChecker::defaultUpdateURL(), m_settings.get());
        m_slot = std::make_unique<PendingPayloadSlot>();
        m_posted.clear();
    }

    // Members are released in the reverse of their creation in init, so the resolver and update
    // checker, both given the settings, go before the settings themselves.
    void cleanup()
    {
        m_slot.reset();
        m_checker.reset();
        m_queue.reset();
        m_resolver.reset();
        m_backend.reset();
        m_settings.reset();
    }

    void nineTabsInOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("screen");
        QTest::newRow("chat") << 0 << u"Chat"_s << u"bubble.left.and.text.bubble.right"_s << u"Chat tab"_s
                              << u"Open the chat interface to converse with the lyrantis"_s << u"ChatView"_s;
        QTest::newRow("explore") << 1 << u"Explore"_s << u"wand.and.stars"_s << u"Explore tab"_s
                                 << u"Generate songs with different creative modes"_s << u"ExploreView"_s;
        QTest::newRow("articles") << 2 << u"Articles & Feeds"_s << u"newspaper"_s << u"Articles and Feeds tab"_s
                                  << u"Add RSS feeds and web articles for song inspiration"_s << u"SourcesView"_s;
        // The queue label carries the pending count, which is zero here because nothing has been
        // queued.
        QTest::newRow("queue") << 3 << u"Queue"_s << u"list.number"_s << u"Queue tab, 0 pending"_s
                               << u"Manage batch song generation queue"_s << u"SongQueueView"_s;
        QTest::newRow("library") << 4 << u"Library"_s << u"music.note.list"_s << u"Library tab"_s
                                 << u"Browse and manage your generated songs"_s << u"LibraryView"_s;
        QTest::newRow("messages") << 5 << u"Text Messages"_s << u"message"_s << u"Text Messages tab"_s
                                  << u"Browse imported text message conversations"_s << u"ConversationBrowserView"_s;
        QTest::newRow("graph") << 6 << u"Graph"_s << u"circle.grid.3x3"_s << u"Knowledge Graph tab"_s
                               << u"Explore people, themes, and emotions from conversations"_s << u"GraphView"_s;
        QTest::newRow("settings") << 7 << u"Settings"_s << u"gearshape"_s << u"Settings tab"_s
                                  << u"Configure LLM providers and app settings"_s << u"SettingsView"_s;
        QTest::newRow("help") << 8 << u"Help"_s << u"questionmark.circle"_s << u"Help tab"_s
                              << u"Browse help topics and documentation"_s << u"HelpView"_s;
    }

    void nineTabsInOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(QString, screen);
        const QList<ScreenRegistry::Entry> &entries = ScreenRegistry::entries();
        QCOMPARE(entries.size(), 9);
        const ScreenRegistry::Entry &entry = entries.at(index);
        QCOMPARE(AppTabs::rawValue(entry.tab), index);
        // Index, lookup by tab and the entry reference must all agree; the address comparison
        // shows that entry(tab) returns the table element itself, not a copy.
        QCOMPARE(ScreenRegistry::indexOf(entry.tab), index);
        QCOMPARE(&ScreenRegistry::entry(entry.tab), &entry);
        QCOMPARE(entry.title, title);
        QCOMPARE(entry.symbol, symbol);
        QCOMPARE(entry.accessibilityLabel, label);
        QCOMPARE(entry.accessibilityHint, hint);

        QVERIFY(entry.makeScreen);
        // The factory returns a widget with no parent, which the unique_ptr then owns and deletes
        // at the end of the row.
        std::unique_ptr<QWidget> made(entry.makeScreen(services(entry.tab)));
        QVERIFY(made);
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), screen);
        QVERIFY(!made->parent());
    }

    void everyTabOnce()
    {
        QList<AppTab> tabs;
        for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries())
            tabs.append(entry.tab);
        // Comparing against AppTabs::all covers both the order and that no tab is missing or
        // repeated.
        QCOMPARE(tabs, AppTabs::all());
    }

    // The messages screen's "write about" goes through the poster it was given.
    void writeAboutPostsToExplore()
    {
        std::unique_ptr<QWidget> made(ScreenRegistry::entry(AppTab::messages).makeScreen(services(AppTab::messages)));
        auto *messages = qobject_cast<ConversationBrowserView *>(made.get());
        QVERIFY(messages);
        QVERIFY(messages->hasWriteAboutAction());
        // Posting goes through the services callback, so m_posted holds exactly one request to
        // Explore with the person set and no prompt.
        messages->writeAbout(u"Alice"_s);
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().tab, AppTab::explore);
        QVERIFY(m_posted.first().payload);
        QCOMPARE(m_posted.first().payload->person, std::optional<QString>(u"Alice"_s));
        QVERIFY(!m_posted.first().payload->prompt);
    }
};

int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Zarvella"_s);
    QCoreApplication::setApplicationName(u"LyrantisScreenRegistryTest"_s);
    TestScreenRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenregistry.moc"
