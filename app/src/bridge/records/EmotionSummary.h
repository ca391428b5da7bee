#pragma once

#include <QJsonValue>
#include <QString>

// An emotion of the knowledge graph ("list_emotions"). Identity: name.
struct EmotionSummary
{
    QString name{};
    qint64 occurrences = 0;
    double avgIntensity = 0;

    static EmotionSummary fromJson(const QJsonValue &value);
    bool operator==(const EmotionSummary &) const = default;
};
