/*
 * Adds menu commands to a window's menu bar, reusing a File or Help menu found by object name
 * instead of adding another. installMenuBar adds the File items for windows and quitting, then
 * calls install for Print Song and the Help menu. Menu state follows shared singletons: Print Song
 * tracks PrintAvailability, and Check for Updates tracks the context's checker. Commands reach the
 * application through AppEvents, DesktopLinks or the AppContext. install dereferences the context,
 * so it must not be null there.
 */
#include "AppMenus.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "AppTab.h"
#include "DesktopLinks.h"
#include "TrayMenu.h"
#include "shell/core/AppLinks.h"
#include "shell/core/PrintAvailability.h"
#include "shell/update/core/UpdateChecker.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

QMenu *findOrAddMenu(QMenuBar *bar, const QString &objectName, const QString &title)
{
    // findChild searches recursively by object name, so repeated installs reuse one menu.
    if (auto *menu = bar->findChild<QMenu *>(objectName))
        return menu;
    QMenu *menu = bar->addMenu(title);
    menu->setObjectName(objectName);
    return menu;
}

// The first action of the menu's closing group: "Close Window" or "Quit", found by object
// name or by the quit role.
QAction *closingAction(const QMenu *menu)
{
    // Actions are scanned in menu order, so the first closing item found is the one returned.
    for (QAction *action : menu->actions()) {
        if (action->objectName() == u"closeWindowAction"_s || action->objectName() == u"quitAction"_s
            || action->menuRole() == QAction::QuitRole)
            return action;
    }
    return nullptr;
}

QAction *linkAction(QMenu *menu, const QString &text, const QUrl &url)
{
    QAction *action = menu->addAction(text);
    // The action is the context, so the link dies with it.
    QObject::connect(action, &QAction::triggered, action, [url] { DesktopLinks::open(url); });
    return action;
}

} // namespace

QMenu *AppMenus::fileMenu(QMainWindow *window)
{
    return fileMenu(window->menuBar());
}

QMenu *AppMenus::fileMenu(QMenuBar *bar)
{
    return findOrAddMenu(bar, u"fileMenu"_s, u"&File"_s);
}

QMenu *AppMenus::helpMenu(QMainWindow *window)
{
    return helpMenu(window->menuBar());
}

QMenu *AppMenus::helpMenu(QMenuBar *bar)
{
    return findOrAddMenu(bar, u"helpMenu"_s, u"&Help"_s);
}

