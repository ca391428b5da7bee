#pragma once

#include "song/core/AudioPlayer.h"

#include <memory>

class AudioEngine;

// The audio player on Qt Multimedia. Qt Multimedia lives in the audio library
// (lyrantis_audio), loaded when the first file is opened.
class MediaAudioPlayer : public AudioPlayer
{
    Q_OBJECT

public:
    explicit MediaAudioPlayer(QObject *parent = nullptr);
    ~MediaAudioPlayer() override;

    // The audio library's name for LibraryLoader.
    static QString libraryName();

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

    std::unique_ptr<AudioEngine> m_engine;
    bool m_settled = false;
};
