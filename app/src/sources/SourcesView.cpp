#include "SourcesView.h"

#include "bridge/BackendViewModel.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

SourcesView::SourcesView(BackendViewModel *backend, QWidget *parent) : QWidget(parent), m_backend(backend)
{
    setObjectName(u"SourcesView"_s);
    ScreenPlaceholder::fill(this, u"Articles & Feeds"_s);
}
