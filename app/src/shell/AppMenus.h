#pragma once

class AppContext;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The application's menu commands. installMenuBar() builds the whole bar that main windows
// and song windows share: File (New Window, the tray menu's commands, Print Song…, Close
// Window, Quit) and Help (help, links, "Check for Updates…", "About Zarvella’s Lyrantis").
// install() adds the application's commands to a File and a Help menu that may exist:
// "Print Song…" before the closing group ("closeWindowAction"/"quitAction" or the quit
// role) and the Help menu's items.
class AppMenus
{
public:
    AppMenus() = delete;

    // `window` is the one "Close Window" closes.
    static void installMenuBar(QMenuBar *bar, QWidget *window, AppContext *context);
    static void install(QMainWindow *window, AppContext *context);
    static void install(QMenuBar *bar, AppContext *context);

    // The menus, made when missing (object names "fileMenu" and "helpMenu").
    static QMenu *fileMenu(QMainWindow *window);
    static QMenu *fileMenu(QMenuBar *bar);
    static QMenu *helpMenu(QMainWindow *window);
    static QMenu *helpMenu(QMenuBar *bar);
};
