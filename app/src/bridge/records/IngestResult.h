#pragma once

#include <QJsonValue>

class JSONNode;

// The counts of one message import ("ingest", "auto_ingest").
struct IngestResult
{
    qint64 messagesFound = 0;
    qint64 chunksCreated = 0;
    qint64 totalChunks = 0;

    static IngestResult fromJson(const QJsonValue &value);
    static IngestResult fromJson(const JSONNode &value);
    bool operator==(const IngestResult &) const = default;
};
