/*
 * Builds one main window, restoring or clearing its slot's saved state and showing either the
 * first-run wizard or the tab container as its central widget. It switches to the tab container
 * when the context reports onboarding complete. The selected tab is written to the settings on
 * every tab change, and again with the geometry by saveState. showEvent and closeEvent each emit
 * their signal at most once per window.
 */
#include "MainWindow.h"

#include "AppContext.h"
#include "AppMenus.h"
#include "ContentView.h"
#include "OnboardingView.h"
#include "bridge/AppSettings.h"
#include "shell/update/UpdateWatcher.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(AppContext *context, int stateSlot, bool restore, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_stateSlot(stateSlot)
{
    setObjectName(u"mainWindow"_s);
    // The title the window manager shows, and the name a screen reader reads for the window.
    setWindowTitle(QGuiApplication::applicationDisplayName());
    // Closing deletes the window, so holders that keep it through QPointer, as the application's
    // window list does, see null afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before any restore, so a slot with no saved geometry keeps the 1000×700 default.
    resize(defaultSize);
    if (restore) {
        AppSettings *settings = context->settings();
        const QByteArray geometry = settings->windowGeometry(stateSlot);
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        m_selectedTab = settings->selectedTab(stateSlot);
    } else {
        // A new window clears whatever its slot still holds, so a later restore of the slot cannot
        // pick up an earlier window's geometry or tab.
        forgetState();
    }

    AppMenus::installMenuBar(menuBar(), this, context);
    new UpdateWatcher(this, context);
    showContent();
    // Connected after the first showContent, so a later change of the flag swaps the wizard for
    // the tab container.
    connect(context, &AppContext::onboardingCompleteChanged, this, &MainWindow::showContent);
}

void MainWindow::showContent()
{
    if (!m_context)
        return;
    if (m_context->onboardingComplete()) {
        // The tab container is built at most once; repeated signals leave it alone.
        if (m_contentView)
            return;
        m_contentView = new ContentView(m_context, m_selectedTab, this);
        connect(m_contentView, &ContentView::selectedTabChanged, this, [this](int tab) {
            // Stored at once, so the slot keeps the tab even if saveState never runs.
            m_selectedTab = tab;
            if (m_context)
                m_context->settings()->setSelectedTab(m_stateSlot, tab);
        });
        setCentralWidget(m_contentView); // deletes the wizard
        // Cleared so onboardingView() does not return the wizard setCentralWidget just deleted.
        m_onboardingView = nullptr;
    } else if (!m_onboardingView && !m_contentView) {
        m_onboardingView = new OnboardingView(m_context, this);
        setCentralWidget(m_onboardingView);
    }
}

void MainWindow::saveState() const
{
    // m_context is a QPointer, so once the context is destroyed nothing is stored.
    if (!m_context)
        return;
    AppSettings *settings = m_context->settings();
    settings->setWindowGeometry(m_stateSlot, saveGeometry());
    settings->setSelectedTab(m_stateSlot, m_selectedTab);
}

void MainWindow::forgetState() const
{
    if (m_context)
        m_context->settings()->forgetWindowState(m_stateSlot);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events repeat after every hide or minimise; only the first emits contentAppeared.
    if (!m_appeared) {
        m_appeared = true;
        Q_EMIT contentAppeared(this);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The last window's close quits: songs still in the queue are asked about first.
    if (m_context && !m_context->confirmWindowClose(this)) {
        // An ignored close keeps the window open and undeleted.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The base handler may leave the event ignored; contentDisappeared fires only for an accepted
    // close of a window that has appeared, and only once.
    if (event->isAccepted() && m_appeared && !m_disappeared) {
        m_disappeared = true;
        Q_EMIT contentDisappeared(this);
    }
}
