#pragma once

#include <QString>

// Receives the backend's progress notifications for the song-generation queue. The view model
// forwards every notification to the sink it is given; a sink that is a QObject is held weakly.
class GenerationProgressSink
{
public:
    virtual ~GenerationProgressSink() = default;

    // `progress` is the backend's percent (0–100) or fraction (0–1); the message may be empty.
    virtual void updateActiveJobProgress(double progress, const QString &stage, const QString &message) = 0;
};
