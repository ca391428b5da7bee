#pragma once

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class SongGenerationQueue;

// The batch song-generation queue screen. Takes the backend and the song queue; it takes
// no payload.
class SongQueueView : public QWidget
{
    Q_OBJECT

public:
    SongQueueView(BackendViewModel *backend, SongGenerationQueue *songQueue, QWidget *parent = nullptr);

private:
    QPointer<BackendViewModel> m_backend;
    QPointer<SongGenerationQueue> m_songQueue;
};
