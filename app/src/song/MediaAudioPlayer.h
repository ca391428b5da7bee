#pragma once

#include "song/core/AudioPlayer.h"

class QAudioOutput;
class QMediaPlayer;

// The audio player on Qt Multimedia: a QMediaPlayer with its own QAudioOutput.
class MediaAudioPlayer : public AudioPlayer
{
    Q_OBJECT

public:
    explicit MediaAudioPlayer(QObject *parent = nullptr);

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;

private:
    void settle(bool ok, const QString &description);

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    bool m_settled = false;
};
