/*
 * Creates the tray icon and its menu once, and only when a system tray exists. Each menu command
 * becomes a tab-switch event posted with the tab's raw value.
 */
#include "TrayMenu.h"

#include "AppEvents.h"
#include "AppTab.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

TrayMenu::TrayMenu(QObject *parent) : QObject(parent)
{ }

TrayMenu::~TrayMenu()
{
    // Icon and menu have no QObject parent, so they are deleted here. Both are still null when
    // install never succeeded, and deleting null does nothing.
    delete m_trayIcon;
    delete m_menu;
}

bool TrayMenu::install()
{
    if (m_trayIcon)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_menu = buildMenu();
    m_trayIcon = new QSystemTrayIcon(QApplication::windowIcon());
    m_trayIcon->setToolTip(u"Zarvella’s Lyrantis"_s);
    m_trayIcon->setContextMenu(m_menu);
    m_trayIcon->show();
    return true;
}

QMenu *TrayMenu::buildMenu()
{
    auto *menu = new QMenu;
    // The actions are static functions, so the menu needs no TrayMenu instance; that is what lets
    // buildMenu be static.
    menu->addAction(u"New Song"_s, &TrayMenu::newSongAction);
    menu->addSeparator();
    menu->addAction(u"Open Library"_s, &TrayMenu::openLibraryAction);
    menu->addAction(u"Open Chat"_s, &TrayMenu::openChatAction);
    return menu;
}

void TrayMenu::newSongAction()
{
    AppEvents::postSwitchToTab(AppTabs::rawValue(AppTab::library));
}

void TrayMenu::openLibraryAction()
{
    AppEvents::postSwitchToTab(AppTabs::rawValue(AppTab::library));
}

void TrayMenu::openChatAction()
{
    AppEvents::postSwitchToTab(AppTabs::rawValue(AppTab::chat));
}
