/*
 * Keeps a process-wide list of weak pointers to song windows, matched by context and song id, so
 * open raises an existing window instead of making another. A window deletes itself on close,
 * which nulls its entry. Null entries are pruned when a window is added and after closeAll.
 */
#include "SongWindow.h"

#include "AppContext.h"
#include "AppMenus.h"
#include "song/SongWindowView.h"
#include "ui/Color.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QList<QPointer<SongWindow>> &registry()
{
    // Entries become null once their window is deleted, so every reader checks them first.
    static QList<QPointer<SongWindow>> windows;
    return windows;
}

} // namespace

SongWindow::SongWindow(AppContext *context, const QString &songId)
    : QWidget(nullptr, Qt::Window), m_context(context), m_songId(songId)
{
    // The lambda runs only on the first construction, so the accessibility factory is installed
    // once per process.
    static const bool exposedAsWindow = [] {
        QAccessible::installFactory(&SongWindow::accessibleInterface);
        return true;
    }();
    Q_UNUSED(exposedAsWindow);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"songWindow"_s);
    setWindowTitle(u"Song"_s);
    resize(defaultSize);
    // The application's chrome carries the brand accent here as in the main windows (the song
    // screen's tag chips among it).
    QPalette tinted = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        tinted.setColor(group, QPalette::Highlight, Color::brandAccent());
    setPalette(tinted);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The main windows' menu bar: File ▸ New Window opens one when none is left.
    auto *menuBar = new QMenuBar(this);
    AppMenus::installMenuBar(menuBar, this, context);
    layout->setMenuBar(menuBar);
    layout->addWidget(createContent());
}

QWidget *SongWindow::createContent()
{
    // When the context is already gone, the view gets a null backend rather than a dereference of
    // it.
    auto *view = new SongWindowView(m_songId, m_context ? m_context->backend() : nullptr, this);
    connect(view, &SongWindowView::titleChanged, this, &QWidget::setWindowTitle);
    return view;
}

QAccessibleInterface *SongWindow::accessibleInterface(const QString &className, QObject *object)
{
    // A bare top-level widget reads as a filler; this one is a window, named by its title.
    if (className == u"SongWindow"_s && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

SongWindow *SongWindow::find(AppContext *context, const QString &songId)
{
    for (const auto &window : std::as_const(registry())) {
        if (window && window->m_context == context && window->m_songId == songId)
            return window;
    }
    return nullptr;
}

SongWindow *SongWindow::open(AppContext *context, const QString &songId)
{
    if (SongWindow *existing = find(context, songId)) {
        existing->show();
        // Clearing only the minimized bit restores the window while keeping a maximized or
        // fullscreen state.
        existing->setWindowState(existing->windowState() & ~Qt::WindowMinimized);
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    // Dead entries are dropped only here and in closeAll, so the list may hold nulls in between.
    registry().removeIf([](const QPointer<SongWindow> &window) { return window.isNull(); });
    auto *window = new SongWindow(context, songId);
    registry().append(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<SongWindow *> SongWindow::openWindows()
{
    QList<SongWindow *> result;
    for (const auto &window : std::as_const(registry())) {
        if (window)
            result.append(window);
    }
    return result;
}

void SongWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when the context declines the close. Without a
    // context the close goes ahead unasked.
    if (m_context && !m_context->confirmWindowClose(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void SongWindow::closeAll(AppContext *context)
{
    for (const auto &window : registry()) {
        if (window && window->m_context == context) {
            window->close();
            // The explicit delete destroys the window at once instead of waiting for the deferred
            // deletion that close schedules.
            delete window.data();
        }
    }
    registry().removeIf([](const QPointer<SongWindow> &window) { return window.isNull(); });
}
