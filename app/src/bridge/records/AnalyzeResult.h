#pragma once

#include <QJsonValue>

// The counts of one knowledge-graph analysis ("analyze").
struct AnalyzeResult
{
    qint64 chunksAnalyzed = 0;
    qint64 graphNodes = 0;
    qint64 graphEdges = 0;

    static AnalyzeResult fromJson(const QJsonValue &value);
    bool operator==(const AnalyzeResult &) const = default;
};
