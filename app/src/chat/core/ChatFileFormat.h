#pragma once

#include "chat/core/ChatConversation.h"

#include <QByteArray>
#include <QList>

// The chat sessions file: a JSON array of sessions, pretty printed with two spaces a level.
namespace ChatFileFormat {

// Reads the whole file; all or nothing. Throws JSONCodingError (a RecordReadError names the
// failing member) when any part of it breaks the format.
QList<ChatConversation> read(const QByteArray &bytes);

// The file's text for the sessions in the given order.
QByteArray write(const QList<ChatConversation> &conversations);

// Pretty prints a JSON value: one member or element per line, two spaces a level, the
// solidus escaped, other text as UTF-8.
QByteArray prettyPrint(const QJsonValue &value);

} // namespace ChatFileFormat
