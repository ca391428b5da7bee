/*
 * Turns the sessions list into the file's bytes and back. Reading parses with QJsonDocument and
 * hands the top-level array to RecordCoding::decodeList, which builds the ChatConversation values.
 * Writing encodes through RecordCoding and prints the result with its own printer instead of
 * QJsonDocument::toJson. That printer uses two spaces per level, " : " between key and value, and
 * an escaped solidus.
 */
#include "ChatFileFormat.h"

#include "bridge/JSONCodingError.h"
#include "bridge/records/RecordCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace {

// Writes text as a quoted JSON string. plainFrom marks the start of the pending plain run, and
// flush writes that run as UTF-8 only when an escape is needed or the text ends. Escapes occur
// only for ASCII characters, so a surrogate pair is never split across two runs.
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    qsizetype plainFrom = 0;
    const auto flush = [&](qsizetype upTo) { out += QStringView(text).mid(plainFrom, upTo - plainFrom).toUtf8(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const char *escaped = nullptr;
        switch (c) {
        case u'"':
            escaped = "\\\"";
            break;
        case u'\\':
            escaped = "\\\\";
            break;
        case u'/':
            escaped = "\\/";
            break;
        case u'\b':
            escaped = "\\b";
            break;
        case u'\f':
            escaped = "\\f";
            break;
        case u'\n':
            escaped = "\\n";
            break;
        case u'\r':
            escaped = "\\r";
            break;
        case u'\t':
            escaped = "\\t";
            break;
        default:
            // Characters from space upward skip straight to the next iteration and stay in the
            // pending run; only control characters fall through to be escaped.
            if (c >= 0x20)
                continue;
        }
        flush(i);
        plainFrom = i + 1;
        if (escaped)
            out += escaped;
        else
            out += "\\u00" + QByteArray::number(int(c), 16).rightJustified(2, '0');
    }
    flush(text.size());
    out += '"';
}

void appendValue(QByteArray &out, const QJsonValue &value, int depth)
{
    // Children are indented one level deeper than the value itself, and the closing bracket lines
    // up with the line on which the value started.
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    switch (value.type()) {
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent;
            appendValue(out, array.at(i), depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closing + ']';
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        qsizetype left = object.size();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            out += indent;
            appendString(out, it.key());
            out += " : ";
            appendValue(out, it.value(), depth + 1);
            // QJsonObject iteration has no index, so a countdown of the members left decides
            // whether a comma follows.
            out += --left > 0 ? ",\n" : "\n";
        }
        out += closing + '}';
        return;
    }
    default: {
        // Numbers, flags and null as compact JSON (taken from a one-element array).
        const QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Strips the first and last byte, the brackets of the wrapping array: 3 prints as "[3]"
        // and is appended as "3".
        out += compact.mid(1, compact.size() - 2);
        return;
    }
    }
}

} // namespace

namespace ChatFileFormat {

QList<ChatConversation> read(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Any parse error fails the whole read; the offset in the message locates the failing byte.
    if (parseError.error != QJsonParseError::NoError)
        throw JSONCodingError(JSONCodingError::Kind::DataCorrupted,
                              u"The data is not valid JSON: "_s + parseError.errorString() + u" at offset "_s
                                  + QString::number(parseError.offset));
    if (!document.isArray())
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch, u"Expected an array of sessions"_s);
    return RecordCoding::decodeList<ChatConversation>(QJsonValue(document.array()));
}

QByteArray write(const QList<ChatConversation> &conversations)
{
    // The file ends with a newline after the closing bracket.
    return prettyPrint(RecordCoding::encode(conversations)) + '\n';
}

QByteArray prettyPrint(const QJsonValue &value)
{
    QByteArray out;
    appendValue(out, value, 0);
    return out;
}

} // namespace ChatFileFormat
