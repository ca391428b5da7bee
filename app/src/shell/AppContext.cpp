/*
 * Builds and owns the shared objects, filling each one not supplied with a default and parenting
 * it to the context. The context also keeps the application-wide flags and decides quits.
 * confirmQuit asks only while queued songs wait or a settings screen has unsaved changes, and
 * records the answer in m_quitAgreed. requestQuit, confirmWindowClose and agreeToQuit all read
 * that flag, so one agreement covers the windows the quit then closes. requestQuit clears it again
 * when a window survives the quit.
 */
#include "AppContext.h"

#include "DesktopLinks.h"
#include "SongWindow.h"
#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "chat/core/ChatConversationStore.h"
#include "generation/core/SongGenerationQueue.h"
#include "settings/SettingsView.h"
#include "shell/update/core/UpdateChecker.h"
#include "song/core/SongEditDraft.h"
#include "ui/seams/Seams.h"

#include <QApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A null object is replaced by a default-constructed T. Either way the context becomes its parent
// and deletes it with itself.
template <typename T>
T *adopt(T *object, QObject *owner)
{
    if (!object)
        object = new T;
    object->setParent(owner);
    return object;
}

ContactResolver *makeContactResolver(AppSettings *settings)
{
    auto *resolver = new ContactResolver;
    resolver->setSettings(settings);
    return resolver;
}

UpdateChecker *makeUpdateChecker(AppSettings *settings)
{
    return new UpdateChecker(UpdateChecker::defaultUpdateURL(), settings);
}

} // namespace

QString AppContext::onboardingCompleteKey()
{
    return AppSettings::onboardingCompleteKey().name;
}

AppContext::AppContext(QObject *parent) : AppContext(nullptr, nullptr, nullptr, nullptr, nullptr, parent)
{ }

// m_settings is declared first, so it is already resolved when the default resolver and checker
// are built over it. The settings object is never reparented and stays its owner's.
AppContext::AppContext(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                       UpdateChecker *updateChecker, AppSettings *settings, QObject *parent)
    : QObject(parent),
      m_settings(settings ? settings : AppSettings::instance()),
      m_backend(adopt(backend, this)),
      m_contactResolver(adopt(contactResolver ? contactResolver : makeContactResolver(m_settings), this)),
      m_songQueue(adopt(songQueue, this)),
      m_updateChecker(adopt(updateChecker ? updateChecker : makeUpdateChecker(m_settings), this))
{
    // Update files and pages open on the desktop unless the checker was told otherwise.
    if (!m_updateChecker->hasUrlOpener())
        m_updateChecker->setUrlOpener(&DesktopLinks::open);
    // Forwards the settings' change so the context's property notifies QML-style bindings.
    connect(m_settings, &AppSettings::onboardingCompleteChanged, this, &AppContext::onboardingCompleteChanged);
    // The start-up import waits until the user has been through onboarding.
    m_backend->setAutoIngestHeld(!onboardingComplete());
    // m_backend is the receiver context, so this connection ends if the backend is destroyed
    // first.
    connect(this, &AppContext::onboardingCompleteChanged, m_backend,
            [this] { m_backend->setAutoIngestHeld(!onboardingComplete()); });
    // A deleted song's edit draft has nothing left to restore into (a window still editing
    // it keeps its text and stores no new draft).
    connect(m_backend, &BackendViewModel::songDeleted, this,
            [this](const QString &id) { SongEditDraft::removeFor(*m_settings, id); });
}

// Closes the song windows while the context's children, which those windows use, still exist.
AppContext::~AppContext()
{
    SongWindow::closeAll(this);
}

bool AppContext::onboardingComplete() const
{
    return m_settings->onboardingComplete();
}

void AppContext::setOnboardingComplete(bool complete)
{
    m_settings->setOnboardingComplete(complete);
}

void AppContext::setShowUpdateSheet(bool show)
{
    // Equal values emit nothing, so two-way bindings cannot loop.
    if (show == m_showUpdateSheet)
        return;
    m_showUpdateSheet = show;
    Q_EMIT showUpdateSheetChanged(show);
}

void AppContext::setShowAbout(bool show)
{
    if (show == m_showAbout)
        return;
    m_showAbout = show;
    Q_EMIT showAboutChanged(show);
}

void AppContext::openSongWindow(const QString &songId)
{
    SongWindow::open(this, songId);
}

