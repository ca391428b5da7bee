#include "MediaAudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cmath>

MediaAudioPlayer::MediaAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            settle(true, {});
        else if (status == QMediaPlayer::InvalidMedia)
            settle(false, m_player->errorString());
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &description) { settle(false, description); });
}

void MediaAudioPlayer::open(const QString &path)
{
    m_settled = false;
    m_player->setSource(QUrl::fromLocalFile(path));
}

void MediaAudioPlayer::settle(bool ok, const QString &description)
{
    if (m_settled)
        return;
    m_settled = true;
    if (ok)
        Q_EMIT loaded();
    else
        Q_EMIT failed(description);
}

void MediaAudioPlayer::play()
{
    m_player->play();
}

void MediaAudioPlayer::pause()
{
    m_player->pause();
}

void MediaAudioPlayer::stop()
{
    // QMediaPlayer::stop() would rewind; pausing keeps the position.
    m_player->pause();
}

bool MediaAudioPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double MediaAudioPlayer::currentTime() const
{
    return double(m_player->position()) / 1000.0;
}

void MediaAudioPlayer::setCurrentTime(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    m_player->setPosition(qint64(std::llround(std::clamp(seconds, 0.0, 1.0e12) * 1000.0)));
}

double MediaAudioPlayer::duration() const
{
    return double(m_player->duration()) / 1000.0;
}
