#pragma once

#include "ExploreFields.h"
#include "bridge/JSONValue.h"
#include "bridge/records/Song.h"

#include <QMap>
#include <QString>

// Turns the Explore screen's choices into backend requests and queue jobs.
namespace ExploreRequest {

// The prompt sent by Generate: the prompt, and in Full Control the key and tempo lines.
QString promptText(const ExploreFields &fields);
// Parameters of the "explore" request started by Generate.
JSONValue exploreParams(const ExploreFields &fields);

// Parameters and label of the queue job made by Add to Queue.
QMap<QString, QString> queueParameters(const ExploreFields &fields);
QString queueLabel(const ExploreFields &fields);

// Parameters of the "explore" request of one queued job.
JSONValue jobParams(const QString &strategy, const QMap<QString, QString> &parameters);

// The refine prompt handed to the chat tab for a song.
QString continueInChatPrompt(const Song &song);

// A number with its fraction dropped, in decimal digits. Not-a-number reads 0; values beyond
// the 64-bit range read as its nearest end.
QString wholeNumberText(double value);

// The first `count` characters (grapheme clusters) of a text.
QString leadingCharacters(const QString &text, int count);

} // namespace ExploreRequest
