#pragma once

#include "bridge/JSONValue.h"
#include "bridge/records/AudioAnalysisResult.h"

#include <QMap>
#include <QString>

// The audio analysis as the song operations send it back to the backend.
class AnalysisEncoding
{
public:
    AnalysisEncoding() = delete;

    // "bpm", "key", "duration", "spectral_centroid", "backends_used" and "energy_curve"
    // (objects of "time" and "energy"), each only when the analysis holds it; an empty list
    // is an empty array. Chords, tags, instruments and the MIDI path are left out.
    static QMap<QString, JSONValue> encodeAnalysis(const AudioAnalysisResult &analysis);
};
