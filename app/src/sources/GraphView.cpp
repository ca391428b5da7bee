#include "GraphView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

GraphView::GraphView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("GraphView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Graph"));
    if (incomingPayload)
        incomingPayload->watch(this, &GraphView::takePayload);
}

bool GraphView::takePayload(const TabNavigationPayload &payload)
{
    return payload.graphNodeIds.has_value();
}
