#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

class JSONNode;

// One song-generation strategy ("list_strategies"). Identity: name.
struct StrategyInfo
{
    QString name{};
    QString label{};
    QString description{};
    bool requiresGraph = false;
    bool available = false;
    // "article" (exactly) for a strategy that works from articles; otherwise conversations.
    std::optional<QString> contentType{};

    static StrategyInfo fromJson(const QJsonValue &value);
    static StrategyInfo fromJson(const JSONNode &value);
    bool operator==(const StrategyInfo &) const = default;
};
