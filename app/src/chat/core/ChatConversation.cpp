/*
 * Operations on one chat session record: making a fresh one, appending messages (which sets
 * updatedAt and may set the title), turning the history into role/content pairs for the backend,
 * and reading and writing JSON. One schema lists the six stored members, and both fromJson and
 * toJson go through it, so the JSON keys of reading and writing stay the same.
 */
#include "ChatConversation.h"

#include "chat/core/ChatFileCodecs.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {
// Maps each stored member to its JSON key.
constexpr RecordCoding::Schema conversationSchema{"ChatConversation",
                                                  RecordCoding::member("id", &ChatConversation::id),
                                                  RecordCoding::member("title", &ChatConversation::title),
                                                  RecordCoding::member("messages", &ChatConversation::messages),
                                                  RecordCoding::member("createdAt", &ChatConversation::createdAt),
                                                  RecordCoding::member("updatedAt", &ChatConversation::updatedAt),
                                                  RecordCoding::member("agentId", &ChatConversation::agentId)};

// The first `count` grapheme clusters of the text (all of it when shorter).
QString leadingCharacters(const QString &text, int count)
{
    // Counts grapheme clusters, so an accent or a combined emoji is never split. Example: a count
    // of 50 over a 30-cluster text runs out of boundaries (-1) and returns the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int taken = 0; taken < count; ++taken) {
        if (finder.toNextBoundary() < 0)
            return text;
    }
    // The position after `count` boundaries is in UTF-16 units, so left() cuts at a cluster
    // boundary.
    return text.left(finder.position());
}
} // namespace

ChatConversation ChatConversation::create(std::optional<QString> agentId)
{
    ChatConversation conversation;
    conversation.id = QUuid::createUuid();
    conversation.title = newSessionTitle();
    conversation.createdAt = QDateTime::currentDateTimeUtc();
    conversation.updatedAt = conversation.createdAt;
    conversation.agentId = std::move(agentId);
    return conversation;
}

void ChatConversation::addMessage(const ChatMessage &message)
{
    messages.append(message);
    updatedAt = QDateTime::currentDateTimeUtc();
    // Checked after the append, so "at most two" includes this message. Example: an assistant
    // greeting and then the first user message gives a size of 2, and the session is titled. A
    // title the user has already changed away from the default is never replaced.
    if (title == newSessionTitle() && message.role == ChatMessage::Role::user && messages.size() <= 2)
        title = leadingCharacters(message.content, titleLength);
}

QList<QHash<QString, QString>> ChatConversation::apiMessages() const
{
    QList<QHash<QString, QString>> history;
    history.reserve(messages.size());
    for (const ChatMessage &message : messages) {
        // System messages stay in the session but are not sent to the backend.
        if (message.role == ChatMessage::Role::system)
            continue;
        history.append({{u"role"_s, ChatMessage::roleText(message.role)}, {u"content"_s, message.content}});
    }
    return history;
}

ChatConversation ChatConversation::fromJson(const QJsonValue &value)
{
    // Throws RecordReadError when the value does not match the schema.
    return conversationSchema.read(value);
}

QJsonValue ChatConversation::toJson() const
{
    return conversationSchema.write(*this);
}
