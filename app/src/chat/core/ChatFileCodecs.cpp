/*
 * Converts the chat file's identifiers, times and message roles between JSON strings and Qt
 * values. Any text that does not fit the expected form throws RecordReadError with kind
 * DataCorrupted.
 */
#include "ChatFileCodecs.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace RecordCoding {

QUuid Codec<QUuid>::read(const QJsonValue &value)
{
    // The pattern requires exactly the hyphenated 36-character form, so braces, the compact
    // 32-digit form and surrounding spaces are rejected before QUuid::fromString sees the text.
    static const QRegularExpression form(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    const QString text = Codec<QString>::read(value);
    if (!form.match(text).hasMatch())
        throw RecordReadError(JSONCodingError::Kind::DataCorrupted, u"\""_s + text + u"\" is not a UUID"_s);
    return QUuid::fromString(text);
}

QJsonValue Codec<QUuid>::write(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QDateTime Codec<QDateTime>::read(const QJsonValue &value)
{
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):?(\\d{2}))$"_s);
    const QString text = Codec<QString>::read(value);
    const QRegularExpressionMatch match = form.match(text);
    // Groups that took no part in the match read as 0, so a "Z" suffix leaves groups 9 and 10 at
    // 0, a zero offset.
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    QDateTime time;
    if (match.hasMatch()) {
        const QDate date(number(1), number(2), number(3));
        const QTime clock(number(4), number(5), number(6));
        const int offsetHours = number(9);
        const int offsetMinutes = number(10);
        // QDate and QTime reject values such as month 13 or hour 25, which leaves time invalid so
        // the error below is thrown.
        if (date.isValid() && clock.isValid() && offsetHours < 24 && offsetMinutes < 60) {
            int offset = offsetHours * 3600 + offsetMinutes * 60;
            if (match.capturedView(8) == u"-"_s)
                offset = -offset;
            // The fields are local to the offset, so it is subtracted: 12:00:00-05:30 gives offset
            // -19800, and addSecs(19800) yields 17:30:00 UTC.
            time = QDateTime(date, clock, Qt::UTC).addSecs(-offset);
        }
    }
    if (!time.isValid())
        throw RecordReadError(JSONCodingError::Kind::DataCorrupted,
                              u"\""_s + text + u"\" is not an ISO 8601 date-time"_s);
    return time;
}

QJsonValue Codec<QDateTime>::write(const QDateTime &time)
{
    // The format has no fraction field, so milliseconds are lost and such a time does not read
    // back equal.
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

ChatMessage::Role Codec<ChatMessage::Role>::read(const QJsonValue &value)
{
    const QString text = Codec<QString>::read(value);
    const std::optional<ChatMessage::Role> role = ChatMessage::roleFromText(text);
    if (!role)
        throw RecordReadError(JSONCodingError::Kind::DataCorrupted, u"\""_s + text + u"\" is not a message role"_s);
    return *role;
}

QJsonValue Codec<ChatMessage::Role>::write(ChatMessage::Role role)
{
    return ChatMessage::roleText(role);
}

} // namespace RecordCoding
