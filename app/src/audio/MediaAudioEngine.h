/*
 * Puts the Qt Multimedia engine behind the AudioEngine interface. It keeps the hooks by value and
 * owns the player and its output through unique pointers, so the Qt types stay forward-declared
 * here.
 */
#pragma once

#include "song/AudioEngine.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// The audio engine on Qt Multimedia: a QMediaPlayer with its own QAudioOutput.
class MediaAudioEngine : public AudioEngine
{
public:
    explicit MediaAudioEngine(const Hooks &hooks);
    ~MediaAudioEngine() override;

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    qint64 position() const override;
    void setPosition(qint64 milliseconds) override;
    qint64 duration() const override;

private:
    Hooks m_hooks;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
};
