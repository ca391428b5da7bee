#include "GraphView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

GraphView::GraphView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(u"GraphView"_s);
    ScreenPlaceholder::fill(this, u"Graph"_s);
    if (incomingPayload)
        incomingPayload->watch(this, &GraphView::takePayload);
}

bool GraphView::takePayload(const TabNavigationPayload &payload)
{
    return payload.graphNodeIds.has_value();
}
