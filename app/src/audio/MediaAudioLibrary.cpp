/*
 * Plugin factory: each call returns a new engine allocated with new.
 */
#include "MediaAudioLibrary.h"

#include "MediaAudioEngine.h"

AudioEngine *MediaAudioLibrary::create(const AudioEngine::Hooks &hooks)
{
    return new MediaAudioEngine(hooks);
}
