#include "SongQueueView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

SongQueueView::SongQueueView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SongQueueView"));
    ScreenPlaceholder::fill(this, QStringLiteral("Queue"));
}
