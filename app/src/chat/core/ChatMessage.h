#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// One message of a chat session. Identity: id.
struct ChatMessage
{
    enum class Role { user, assistant, system };

    QUuid id{};
    Role role = Role::user;
    QString content{};
    QDateTime timestamp{};

    ChatMessage() = default;
    // A new message with a fresh id, written now.
    ChatMessage(Role role, QString content);

    // "user", "assistant" or "system".
    static QString roleText(Role role);
    static std::optional<Role> roleFromText(const QString &text);

    // The message object of the sessions file. fromJson throws RecordReadError.
    static ChatMessage fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ChatMessage &) const = default;
};
