/*
 * Declares the conversation preview record: its id, preview text, optional start and end dates,
 * participant handles and message count, read from JSON and compared member by member.
 */
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class JSONNode;

// One conversation chunk as a preview ("preview_conversations"). Identity: id.
struct ConversationPreview
{
    QString id{};
    QString preview{};
    std::optional<QString> dateStart{};
    std::optional<QString> dateEnd{};
    QStringList participants{}; // handles
    qint64 messageCount = 0;

    static ConversationPreview fromJson(const QJsonValue &value);
    static ConversationPreview fromJson(const JSONNode &value);
    bool operator==(const ConversationPreview &) const = default;
};
