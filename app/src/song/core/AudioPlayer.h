#pragma once

#include <QObject>

// One loaded audio file that can be played: the small interface the inline player drives,
// so that tests run without an audio device. Times are in seconds.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts opening the file; ends with loaded() or failed() (at most one of them).
    virtual void open(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops playback and keeps the position.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;

Q_SIGNALS:
    void loaded();
    // The full description of why the file could not be opened.
    void failed(const QString &description);
};
