#pragma once

#include "bridge/records/Song.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

// Where the Explore result pane shows its song: a read-only title and lyrics view that holds
// the place of the song screen.
class ExploreSongSlot : public QWidget
{
    Q_OBJECT

public:
    explicit ExploreSongSlot(QWidget *parent = nullptr);

    void setSong(const Song &song);

private:
    QLabel *m_title;
    QPlainTextEdit *m_lyrics;
};
