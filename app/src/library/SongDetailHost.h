#pragma once

#include "bridge/records/Song.h"

#include <QPointer>
#include <QWidget>

class BackendViewModel;
class QLabel;
class QPlainTextEdit;

// The place of the song screen in the library's detail pane. setSong() shows a song;
// songUpdated() reports a song the screen changed. Until the song screen is wired in, it
// shows the song's title and lyrics as plain text.
class SongDetailHost : public QWidget
{
    Q_OBJECT

public:
    explicit SongDetailHost(BackendViewModel *backend, QWidget *parent = nullptr);

    void setSong(const Song &song);
    const std::optional<Song> &song() const { return m_song; }

Q_SIGNALS:
    void songUpdated(const Song &song);

private:
    QPointer<BackendViewModel> m_backend;
    std::optional<Song> m_song;
    QLabel *m_title;
    QPlainTextEdit *m_lyrics;
};
