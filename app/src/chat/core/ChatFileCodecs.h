#pragma once

// Value codecs of the chat sessions file: upper-case UUIDs, whole-second UTC date-times,
// message roles by their text.

#include "bridge/records/RecordCoding.h"
#include "chat/core/ChatMessage.h"

#include <QDateTime>
#include <QUuid>

namespace RecordCoding {

template <>
struct Codec<QUuid>
{
    // Accepts the 36-character form with upper- or lower-case digits, nothing else.
    static QUuid read(const QJsonValue &value);
    static QJsonValue write(const QUuid &id);
};

template <>
struct Codec<QDateTime>
{
    // Accepts "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a numeric offset ("+01:00", "-0530").
    static QDateTime read(const QJsonValue &value);
    // Written in UTC with whole seconds (a fraction is dropped) and the suffix Z.
    static QJsonValue write(const QDateTime &time);
};

template <>
struct Codec<ChatMessage::Role>
{
    static ChatMessage::Role read(const QJsonValue &value);
    static QJsonValue write(ChatMessage::Role role);
};

} // namespace RecordCoding
