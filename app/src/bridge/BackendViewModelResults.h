#pragma once

// The view model's results that hold records, for the screens that call those operations.

#include "BackendViewModel.h"
#include "records/AudioAnalysisResult.h"
#include "records/Song.h"

#include <QString>
#include <optional>

// What an audio analysis returns: the analysis and the song made from the audio, if any.
struct BackendViewModel::AudioAnalysisResponse
{
    AudioAnalysisResult analysis;
    std::optional<Song> song;
};

struct BackendViewModel::MIDIExport
{
    Song song;
    QString midiPath; // empty when the backend gave none
};
