#pragma once

#include <QObject>
#include <QString>
#include <functional>

// A media player on Qt Multimedia, made by the audio library (lyrantis_audio), which alone
// links Qt Multimedia, so the media stack is loaded when a song's audio is first opened and
// not at start (see MediaAudioPlayer). Times are in milliseconds.
class AudioEngine
{
public:
    struct Hooks
    {
        // The file is open and can be played; may come more than once.
        std::function<void()> onLoaded;
        // The file cannot be opened or played, with the player's description.
        std::function<void(const QString &description)> onFailed;
    };

    // What the library offers.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        virtual AudioEngine *create(const Hooks &hooks) = 0;
    };

    virtual ~AudioEngine() = default;

    virtual void open(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 duration() const = 0;
};

Q_DECLARE_INTERFACE(AudioEngine::Factory, "com.zarvella.Lyrantis.AudioEngine.Factory/1.0")
