#pragma once

#include <QJsonValue>
#include <QString>

class JSONNode;

// One suggested default feed. Identity: url (two feeds with one address are one feed).
struct FeedInfo
{
    QString name{};
    QString url{};

    static FeedInfo fromJson(const QJsonValue &value);
    static FeedInfo fromJson(const JSONNode &value);
    bool operator==(const FeedInfo &) const = default;
};
