#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

// The application's short menu outside its windows: the context menu of a tray icon,
// present only when the desktop has a system tray. "New Song" and "Open Library" show
// the Library tab, "Open Chat" the Chat tab, in every main window.
class TrayMenu : public QObject
{
    Q_OBJECT

public:
    explicit TrayMenu(QObject *parent = nullptr);
    ~TrayMenu() override;

    // Shows the tray icon when the desktop has a tray; returns whether it did.
    bool install();
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

    // A new menu with the three commands, owned by the caller.
    static QMenu *buildMenu();

    static void newSongAction();
    static void openLibraryAction();
    static void openChatAction();

private:
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_menu = nullptr;
};
