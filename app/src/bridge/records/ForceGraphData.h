#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class JSONNode;

// One node of the drawn graph. Identity: id. Built field by field from the graph page's
// click messages as well as read from the backend.
struct ForceGraphNode
{
    QString id{};
    QString name{};
    QString type; // "Person", "Theme", "Emotion" (exact case) or any other kind
    qint64 val = 0;
    std::optional<QString> role{};
    std::optional<qint64> chunkCount{};
    std::optional<qint64> frequency{};
    std::optional<qint64> occurrences{};
    std::optional<double> avgIntensity{};

    static ForceGraphNode fromJson(const QJsonValue &value);
    static ForceGraphNode fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const ForceGraphNode &) const = default;
};

// One link of the drawn graph; its ends name node ids (not checked).
struct ForceGraphLink
{
    QString source{};
    QString target{};
    QString type{};
    std::optional<double> weight{};

    static ForceGraphLink fromJson(const QJsonValue &value);
    static ForceGraphLink fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const ForceGraphLink &) const = default;
};

// The graph to be drawn ("graph_visualization_data"), handed to the graph page as JSON.
struct ForceGraphData
{
    QList<ForceGraphNode> nodes{};
    QList<ForceGraphLink> links{};

    static ForceGraphData fromJson(const QJsonValue &value);
    static ForceGraphData fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const ForceGraphData &) const = default;
};
