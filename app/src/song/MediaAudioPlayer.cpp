/*
 * Plays audio through an engine that is created on the first open() from a library loaded at that
 * moment. The engine reports the outcome of each open through hooks that funnel into settle(),
 * which emits loaded() or failed() at most once per open(). The transport and time calls forward
 * to the engine when there is one, and otherwise do nothing or report zero. Times are converted
 * between the engine's milliseconds and the player's seconds.
 */
#include "MediaAudioPlayer.h"

#include "song/AudioEngine.h"
#include "ui/LibraryLoader.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

MediaAudioPlayer::MediaAudioPlayer(QObject *parent) : AudioPlayer(parent) {}

MediaAudioPlayer::~MediaAudioPlayer()
{
    // Nothing is reported while the engine goes.
    m_settled = true;
    // m_settled is set first, so any hook the engine fires while it is being destroyed is dropped
    // by settle() and emits nothing.
    m_engine.reset();
}

QString MediaAudioPlayer::libraryName()
{
    return u"lyrantis_audio"_s;
}

void MediaAudioPlayer::open(const QString &path)
{
    // Cleared on every open, so this open's outcome is reported even though an earlier open
    // already settled.
    m_settled = false;
    if (!m_engine) {
        QString error;
        AudioEngine::Factory *factory = LibraryLoader::load<AudioEngine::Factory>(libraryName(), &error);
        // On a failed load no engine is kept, so the next open() tries to load the library again.
        if (!factory) {
            // Reported as the player reports its own failures: after open() returned.
            QTimer::singleShot(0, this, [this, error] { settle(false, error); });
            return;
        }
        AudioEngine::Hooks hooks;
        hooks.onLoaded = [this] { settle(true, {}); };
        hooks.onFailed = [this](const QString &description) { settle(false, description); };
        m_engine.reset(factory->create(hooks));
    }
    m_engine->open(path);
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
    if (m_engine)
        m_engine->play();
}

void MediaAudioPlayer::pause()
{
    if (m_engine)
        m_engine->pause();
}

void MediaAudioPlayer::stop()
{
    // The engine's stop would rewind; pausing keeps the position.
    pause();
}

bool MediaAudioPlayer::isPlaying() const
{
    return m_engine && m_engine->isPlaying();
}

double MediaAudioPlayer::currentTime() const
{
    return m_engine ? double(m_engine->position()) / 1000.0 : 0.0;
}

void MediaAudioPlayer::setCurrentTime(double seconds)
{
    if (!m_engine || !std::isfinite(seconds))
        return;
    // The clamp keeps the millisecond value inside qint64 (at most 1e15). For example, 2.5 s gives
    // 2500 ms and -3 s gives 0.
    m_engine->setPosition(qint64(std::llround(std::clamp(seconds, 0.0, 1.0e12) * 1000.0)));
}

double MediaAudioPlayer::duration() const
{
    return m_engine ? double(m_engine->duration()) / 1000.0 : 0.0;
}
