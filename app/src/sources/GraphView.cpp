#include "GraphView.h"

#include "shell/AppContext.h"
#include "shell/PayloadBinding.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

GraphView::GraphView(AppContext *context, PayloadBinding *incomingPayload, QWidget *parent)
    : QWidget(parent), m_context(context), m_incomingPayload(incomingPayload)
{
    setObjectName(QStringLiteral("GraphView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Graph"), this));
    if (incomingPayload)
        connect(incomingPayload, &PayloadBinding::valueChanged, this, &GraphView::receivePayload);
}

void GraphView::receivePayload(const std::optional<TabNavigationPayload> &payload)
{
    if (!payload || !payload->graphNodeIds)
        return;
    if (m_incomingPayload)
        m_incomingPayload->setValue(std::nullopt);
}
