#pragma once

#include "bridge/records/Song.h"

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class SongActionsView;
class SongView;

// The song screen in the library's detail pane. setSong() shows a song; songUpdated()
// reports a song the screen changed. The pane also follows the newer copies of its song
// that the backend view model publishes after a change made anywhere.
class SongDetailHost : public QWidget
{
    Q_OBJECT

public:
    explicit SongDetailHost(BackendViewModel *backend, QWidget *parent = nullptr);

    void setSong(const Song &song);
    const std::optional<Song> &song() const { return m_song; }
    SongView *songView() const { return m_view; }

Q_SIGNALS:
    void songUpdated(const Song &song);

private:
    QPointer<BackendViewModel> m_backend;
    std::optional<Song> m_song;
    SongView *m_view = nullptr;
    SongActionsView *m_actions = nullptr;
};
