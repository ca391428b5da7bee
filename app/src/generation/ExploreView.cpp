#include "ExploreView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

ExploreView::ExploreView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_context(context), m_incomingPayload(incomingPayload)
{
    setObjectName(QStringLiteral("ExploreView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Explore"), this));
    if (incomingPayload)
        connect(incomingPayload, &PayloadBinding::valueChanged, this, &ExploreView::receivePayload);
}

void ExploreView::receivePayload(const std::optional<TabNavigationPayload> &payload)
{
    if (!payload)
        return;
    m_creativeMode = CreativeMode::guided;
    if (payload->person)
        m_selectedPerson = payload->person;
    if (payload->theme)
        m_theme = *payload->theme;
    if (payload->emotion)
        m_mood = *payload->emotion;
    if (payload->prompt)
        m_prompt = *payload->prompt;
    m_pendingGraphNodeIds = payload->graphNodeIds;
    if (m_incomingPayload)
        m_incomingPayload->setValue(std::nullopt);
}
