#pragma once

#include "chat/core/ChatMessage.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One chat session. Identity: id.
struct ChatConversation
{
    static QString newSessionTitle()
    {
        using namespace Qt::StringLiterals;
        return u"New Song Session"_s;
    }
    // Length of a title taken from the first user message, in user-perceived characters.
    static constexpr int titleLength = 50;

    QUuid id{};
    QString title{};
    QList<ChatMessage> messages{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    std::optional<QString> agentId{};

    // A new empty session with a fresh id, created now, titled "New Song Session".
    static ChatConversation create(std::optional<QString> agentId);

    // Appends the message, marks the session updated now and, while the session is still
    // untitled and holds at most two messages, titles it after a user message.
    void addMessage(const ChatMessage &message);

    // The history the backend receives: one {"role", "content"} pair per user or assistant
    // message, in order.
    QList<QHash<QString, QString>> apiMessages() const;

    // The session object of the sessions file. fromJson throws RecordReadError.
    static ChatConversation fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};
