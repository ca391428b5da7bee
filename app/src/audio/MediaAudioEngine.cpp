/*
 * Plays audio through a QMediaPlayer wired to a QAudioOutput the engine owns. Each playback call
 * is passed straight to the player. The player's status and error signals become the onLoaded and
 * onFailed hooks given at construction, so load results arrive later through the hooks, not from
 * open().
 */
#include "MediaAudioEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

MediaAudioEngine::MediaAudioEngine(const Hooks &hooks)
    : m_hooks(hooks), m_player(std::make_unique<QMediaPlayer>()), m_output(std::make_unique<QAudioOutput>())
{
    m_player->setAudioOutput(m_output.get());
    // Both connections use the player as their context object, so Qt drops them when the player is
    // destroyed. The destructor resets the player first.
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         // Both LoadedMedia and BufferedMedia call onLoaded, so it can fire more
                         // than once for one source.
                         if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                             if (m_hooks.onLoaded)
                                 m_hooks.onLoaded();
                         } else if (status == QMediaPlayer::InvalidMedia) {
                             // InvalidMedia here and errorOccurred below both call onFailed, so
                             // one bad file may report twice.
                             if (m_hooks.onFailed)
                                 m_hooks.onFailed(m_player->errorString());
                         }
                     });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                     [this](QMediaPlayer::Error, const QString &description) {
                         if (m_hooks.onFailed)
                             m_hooks.onFailed(description);
                     });
}

MediaAudioEngine::~MediaAudioEngine()
{
    // The player goes first: it still refers to its output.
    m_player.reset();
}

void MediaAudioEngine::open(const QString &path)
{
    // The path becomes a file URL; loading then proceeds asynchronously and reports through the
    // status signal.
    m_player->setSource(QUrl::fromLocalFile(path));
}

void MediaAudioEngine::play()
{
    m_player->play();
}

void MediaAudioEngine::pause()
{
    m_player->pause();
}

bool MediaAudioEngine::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 MediaAudioEngine::position() const
{
    return m_player->position();
}

void MediaAudioEngine::setPosition(qint64 milliseconds)
{
    m_player->setPosition(milliseconds);
}

qint64 MediaAudioEngine::duration() const
{
    return m_player->duration();
}
