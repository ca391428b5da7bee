#include "MainWindow.h"

#include "AppContext.h"
#include "AppMenus.h"
#include "ContentView.h"
#include "OnboardingView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

QString MainWindow::settingsGroup(int slot)
{
    return QStringLiteral("MainWindows/") + QString::number(slot);
}

MainWindow::MainWindow(AppContext *context, int stateSlot, bool restore, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_stateSlot(stateSlot)
{
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(minimumWindowSize);
    resize(defaultSize);
    if (restore) {
        QSettings settings;
        settings.beginGroup(settingsGroup(stateSlot));
        const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        m_selectedTab = settings.value(QStringLiteral("selectedTab"), 0).toInt();
    } else {
        forgetState(stateSlot);
    }

    buildMenus();
    showContent();
    connect(context, &AppContext::onboardingCompleteChanged, this, &MainWindow::showContent);
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *newWindow = file->addAction(QStringLiteral("New Window"));
    newWindow->setObjectName(QStringLiteral("newWindowAction"));
    newWindow->setShortcuts(QKeySequence::New);
    connect(newWindow, &QAction::triggered, this, &MainWindow::newWindowRequested);
    file->addSeparator();
    QAction *close = file->addAction(QStringLiteral("Close Window"));
    close->setObjectName(QStringLiteral("closeWindowAction"));
    close->setShortcuts(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction *quit = file->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcuts(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    installCommandMenus();
}

void MainWindow::installCommandMenus()
{
    AppMenus::install(this, m_context);
}

void MainWindow::showContent()
{
    if (!m_context)
        return;
    if (m_context->onboardingComplete()) {
        if (m_contentView)
            return;
        m_contentView = new ContentView(m_context, m_selectedTab, this);
        connect(m_contentView, &ContentView::selectedTabChanged, this, [this](int tab) {
            m_selectedTab = tab;
            QSettings().setValue(settingsGroup(m_stateSlot) + QStringLiteral("/selectedTab"), tab);
        });
        setCentralWidget(m_contentView); // deletes the wizard
        m_onboardingView = nullptr;
    } else if (!m_onboardingView && !m_contentView) {
        m_onboardingView = new OnboardingView(m_context, this);
        setCentralWidget(m_onboardingView);
    }
}

void MainWindow::saveState() const
{
    QSettings settings;
    settings.beginGroup(settingsGroup(m_stateSlot));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("selectedTab"), m_selectedTab);
}

void MainWindow::forgetState(int slot)
{
    QSettings().remove(settingsGroup(slot));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        Q_EMIT contentAppeared(this);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_appeared && !m_disappeared) {
        m_disappeared = true;
        Q_EMIT contentDisappeared(this);
    }
}
