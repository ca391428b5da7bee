#include "SourcesView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

SourcesView::SourcesView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SourcesView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Articles & Feeds"));
}
