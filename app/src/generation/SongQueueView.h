#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;

// The batch song-generation queue screen. Takes the backend and the song queue from the
// context; it takes no payload.
class SongQueueView : public QWidget
{
    Q_OBJECT

public:
    explicit SongQueueView(AppContext *context, QWidget *parent = nullptr);

private:
    QPointer<AppContext> m_context;
};
