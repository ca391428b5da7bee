/*
 * Owns the main windows and runs the shared services according to which windows are shown. start()
 * sets up the focus ring, window icon and tray menu. It then reopens one window per saved state
 * slot, or a fresh slot-0 window when no slot is saved. A window enters the shown set when its
 * content appears and leaves it when its content disappears. The first window shown starts the
 * backend and the address-book request, and the last one hidden saves its state and stops the
 * backend.
 */
#include "LyrantisApp.h"

#include "AppContext.h"
#include "MainWindow.h"
#include "QuitSignals.h"
#include "TrayMenu.h"
#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/update/core/UpdateChecker.h"
#include "ui/Color.h"
#include "ui/FocusRing.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

void LyrantisApp::configureApplication()
{
    QCoreApplication::setOrganizationName(u"Zarvella"_s);
    QCoreApplication::setApplicationName(u"Lyrantis"_s);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(LYRANTIS_VERSION));
    QGuiApplication::setApplicationDisplayName(u"Zarvella\u2019s Lyrantis"_s);
}

LyrantisApp::LyrantisApp(QObject *parent) : LyrantisApp(nullptr, parent)
{ }

LyrantisApp::LyrantisApp(AppContext *context, QObject *parent) : QObject(parent)
{
    configureApplication();
    // Without a given context the app makes its own, parented to itself so it is deleted along
    // with the app.
    m_context = context ? context : new AppContext(this);
    // File ▸ New Window of any window, song windows included.
    connect(m_context, &AppContext::newMainWindowRequested, this, &LyrantisApp::openMainWindow);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LyrantisApp::saveWindowStates);
}

LyrantisApp::~LyrantisApp()
{
    // The windows are not created with this object as parent, so the app deletes those still
    // alive; destroyed ones read as null here.
    for (const auto &window : std::as_const(m_windows))
        delete window.data();
}

void LyrantisApp::followSystemQuit(QuitSignals *quitSignals)
{
    connect(quitSignals, &QuitSignals::quitRequested, m_context, &AppContext::agreeToQuit);
}

void LyrantisApp::start()
{
    FocusRing::install();
    // The installed application icon; the symbol when running from the build tree.
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(u"lyrantis"_s, Icons::icon(u"music.note.list"_s, Color::brandAccent())));
    if (!m_tray) {
        m_tray = new TrayMenu(this);
        m_tray->install();
    }

    // The windows open at the last quit come back with their tabs and places.
    const QList<int> savedSlots = m_context->settings()->windowStateSlots();

    if (savedSlots.isEmpty()) {
        createMainWindow(0, false)->show();
        return;
    }
    for (int slot : std::as_const(savedSlots))
        createMainWindow(slot, true)->show();
}

MainWindow *LyrantisApp::openMainWindow()
{
    MainWindow *window = createMainWindow(freeSlot(), false);
    window->show();
    return window;
}

QList<MainWindow *> LyrantisApp::mainWindows() const
{
    QList<MainWindow *> result;
    for (const auto &window : m_windows) {
        if (window)
            result.append(window);
    }
    return result;
}

MainWindow *LyrantisApp::createMainWindow(int slot, bool restore)
{
    auto *window = new MainWindow(m_context, slot, restore);
    // Destroyed windows are pruned before each append, so the list does not fill with dead entries
    // over a long session.
    m_windows.removeIf([](const QPointer<MainWindow> &w) { return w.isNull(); });
    m_windows.append(window);
    connect(window, &MainWindow::contentAppeared, this, &LyrantisApp::windowAppeared);
    connect(window, &MainWindow::contentDisappeared, this, &LyrantisApp::windowDisappeared);
    // A destroyed window must also leave the shown set, or the last-window check in
    // windowDisappeared could never find the set empty.
    connect(window, &QObject::destroyed, this, [this, window] { m_shownWindows.remove(window); });
    return window;
}

int LyrantisApp::freeSlot() const
{
    int slot = 0;
    const QList<MainWindow *> open = mainWindows();
    // Picks the smallest slot no open window uses: with windows in slots 0 and 2 it returns 1, and
    // with no window open it returns 0.
    while (std::any_of(open.cbegin(), open.cend(), [slot](MainWindow *w) { return w->stateSlot() == slot; }))
        ++slot;
    return slot;
}

void LyrantisApp::windowAppeared(MainWindow *window)
{
    const bool first = m_shownWindows.isEmpty();
    m_shownWindows.insert(window);
    if (first) {
        // The backend, its queue link and the address-book request belong to the first
        // window; further windows share them.
        m_context->backend()->setSongQueue(m_context->songQueue());
        m_context->backend()->start();
        m_context->contactResolver()->startRequestAccess();
    }
    m_context->updateChecker()->checkForUpdatesIfNeeded();
    if (first)
        QTimer::singleShot(activationDelayMs, this, &LyrantisApp::activateFirstWindow);
}

void LyrantisApp::windowDisappeared(MainWindow *window)
{
    m_shownWindows.remove(window);
    // The last window to go saves its state for the next launch and stops the backend. Any other
    // window that closes drops its saved state, so it is not reopened.
    if (m_shownWindows.isEmpty()) {
        // Reopened on the next launch.
        window->saveState();
        m_context->backend()->stop();
    } else {
        window->forgetState();
    }
}

void LyrantisApp::activateFirstWindow()
{
    const QList<MainWindow *> windows = mainWindows();
    for (MainWindow *window : windows) {
        // Raises the first window still visible when the activation delay has passed; with none
        // visible nothing happens.
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

void LyrantisApp::saveWindowStates()
{
    const QList<MainWindow *> open = mainWindows();
    QList<MainWindow *> shown;
    for (MainWindow *window : open) {
        if (window->isVisible())
            shown.append(window);
    }
    // A quit with no window visible keeps the state saved by the last window that closed.
    // Otherwise every saved state is cleared first, so only the windows visible now come back.
    if (shown.isEmpty())
        return; // the state of the last closed window stays
    m_context->settings()->forgetAllWindowStates();
    for (MainWindow *window : std::as_const(shown))
        window->saveState();
}
