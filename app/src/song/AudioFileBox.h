#pragma once

#include "song/AudioPlayerView.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The song's attached audio file: its name and, while a file exists at the path, the
// inline player. Whether the file exists is checked each time the box is shown.
class AudioFileBox : public QWidget
{
    Q_OBJECT

public:
    explicit AudioFileBox(const QString &audioPath, QWidget *parent = nullptr);

    const QString &audioPath() const { return m_audioPath; }
    // The inline player, or nullptr while no file exists at the path.
    AudioPlayerView *player() const { return m_player; }

    // Moves the box into another parent (the host's presentation rebuilt for an update of
    // the same song): a playing file plays on from where it is.
    void carryTo(QWidget *parent);
    // Ends the move once the new parent is shown (or was not).
    void endCarry();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePlayer();

    QString m_audioPath;
    QVBoxLayout *m_layout;
    QPointer<AudioPlayerView> m_player;
    bool m_carried = false;
};
