/*
 * The Graph tab's screen, filled with a placeholder; it watches the tab payload slot and takes any
 * payload that carries graph node ids without using them.
 */
#include "GraphView.h"

#include "bridge/BackendViewModel.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

GraphView::GraphView(BackendViewModel *backend, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_backend(backend)
{
    setObjectName(u"GraphView"_s);
    ScreenPlaceholder::fill(this, u"Graph"_s);
    if (incomingPayload)
        incomingPayload->watch(this, &GraphView::takePayload);
}

bool GraphView::takePayload(const TabNavigationPayload &payload)
{
    // The result decides whether the payload is taken: only one that has node ids is.
    return payload.graphNodeIds.has_value();
}
