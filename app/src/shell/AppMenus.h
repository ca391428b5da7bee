#pragma once

class AppContext;
class QMainWindow;
class QMenu;

// The application's menu commands for one main window: "Print Song…" in the File menu
// (before the closing group, "closeWindowAction"/"quitAction" or the quit role) and the
// Help menu (help, links, "Check for Updates…", "About Zarvella’s Lyrantis").
class AppMenus
{
public:
    AppMenus() = delete;

    static void install(QMainWindow *window, AppContext *context);

    // The window's menus, made when missing (object names "fileMenu" and "helpMenu").
    static QMenu *fileMenu(QMainWindow *window);
    static QMenu *helpMenu(QMainWindow *window);
};
