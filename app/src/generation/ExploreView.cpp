#include "ExploreView.h"

#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

ExploreView::ExploreView(BackendViewModel *backend, ContactResolver *contactResolver, SongGenerationQueue *songQueue,
                         PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_backend(backend), m_contactResolver(contactResolver), m_songQueue(songQueue)
{
    setObjectName(u"ExploreView"_s);
    ScreenPlaceholder::fill(this, u"Explore"_s);
    if (incomingPayload)
        incomingPayload->watch(this, [this](const TabNavigationPayload &payload) { return takePayload(payload); });
}

bool ExploreView::takePayload(const TabNavigationPayload &payload)
{
    m_creativeMode = CreativeMode::guided;
    if (payload.person)
        m_selectedPerson = payload.person;
    if (payload.theme)
        m_theme = *payload.theme;
    if (payload.emotion)
        m_mood = *payload.emotion;
    if (payload.prompt)
        m_prompt = *payload.prompt;
    m_pendingGraphNodeIds = payload.graphNodeIds;
    return true;
}
