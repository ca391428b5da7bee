#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

class JSONNode;

// Totals of the knowledge graph ("graph_stats"). The maps keep no meaningful order.
struct GraphStats
{
    qint64 totalNodes = 0;
    qint64 totalEdges = 0;
    QMap<QString, qint64> nodeTypes{}; // node kind → count
    QMap<QString, qint64> edgeTypes{}; // edge kind → count

    static GraphStats fromJson(const QJsonValue &value);
    static GraphStats fromJson(const JSONNode &value);
    bool operator==(const GraphStats &) const = default;
};