// For example, waiting 2 with nothing unsaved gives "2 songs in the queue have not been generated.
// Quit anyway?". The last line is reached while the question is open, once the followed count
// drops to zero.
QString AppContext::quitQuestion(int waiting, bool settingsUnsaved)
{
    const QString songs = waiting == 1 ? u"1 song in the queue has not been generated"_s
                                       : u"%1 songs in the queue have not been generated"_s.arg(waiting);
    if (waiting > 0 && settingsUnsaved)
        return songs + u", and your settings have unsaved changes. Quit anyway?"_s;
    if (settingsUnsaved)
        return u"Your settings have unsaved changes. Quit anyway?"_s;
    if (waiting > 0)
        return songs + u". Quit anyway?"_s;
    return u"Every song in the queue has been generated. Quit now?"_s;
}

bool AppContext::confirmQuit(QWidget *parent)
{
    if (m_quitAgreed)
        return true;
    // With no queue, the waiting count is taken as 0.
    const int waiting = m_songQueue ? m_songQueue->activePendingCount() : 0;
    const bool settingsUnsaved = hasUnsavedSettings();
    if (waiting == 0 && !settingsUnsaved)
        return true;
    MessageBoxes::Message message;
    message.icon = MessageBoxes::Icon::Warning;
    message.title = u"Quit Lyrantis?"_s;
    message.text = quitQuestion(waiting, settingsUnsaved);
    // Quit is button 0, which is the answer tested below; Cancel carries the default flag.
    message.buttons = {{u"Quit"_s, MessageBoxes::Role::Destructive}, {u"Cancel"_s, MessageBoxes::Role::Cancel, true}};
    // The queue goes on while the question is open: its count follows.
    message.followText = [queue = QPointer<SongGenerationQueue>(m_songQueue),
                          settingsUnsaved](const std::function<void(const QString &)> &show) {
        // A queue already gone has nothing to follow, so a no-op stopper is returned.
        if (!queue)
            return std::function<void()>([] { });
        const QMetaObject::Connection followed =
            connect(queue, &SongGenerationQueue::activePendingCountChanged, queue, [queue, settingsUnsaved, show] {
                if (queue)
                    show(quitQuestion(queue->activePendingCount(), settingsUnsaved));
            });
        // The returned function ends the following when the question closes.
        return std::function<void()>([followed] { disconnect(followed); });
    };
    // The context may be destroyed while the question is open, so self is checked before any
    // member is written.
    const QPointer<AppContext> self(this);
    const int answer = Seams::current().messageBoxes().ask(parent, message);
    if (!self || answer != 0)
        return false;
    // The quit that follows closes every window: none asks again.
    m_quitAgreed = true;
    return true;
}

void AppContext::requestQuit(QWidget *parent)
{
    if (!confirmQuit(parent))
        return;
    // Set before the queued quit so the windows it closes pass confirmWindowClose without asking.
    m_quitAgreed = true;
    QMetaObject::invokeMethod(
        qApp,
        [self = QPointer<AppContext>(this)] {
            // Closes every window, then ends the event loop; a window that refuses keeps the
            // application running.
            QCoreApplication::quit();
            // quit() has returned by now; a window still shown means one refused to close, so the
            // next close or quit asks again.
            if (self && self->hasOpenWindow())
                self->m_quitAgreed = false;
        },
        Qt::QueuedConnection);
}

// Only visible plain top-level windows that quit on close count; dialogs, tool windows and popups
// do not.
bool AppContext::hasOpenWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *window) {
        const Qt::WindowType type = window->windowType();
        return window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose)
            && (type == Qt::Window || type == Qt::Widget);
    });
}

bool AppContext::hasUnsavedSettings()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        // findChildren searches the whole tree, so a settings screen nested anywhere in a window
        // is found.
        const QList<SettingsView *> screens = window->findChildren<SettingsView *>();
        if (std::any_of(screens.cbegin(), screens.cend(),
                        [](const SettingsView *screen) { return screen->hasUnsavedChanges(); }))
            return true;
    }
    return false;
}

bool AppContext::confirmWindowClose(QWidget *window)
{
    // When closing the last window does not quit the application, closing any window needs no
    // question.
    if (m_quitAgreed || !QGuiApplication::quitOnLastWindowClosed())
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool anotherStays = std::any_of(windows.cbegin(), windows.cend(), [window](const QWidget *other) {
        const Qt::WindowType type = other->windowType();
        return other != window && other->isVisible() && other->testAttribute(Qt::WA_QuitOnClose)
            && (type == Qt::Window || type == Qt::Widget);
    });
    // For example, with two main windows shown, closing one leaves the other, so nothing is asked.
    return anotherStays || confirmQuit(window);
}

void AppContext::requestNewMainWindow()
{
    Q_EMIT newMainWindowRequested();
}

ChatConversationStore *AppContext::chatStore()
{
    // Made on first call and parented to the context; later calls return the same store.
    if (!m_chatStore)
        m_chatStore = new ChatConversationStore(this);
    return m_chatStore;
}
