#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class AppContext;
class MainWindow;
class QuitSignals;
class TrayMenu;

// The application: owns the shared objects (through its AppContext), opens the main
// windows (restoring the ones open at the last quit) and runs their appear and disappear
// hooks. The backend starts when the first main window appears and stops when the last
// one closes; further main windows share it.
class LyrantisApp : public QObject
{
    Q_OBJECT

public:
    static constexpr int activationDelayMs = 300;

    // Sets the organisation, application name and version the settings and the update
    // check use. Called by the constructors.
    static void configureApplication();

    explicit LyrantisApp(QObject *parent = nullptr);
    // Uses the given context, which stays the caller’s (tests hand in their own).
    explicit LyrantisApp(AppContext *context, QObject *parent = nullptr);
    ~LyrantisApp() override;

    AppContext *context() const { return m_context; }

    // Installs the tray menu and shows the main windows saved at the last quit, or one
    // new main window.
    void start();
    // Opens a further main window (File ▸ New Window).
    MainWindow *openMainWindow();
    QList<MainWindow *> mainWindows() const;
    TrayMenu *trayMenu() const { return m_tray; }
    // A quit the system asks for through `quitSignals` goes ahead without a question.
    void followSystemQuit(QuitSignals *quitSignals);

private:
    MainWindow *createMainWindow(int slot, bool restore);
    int freeSlot() const;
    void windowAppeared(MainWindow *window);
    void windowDisappeared(MainWindow *window);
    void activateFirstWindow();
    void saveWindowStates();

    AppContext *m_context;
    QList<QPointer<MainWindow>> m_windows;
    QSet<MainWindow *> m_shownWindows;
    TrayMenu *m_tray = nullptr;
};