void AppMenus::installMenuBar(QMenuBar *bar, QWidget *window, AppContext *context)
{
    QMenu *file = fileMenu(bar);
    // Ctrl+N is the chat's "New chat session".
    QAction *newWindow = file->addAction(u"New Window"_s);
    newWindow->setObjectName(u"newWindowAction"_s);
    // Ctrl+Shift+N, because Ctrl+N is taken by the chat.
    newWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QObject::connect(newWindow, &QAction::triggered, context, &AppContext::requestNewMainWindow);

    // The tray menu's commands, for desktops without a tray.
    file->addSeparator();
    // The tray's handler functions run directly as the menu actions' slots.
    QAction *newSong = file->addAction(u"New Song"_s, &TrayMenu::newSongAction);
    newSong->setObjectName(u"newSongAction"_s);
    file->addSeparator();
    QAction *library = file->addAction(u"Open Library"_s, &TrayMenu::openLibraryAction);
    library->setObjectName(u"openLibraryAction"_s);
    QAction *chat = file->addAction(u"Open Chat"_s, &TrayMenu::openChatAction);
    chat->setObjectName(u"openChatAction"_s);

    file->addSeparator();
    QAction *close = file->addAction(u"Close Window"_s);
    close->setObjectName(u"closeWindowAction"_s);
    close->setShortcuts(QKeySequence::Close);
    // Closes only this window, which then goes through its own close handling.
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    QAction *quit = file->addAction(u"Quit"_s);
    quit->setObjectName(u"quitAction"_s);
    quit->setShortcuts(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Songs still waiting in the queue and unsaved settings are asked about before the quit.
    QObject::connect(quit, &QAction::triggered, window, [window, context = QPointer<AppContext>(context)] {
        if (context)
            context->requestQuit(window);
        else
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    install(bar, context);
}

void AppMenus::install(QMainWindow *window, AppContext *context)
{
    install(window->menuBar(), context);
}

void AppMenus::install(QMenuBar *bar, AppContext *context)
{
    // A null checker is allowed here and handled below, but the context itself is dereferenced.
    UpdateChecker *checker = context->updateChecker();

    // File ▸ Print Song…, offered while a song screen shows a song. It goes before a
    // closing group (Close, Quit) when the menu has one.
    QMenu *file = fileMenu(bar);
    auto *print = new QAction(u"Print Song…"_s, file);
    print->setObjectName(u"printSongAction"_s);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // After installMenuBar, this finds "Close Window", so Print Song and a separator go just above
    // the closing group.
    if (QAction *before = closingAction(file)) {
        file->insertAction(before, print);
        file->insertSeparator(before);
    } else {
        // The separator is added only when the menu already has items, so a new menu does not
        // start with one.
        if (!file->actions().isEmpty())
            file->addSeparator();
        file->addAction(print);
    }
    PrintAvailability *availability = PrintAvailability::instance();
    // The action takes the current state first and then follows each change.
    print->setEnabled(availability->songShown());
    QObject::connect(availability, &PrintAvailability::songShownChanged, print, &QAction::setEnabled);
    // Printing is posted through AppEvents, not run here, so the screen showing the song handles
    // it.
    QObject::connect(print, &QAction::triggered, print, [] { AppEvents::postPrintSong(); });

    // Help menu. Linux has no application menu, so the update check and the About box
    // close it.
    QMenu *help = helpMenu(bar);
    if (!help->actions().isEmpty())
        help->addSeparator();
    QAction *helpItem = help->addAction(u"Zarvella’s Lyrantis Help"_s);
    helpItem->setObjectName(u"helpAction"_s);
    helpItem->setShortcuts({QKeySequence(QKeySequence::HelpContents), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    // Help opens a tab, switching to it through the raw value of the help tab.
    QObject::connect(helpItem, &QAction::triggered, helpItem,
                     [] { AppEvents::postSwitchToTab(AppTabs::rawValue(AppTab::help)); });
    help->addSeparator();
    linkAction(help, u"Visit "_s + AppLinks::websiteHost(), AppLinks::website());
    linkAction(help, u"Report an Issue"_s, AppLinks::issues());
    help->addSeparator();
    linkAction(help, u"Buy Me a Coffee"_s, AppLinks::donation());
    linkAction(help, u"GitHub Sponsors"_s, AppLinks::sponsorship());
    help->addSeparator();
    QAction *check = help->addAction(u"Check for Updates…"_s);
    check->setObjectName(u"checkForUpdatesAction"_s);
    QAction *about = help->addAction(u"About Zarvella’s Lyrantis"_s);
    about->setObjectName(u"aboutAction"_s);
    about->setMenuRole(QAction::AboutRole);

    if (checker) {
        // The action stays disabled while a check runs and is enabled again when it ends.
        check->setEnabled(!checker->isChecking());
        QObject::connect(checker, &UpdateChecker::isCheckingChanged, check,
                         [check](bool checking) { check->setEnabled(!checking); });
        QObject::connect(check, &QAction::triggered, checker, &UpdateChecker::startCheck);
    } else {
        // With no checker the command exists but can never be chosen.
        check->setEnabled(false);
    }
    // The About box is shown through the context's shared showAbout flag, which every main window
    // observes.
    QObject::connect(about, &QAction::triggered, context, [context] { context->setShowAbout(true); });
}
