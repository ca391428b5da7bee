#include "AppMenus.h"

#include "AppContext.h"
#include "AppEvents.h"
#include "AppTab.h"
#include "DesktopLinks.h"
#include "UpdateWatcher.h"
#include "shell/core/AppLinks.h"
#include "shell/core/PrintAvailability.h"
#include "shell/core/UpdateChecker.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

QMenu *findOrAddMenu(QMainWindow *window, const QString &objectName, const QString &title)
{
    QMenuBar *bar = window->menuBar();
    if (auto *menu = bar->findChild<QMenu *>(objectName))
        return menu;
    const QString plain = QString(title).remove(u'&');
    for (QAction *action : bar->actions()) {
        if (action->menu() && action->text().remove(u'&') == plain)
            return action->menu();
    }
    QMenu *menu = bar->addMenu(title);
    menu->setObjectName(objectName);
    return menu;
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
    return findOrAddMenu(window, QStringLiteral("fileMenu"), QStringLiteral("&File"));
}

QMenu *AppMenus::helpMenu(QMainWindow *window)
{
    return findOrAddMenu(window, QStringLiteral("helpMenu"), QStringLiteral("&Help"));
}

void AppMenus::install(QMainWindow *window, AppContext *context)
{
    UpdateChecker *checker = context->updateChecker();
    if (checker && !checker->hasUrlOpener())
        checker->setUrlOpener(&DesktopLinks::open);

    // File ▸ Print Song…, offered while a song screen shows a song. It goes before a
    // closing group (Close, Quit) when the menu has one.
    QMenu *file = fileMenu(window);
    auto *print = new QAction(QStringLiteral("Print Song…"), window);
    print->setObjectName(QStringLiteral("printSongAction"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    const QList<QKeySequence> closingKeys{QKeySequence(QKeySequence::Quit), QKeySequence(QKeySequence::Close),
                                          QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)};
    QAction *before = nullptr;
    for (QAction *action : file->actions()) {
        const QKeySequence key = action->shortcut();
        if (action->menuRole() == QAction::QuitRole || (!key.isEmpty() && closingKeys.contains(key))) {
            before = action;
            break;
        }
    }
    if (before) {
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
    QAction *helpItem = help->addAction(QStringLiteral("Zarvella’s Lyrantis Help"));
    helpItem->setObjectName(QStringLiteral("helpAction"));
    helpItem->setShortcuts({QKeySequence(QKeySequence::HelpContents), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    QObject::connect(helpItem, &QAction::triggered, helpItem,
                     [] { AppEvents::postSwitchToTab(AppTabs::rawValue(AppTab::help)); });
    help->addSeparator();
    linkAction(help, QStringLiteral("Visit ") + AppLinks::websiteHost(), AppLinks::website());
    linkAction(help, QStringLiteral("Report an Issue"), AppLinks::issues());
    help->addSeparator();
    linkAction(help, QStringLiteral("Buy Me a Coffee"), AppLinks::donation());
    linkAction(help, QStringLiteral("GitHub Sponsors"), AppLinks::sponsorship());
    help->addSeparator();
    QAction *check = help->addAction(QStringLiteral("Check for Updates…"));
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    QAction *about = help->addAction(QStringLiteral("About Zarvella’s Lyrantis"));
    about->setObjectName(QStringLiteral("aboutAction"));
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

    new UpdateWatcher(window, context);
}
