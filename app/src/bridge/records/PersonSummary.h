#pragma once

#include <QJsonValue>
#include <QString>

class JSONNode;

// A person of the knowledge graph ("list_people"). Identity: name.
struct PersonSummary
{
    QString name{};
    QString role{};
    qint64 chunkCount = 0;

    static PersonSummary fromJson(const QJsonValue &value);
    static PersonSummary fromJson(const JSONNode &value);
    bool operator==(const PersonSummary &) const = default;
};
