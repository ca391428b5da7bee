#pragma once

#include <QJsonValue>
#include <QStringList>

class JSONNode;

// Totals of the article store ("get_source_status").
struct SourceStatusInfo
{
    qint64 totalSources = 0;
    qint64 totalArticles = 0;
    qint64 totalChunks = 0;
    QStringList categories{}; // in the backend's order

    static SourceStatusInfo fromJson(const QJsonValue &value);
    static SourceStatusInfo fromJson(const JSONNode &value);
    bool operator==(const SourceStatusInfo &) const = default;
};
