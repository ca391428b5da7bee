#include "SourcesView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

SourcesView::SourcesView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(u"SourcesView"_s);
    ScreenPlaceholder::fill(this, u"Articles & Feeds"_s);
}
