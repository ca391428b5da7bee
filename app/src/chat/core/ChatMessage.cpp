/*
 * Gives each new chat message a fresh id and the current UTC time, and names its roles as text. It
 * maps a message to and from the file's message object through one schema of four members, whose
 * value types use the chat codecs.
 */
#include "ChatMessage.h"

#include "chat/core/ChatFileCodecs.h"

using namespace Qt::StringLiterals;

namespace {
constexpr RecordCoding::Schema messageSchema{
    "ChatMessage", RecordCoding::member("id", &ChatMessage::id), RecordCoding::member("role", &ChatMessage::role),
    RecordCoding::member("content", &ChatMessage::content), RecordCoding::member("timestamp", &ChatMessage::timestamp)};
} // namespace

ChatMessage::ChatMessage(Role role, QString content)
    : id(QUuid::createUuid()), role(role), content(std::move(content)), timestamp(QDateTime::currentDateTimeUtc())
{ }

QString ChatMessage::roleText(Role role)
{
    switch (role) {
    case Role::user:
        return u"user"_s;
    case Role::assistant:
        return u"assistant"_s;
    case Role::system:
        return u"system"_s;
    }
    // Reached only for a value outside the enumerators; the empty string it returns matches no
    // role in roleFromText.
    return {};
}

std::optional<ChatMessage::Role> ChatMessage::roleFromText(const QString &text)
{
    // The comparison is exact, so "User" gives nullopt, which the role codec reports as corrupt
    // data.
    for (const Role role : {Role::user, Role::assistant, Role::system})
        if (roleText(role) == text)
            return role;
    return std::nullopt;
}

ChatMessage ChatMessage::fromJson(const QJsonValue &value)
{
    return messageSchema.read(value);
}

QJsonValue ChatMessage::toJson() const
{
    return messageSchema.write(*this);
}
