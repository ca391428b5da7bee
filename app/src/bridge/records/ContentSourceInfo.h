#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

class JSONNode;

// One article source ("list_sources", "add_source", "update_source"). Identity: id.
struct ContentSourceInfo
{
    QString id{};
    QString sourceType{}; // "rss", "url" or "text"
    QString name{};
    std::optional<QString> url{};
    QString category{};
    qint64 refreshInterval = 0; // minutes
    bool enabled = false;
    std::optional<QString> lastFetched{};
    qint64 articleCount = 0;
    QString createdAt{};

    static ContentSourceInfo fromJson(const QJsonValue &value);
    static ContentSourceInfo fromJson(const JSONNode &value);
    bool operator==(const ContentSourceInfo &) const = default;
};
