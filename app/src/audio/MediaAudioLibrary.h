#pragma once

#include "song/AudioEngine.h"

#include <QObject>

// The audio library's one object: it makes the engines on Qt Multimedia.
class MediaAudioLibrary : public QObject, public AudioEngine::Factory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.zarvella.Lyrantis.AudioEngine.Factory/1.0")
    Q_INTERFACES(AudioEngine::Factory)

public:
    AudioEngine *create(const AudioEngine::Hooks &hooks) override;
};
