#include "AppContext.h"

#include "SongWindow.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "chat/core/ChatConversationStore.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/update/core/UpdateChecker.h"

#include <QSettings>

namespace {

template <typename T>
T *adopt(T *object, QObject *owner)
{
    if (!object)
        object = new T;
    object->setParent(owner);
    return object;
}

} // namespace

AppContext::AppContext(QObject *parent) : AppContext(nullptr, nullptr, nullptr, nullptr, parent)
{ }

AppContext::AppContext(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                       UpdateChecker *updateChecker, QObject *parent)
    : QObject(parent),
      m_backend(adopt(backend, this)),
      m_contactResolver(adopt(contactResolver, this)),
      m_songQueue(adopt(songQueue, this)),
      m_updateChecker(adopt(updateChecker, this)),
      m_onboardingComplete(QSettings().value(onboardingCompleteKey(), false).toBool())
{ }

AppContext::~AppContext()
{
    SongWindow::closeAll(this);
}

bool AppContext::onboardingComplete() const
{
    return m_onboardingComplete;
}

void AppContext::setOnboardingComplete(bool complete)
{
    QSettings().setValue(onboardingCompleteKey(), complete);
    if (complete == m_onboardingComplete)
        return;
    m_onboardingComplete = complete;
    Q_EMIT onboardingCompleteChanged(complete);
}

void AppContext::setShowUpdateSheet(bool show)
{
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

ChatConversationStore *AppContext::chatStore()
{
    if (!m_chatStore)
        m_chatStore = new ChatConversationStore(this);
    return m_chatStore;
}
