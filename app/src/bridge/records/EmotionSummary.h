#pragma once

#include <QJsonValue>
#include <QString>

class JSONNode;

// An emotion of the knowledge graph ("list_emotions"). Identity: name.
struct EmotionSummary
{
    QString name{};
    qint64 occurrences = 0;
    double avgIntensity = 0;

    static EmotionSummary fromJson(const QJsonValue &value);
    static EmotionSummary fromJson(const JSONNode &value);
    bool operator==(const EmotionSummary &) const = default;
};
