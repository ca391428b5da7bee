#include "SongQueueView.h"

#include "bridge/BackendViewModel.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/ScreenPlaceholder.h"

using namespace Qt::StringLiterals;

SongQueueView::SongQueueView(BackendViewModel *backend, SongGenerationQueue *songQueue, QWidget *parent)
    : QWidget(parent), m_backend(backend), m_songQueue(songQueue)
{
    setObjectName(u"SongQueueView"_s);
    ScreenPlaceholder::fill(this, u"Queue"_s);
}
