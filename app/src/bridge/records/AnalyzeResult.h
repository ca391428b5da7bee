/*
 * Holds the three counts one analysis answers with; each defaults to zero, and equality compares
 * all of them.
 */
#pragma once

#include <QJsonValue>

class JSONNode;

// The counts of one knowledge-graph analysis ("analyze").
struct AnalyzeResult
{
    qint64 chunksAnalyzed = 0;
    qint64 graphNodes = 0;
    qint64 graphEdges = 0;

    static AnalyzeResult fromJson(const QJsonValue &value);
    static AnalyzeResult fromJson(const JSONNode &value);
    bool operator==(const AnalyzeResult &) const = default;
};
