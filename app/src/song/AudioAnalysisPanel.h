#pragma once

#include "bridge/records/AudioAnalysisResult.h"

#include <QWidget>

// The results of an audio analysis: the analysers used, detected tempo, key, duration and
// spectral centroid, the energy curve and the detected chords, each only when present.
class AudioAnalysisPanel : public QWidget
{
    Q_OBJECT

public:
    explicit AudioAnalysisPanel(const AudioAnalysisResult &analysis, QWidget *parent = nullptr);
};
