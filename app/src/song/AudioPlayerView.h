#pragma once

#include "song/core/AudioPlayer.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class PlaybackTrack;
class QLabel;
class QTimer;
class QToolButton;

// A small inline player for one audio file on the local disk: play/pause, a track that
// seeks on a click, and the elapsed and total times. It loads the file each time it is
// shown and stops when hidden; a missing file leaves it silent and unloaded, a file that
// cannot be opened writes one error line. Each view owns its own player. While carried
// (moved to another parent by its host), hiding and showing it again neither stops nor
// reloads the player.
class AudioPlayerView : public QWidget
{
    Q_OBJECT

public:
    using PlayerFactory = std::function<AudioPlayer *()>;

    explicit AudioPlayerView(const QString &audioPath, QWidget *parent = nullptr);
    ~AudioPlayerView() override;

    // The players every view makes from now on (tests install a fake); an empty factory
    // restores the Qt Multimedia player.
    static void setPlayerFactory(PlayerFactory factory);

    const QString &audioPath() const { return m_audioPath; }
    AudioPlayer *player() const { return m_player; }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }

    // "%d:%02d" of the whole seconds; "--:--" for a value without a whole-number form.
    static QString formatTime(double seconds);

    // Begins or ends a move: in between the view keeps its player and its position; a view
    // no longer shown when the move ends stops.
    void setCarried(bool carried);

    QToolButton *playButton() const { return m_button; }
    PlaybackTrack *track() const { return m_track; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void preparePlayer();
    void adoptPlayer(AudioPlayer *player);
    void togglePlayback();
    void stopPlayback();
    void tick();
    void seek(double x, double width);
    void refresh();

    QString m_audioPath;
    QPointer<AudioPlayer> m_player;
    QPointer<AudioPlayer> m_loading;
    bool m_isPlaying = false;
    bool m_carried = false;
    double m_currentTime = 0;
    double m_duration = 0;
    QTimer *m_timer;
    QToolButton *m_button;
    PlaybackTrack *m_track;
    QLabel *m_elapsed;
    QLabel *m_total;
};
