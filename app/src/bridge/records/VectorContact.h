#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

class JSONNode;

// One contact of the message index ("list_contacts"). Identity: name.
struct VectorContact
{
    QString name{}; // the archive's handle
    qint64 chunkCount = 0;
    std::optional<QString> firstDate{};
    std::optional<QString> lastDate{};

    static VectorContact fromJson(const QJsonValue &value);
    static VectorContact fromJson(const JSONNode &value);
    bool operator==(const VectorContact &) const = default;
};
