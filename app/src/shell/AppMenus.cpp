#include "AppMenus.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "AppTab.h"
#include "DesktopLinks.h"
#include "shell/core/AppLinks.h"
#include "shell/core/PrintAvailability.h"
#include "shell/update/core/UpdateChecker.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

QMenu *findOrAddMenu(QMainWindow *window, const QString &objectName, const QString &title)
{
    QMenuBar *bar = window->menuBar();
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
    QObject::connect(action, &QAction::triggered, action, [url] { DesktopLinks::open(url); });
    return action;
}

} // namespace

QMenu *AppMenus::fileMenu(QMainWindow *window)
{
    return findOrAddMenu(window, u"fileMenu"_s, u"&File"_s);
}

QMenu *AppMenus::helpMenu(QMainWindow *window)
{
    return findOrAddMenu(window, u"helpMenu"_s, u"&Help"_s);
}

void AppMenus::install(QMainWindow *window, AppContext *context)
{
    UpdateChecker *checker = context->updateChecker();

    // File ▸ Print Song…, offered while a song screen shows a song. It goes before a
    // closing group (Close, Quit) when the menu has one.
    QMenu *file = fileMenu(window);
    auto *print = new QAction(u"Print Song…"_s, window);
    print->setObjectName(u"printSongAction"_s);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    if (QAction *before = closingAction(file)) {
        file->insertAction(before, print);
        file->insertSeparator(before);
    } else {
        if (!file->actions().isEmpty())
            file->addSeparator();
        file->addAction(print);
    }
    PrintAvailability *availability = PrintAvailability::instance();
    print->setEnabled(availability->songShown());
    QObject::connect(availability, &PrintAvailability::songShownChanged, print, &QAction::setEnabled);
    QObject::connect(print, &QAction::triggered, print, [] { AppEvents::postPrintSong(); });

    // Help menu. Linux has no application menu, so the update check and the About box
    // close it.
    QMenu *help = helpMenu(window);
    if (!help->actions().isEmpty())
        help->addSeparator();
    QAction *helpItem = help->addAction(u"Zarvella’s Lyrantis Help"_s);
    helpItem->setObjectName(u"helpAction"_s);
    helpItem->setShortcuts({QKeySequence(QKeySequence::HelpContents), QKeySequence(Qt::CTRL | Qt::Key_Question)});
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
        check->setEnabled(!checker->isChecking());
        QObject::connect(checker, &UpdateChecker::isCheckingChanged, check,
                         [check](bool checking) { check->setEnabled(!checking); });
        QObject::connect(check, &QAction::triggered, checker, &UpdateChecker::startCheck);
    } else {
        check->setEnabled(false);
    }
    QObject::connect(about, &QAction::triggered, context, [context] { context->setShowAbout(true); });
}
