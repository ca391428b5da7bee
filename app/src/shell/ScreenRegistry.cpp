/*
 * Defines the tab table in display order, with one factory per tab that hands its screen only the
 * services it reads from Services. The table is built once, on the first call to entries, and the
 * same reference is returned after that. indexOf searches it linearly, and entry looks a tab up
 * through indexOf.
 */
#include "ScreenRegistry.h"

#include "chat/ChatView.h"
#include "generation/ExploreView.h"
#include "generation/SongQueueView.h"
#include "library/LibraryView.h"
#include "settings/SettingsView.h"
#include "shell/help/HelpView.h"
#include "messages/ConversationBrowserView.h"
#include "graph/GraphView.h"
#include "sources/SourcesView.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Services = ScreenRegistry::Services;

QWidget *makeChat(const Services &s)
{
    return new ChatView(s.backend, s.chatStore, s.payload);
}

QWidget *makeExplore(const Services &s)
{
    // Explore both reads its own payload view and posts switches to other tabs.
    return new ExploreView(s.backend, s.contactResolver, s.songQueue, s.payload, s.postSwitchToTab);
}

QWidget *makeSources(const Services &s)
{
    return new SourcesView(s.backend);
}

QWidget *makeQueue(const Services &s)
{
    return new SongQueueView(s.backend, s.songQueue);
}

QWidget *makeLibrary(const Services &s)
{
    return new LibraryView(s.backend, s.contactResolver, s.openSongWindow);
}

QWidget *makeMessages(const Services &s)
{
    // "Write about" shows the Explore tab with the contact as its person.
    auto post = s.postSwitchToTab;
    // The callback holds its own copy of postSwitchToTab rather than the Services reference, so it
    // stays valid after the factory returns. A contact name becomes the person of an Explore
    // request. Nothing is posted when the function is empty.
    return new ConversationBrowserView(s.backend, s.contactResolver, s.payload, [post](const QString &name) {
        TabNavigationPayload payload;
        payload.person = name;
        if (post)
            post(TabSwitchRequest{AppTab::explore, payload});
    });
}

QWidget *makeGraph(const Services &s)
{
    return new GraphView(s.backend, s.payload, s.postSwitchToTab);
}

QWidget *makeSettings(const Services &s)
{
    return new SettingsView(s.backend, s.updateChecker);
}

QWidget *makeHelp(const Services &)
{
    return new HelpView;
}

} // namespace

const QList<ScreenRegistry::Entry> &ScreenRegistry::entries()
{
    // A function-local static, so its initialisation happens once, on first use, even with
    // concurrent callers.
    static const QList<Entry> table = {
        {AppTab::chat, u"Chat"_s, u"bubble.left.and.text.bubble.right"_s, u"Chat tab"_s,
         u"Open the chat interface to converse with the lyrantis"_s, makeChat},
        {AppTab::explore, u"Explore"_s, u"wand.and.stars"_s, u"Explore tab"_s,
         u"Generate songs with different creative modes"_s, makeExplore},
        {AppTab::articles, u"Articles & Feeds"_s, u"newspaper"_s, u"Articles and Feeds tab"_s,
         u"Add RSS feeds and web articles for song inspiration"_s, makeSources},
        {AppTab::queue, u"Queue"_s, u"list.number"_s, u"Queue tab, 0 pending"_s,
         u"Manage batch song generation queue"_s, makeQueue},
        {AppTab::library, u"Library"_s, u"music.note.list"_s, u"Library tab"_s,
         u"Browse and manage your generated songs"_s, makeLibrary},
        {AppTab::messages, u"Text Messages"_s, u"message"_s, u"Text Messages tab"_s,
         u"Browse imported text message conversations"_s, makeMessages},
        {AppTab::graph, u"Graph"_s, u"circle.grid.3x3"_s, u"Knowledge Graph tab"_s,
         u"Explore people, themes, and emotions from conversations"_s, makeGraph},
        {AppTab::settings, u"Settings"_s, u"gearshape"_s, u"Settings tab"_s,
         u"Configure LLM providers and app settings"_s, makeSettings},
        {AppTab::help, u"Help"_s, u"questionmark.circle"_s, u"Help tab"_s, u"Browse help topics and documentation"_s,
         makeHelp},
    };
    return table;
}

int ScreenRegistry::indexOf(AppTab tab)
{
    const QList<Entry> &table = entries();
    const auto found = std::find_if(table.cbegin(), table.cend(), [tab](const Entry &e) { return e.tab == tab; });
    // Gives -1 when no row has the tab. For example, help, the ninth row, gives 8.
    return found == table.cend() ? -1 : int(found - table.cbegin());
}

const ScreenRegistry::Entry &ScreenRegistry::entry(AppTab tab)
{
    // The tab must have a row: for -1 from indexOf, at has no element to return.
    return entries().at(indexOf(tab));
}
