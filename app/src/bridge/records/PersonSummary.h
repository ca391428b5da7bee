#pragma once

#include <QJsonValue>
#include <QString>

// A person of the knowledge graph ("list_people"). Identity: name.
struct PersonSummary
{
    QString name{};
    QString role{};
    qint64 chunkCount = 0;

    static PersonSummary fromJson(const QJsonValue &value);
    bool operator==(const PersonSummary &) const = default;
};
