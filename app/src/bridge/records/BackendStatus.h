/*
 * Declares the backend status record: counts of chunks and of graph nodes and edges, two presence
 * flags and the provider name, read from JSON and compared member by member.
 */
#pragma once

#include <QJsonValue>
#include <QString>

class JSONNode;

// The backend's state ("status").
struct BackendStatus
{
    qint64 chunkCount = 0;
    qint64 graphNodeCount = 0;
    qint64 graphEdgeCount = 0;
    bool hasData = false;
    bool hasGraph = false;
    QString provider{};

    static BackendStatus fromJson(const QJsonValue &value);
    static BackendStatus fromJson(const JSONNode &value);
    bool operator==(const BackendStatus &) const = default;
};
