#pragma once

#include <QJsonValue>
#include <QString>

// One suggested default feed. Identity: url (two feeds with one address are one feed).
struct FeedInfo
{
    QString name{};
    QString url{};

    static FeedInfo fromJson(const QJsonValue &value);
    bool operator==(const FeedInfo &) const = default;
};
