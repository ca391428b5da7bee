/*
 * Reads a ConversationPreview from a Qt JSON value or a JSONNode through one shared schema, so
 * both input kinds match the same keys. This record is never written back.
 */
#include "ConversationPreview.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema conversationPreviewSchema{
    "ConversationPreview",
    member("id", &ConversationPreview::id),
    member("preview", &ConversationPreview::preview),
    member("date_start", &ConversationPreview::dateStart),
    member("date_end", &ConversationPreview::dateEnd),
    member("participants", &ConversationPreview::participants),
    member("message_count", &ConversationPreview::messageCount),
};

} // namespace

ConversationPreview ConversationPreview::fromJson(const QJsonValue &value)
{
    return conversationPreviewSchema.read(value);
}
ConversationPreview ConversationPreview::fromJson(const JSONNode &value)
{
    return conversationPreviewSchema.read(value);
}
