#include "SongQueueView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

SongQueueView::SongQueueView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(u"SongQueueView"_s);
    ScreenPlaceholder::fill(this, u"Queue"_s);
}
