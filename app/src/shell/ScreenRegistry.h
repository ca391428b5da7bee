#pragma once

#include "AppTab.h"
#include "TabSwitchRequest.h"

#include <QList>
#include <QString>
#include <functional>

class AppSettings;
class BackendViewModel;
class ChatConversationStore;
class ContactResolver;
class PayloadBinding;
class QWidget;
class SongGenerationQueue;
class UpdateChecker;

// The one table of the main window's tabs: per tab its title, symbol, accessibility label
// and hint, and the factory that builds its screen. The tab container is built from it, in
// its order.
//
// A screen registers by its row in entries() (ScreenRegistry.cpp): the factory hands the
// screen's constructor the services it uses, nothing more.
class ScreenRegistry
{
public:
    // What the tab container offers a screen. The payload is the tab's own.
    struct Services
    {
        BackendViewModel *backend = nullptr;
        SongGenerationQueue *songQueue = nullptr;
        ContactResolver *contactResolver = nullptr;
        UpdateChecker *updateChecker = nullptr;
        AppSettings *settings = nullptr;
        // The application's one store of chat sessions.
        ChatConversationStore *chatStore = nullptr;
        // The tab's two-way view of the pending-payload slot.
        PayloadBinding *payload = nullptr;
        // Opens a song in its own window (or raises it).
        std::function<void(const QString &songId)> openSongWindow;
        // Posts "switchToTab" with a request.
        std::function<void(const TabSwitchRequest &request)> postSwitchToTab;
    };

    using Factory = std::function<QWidget *(const Services &services)>;

    struct Entry
    {
        AppTab tab;
        QString title;
        QString symbol;
        QString accessibilityLabel;
        QString accessibilityHint;
        Factory makeScreen;
    };

    ScreenRegistry() = delete;

    // The nine tabs in order.
    static const QList<Entry> &entries();
    static const Entry &entry(AppTab tab);
    // The tab's position in the table, which is its position in the tab container.
    static int indexOf(AppTab tab);
};
