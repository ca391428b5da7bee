#include "TrayMenu.h"

#include "AppEvents.h"
#include "AppTab.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayMenu::TrayMenu(QObject *parent) : QObject(parent) {}

TrayMenu::~TrayMenu()
{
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
    m_trayIcon->setToolTip(QStringLiteral("Zarvella’s Lyrantis"));
    m_trayIcon->setContextMenu(m_menu);
    m_trayIcon->show();
    return true;
}

QMenu *TrayMenu::buildMenu()
{
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("New Song"), &TrayMenu::newSongAction);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Open Library"), &TrayMenu::openLibraryAction);
    menu->addAction(QStringLiteral("Open Chat"), &TrayMenu::openChatAction);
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
