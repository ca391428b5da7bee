#pragma once

#include "bridge/records/Song.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;

// The card of the song written in the last chat exchange: title and genre, the first
// section's lyrics in up to three lines, "Saved to library" and the song's actions.
class ChatSongCard : public QFrame
{
    Q_OBJECT

public:
    explicit ChatSongCard(QWidget *parent = nullptr);

    void setSong(const Song &song);
    const Song &song() const { return m_song; }

    // "Generated song: " + the title (or "Untitled") + ". Saved to library.".
    static QString accessibleText(const Song &song);
    // The first section's lyrics with the two characters backslash and n as line breaks.
    static QString firstLyrics(const Song &song);

    // Where the song's action bar goes.
    QWidget *actionsSlot() const { return m_actionsSlot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Song m_song;
    QLabel *m_title;
    QLabel *m_genre;
    QLabel *m_lyrics;
    QWidget *m_actionsSlot;
};
