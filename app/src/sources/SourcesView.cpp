#include "SourcesView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

SourcesView::SourcesView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SourcesView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Articles & Feeds"), this));
}
