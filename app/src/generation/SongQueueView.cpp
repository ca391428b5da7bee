#include "SongQueueView.h"

#include "shell/AppContext.h"
#include "shell/ScreenPlaceholder.h"

#include <QVBoxLayout>

SongQueueView::SongQueueView(AppContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("SongQueueView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenPlaceholder(QStringLiteral("Queue"), this));
}
