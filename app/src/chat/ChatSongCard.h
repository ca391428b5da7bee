#pragma once

#include "bridge/records/Song.h"

#include <QFrame>

class BackendViewModel;
class QLabel;
class QVBoxLayout;
class SongActionsView;

// The card of the song written in the last chat exchange: title and genre, the first
// section's lyrics in up to three lines, "Saved to library" and the song's actions.
class ChatSongCard : public QFrame
{
    Q_OBJECT

public:
    explicit ChatSongCard(BackendViewModel *backend, QWidget *parent = nullptr);

    void setSong(const Song &song);
    const Song &song() const { return m_song; }

    // "Generated song: " + the title (or "Untitled") + ". Saved to library.".
    static QString accessibleText(const Song &song);
    // The first section's lyrics with the two characters backslash and n as line breaks.
    static QString firstLyrics(const Song &song);

    // The song's action bar (no refine callback: the card keeps showing the song it was given);
    // built with the first song.
    SongActionsView *actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Song m_song;
    QLabel *m_title;
    QLabel *m_genre;
    QLabel *m_lyrics;
    QWidget *m_actionsSlot;
    BackendViewModel *m_backend;
    SongActionsView *m_actions = nullptr;
};
