#pragma once

#include "JSONNode.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class JSONDocument;

// One JSON value: string, number (64-bit float), bool, object, array or null.
// A thin, implicitly shared wrapper over QJsonValue with the wire format's strict rules:
// no separate integer case, NaN never equal, non-finite numbers cannot be written.
// A value read from a response line may instead be a node of its parsed document (see
// JSONDocument): records are read from the node directly, and the Qt value is made from it
// once, when first asked for; both read the same.
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };

    using Member = std::pair<QString, JSONValue>;

    JSONValue() = default; // null
    JSONValue(std::nullptr_t) { }
    JSONValue(const QString &text) : m_value(text) { }
    JSONValue(QLatin1String text) : m_value(QString(text)) { }
    JSONValue(double number) : m_value(number) { }
    JSONValue(int number) : m_value(double(number)) { }
    JSONValue(qint64 number) : m_value(double(number)) { }
    JSONValue(bool flag) : m_value(flag) { }
    JSONValue(const char *) = delete; // say u"…"_s

    // Takes a parsed Qt value as it is; undefined becomes null.
    static JSONValue fromQt(const QJsonValue &value);
    static JSONValue object(std::initializer_list<Member> members = {});
    static JSONValue array(std::initializer_list<JSONValue> elements = {});
    // A value of a parsed document; the value keeps the document alive. An absent node is null.
    static JSONValue fromNode(const JSONNode &node);

    Kind kind() const;
    bool isString() const { return kind() == Kind::String; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isNull() const { return kind() == Kind::Null; }

    // Payload of the matching case; std::nullopt for any other case.
    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    // A number with a whole value that fits a signed 64-bit integer; std::nullopt otherwise.
    std::optional<qint64> integerValue() const;

    // Object access: the member, or std::nullopt when this is no object or the key is absent.
    std::optional<JSONValue> member(const QString &key) const;
    // Array access.
    qsizetype size() const;
    JSONValue at(qsizetype index) const;

    // Adds or replaces a member; a value that is not an object becomes an empty object first.
    void insert(const QString &key, const JSONValue &value);
    // Appends an element; a value that is not an array becomes an empty array first.
    void append(const JSONValue &value);

    // The Qt value (made from the document node on first use).
    const QJsonValue &qt() const;
    // The node when the value lies in a parsed document, else nullptr.
    const JSONNode *node() const;

    // True when every number inside is finite, so the value can be written.
    bool isWritable() const;

    // Compact one-line JSON text. Throws JSONCodingError (invalid value) for a non-finite number.
    QByteArray toJson() const;

    // Reads one JSON document (any value at top level). Throws JSONCodingError on bad text,
    // "Unsupported JSON value" for a number beyond the 64-bit float range; a number too small
    // to tell from zero reads as zero.
    static JSONValue fromJson(QByteArrayView text);

    friend bool operator==(const JSONValue &a, const JSONValue &b);
    friend bool operator!=(const JSONValue &a, const JSONValue &b) { return !(a == b); }

private:
    struct InDocument;
    explicit JSONValue(QJsonValue value) : m_value(std::move(value)) { }
    // Makes the value a plain Qt value before a change.
    void detachFromDocument();

    QJsonValue m_value{QJsonValue::Null};
    std::shared_ptr<InDocument> m_document; // set for a value read in place
};

// Parses a whole document to a Qt value, mapping Qt's errors onto the reader's errors.
// The text is read in place, not copied. Nesting deeper than 1024 levels fails to read.
// A whole number within the signed 64-bit range reads as that exact integer however it is
// written (9223372036854775807.0, 9.007199254740993e15); one beyond it never reads as one.
namespace JSONText {
QJsonValue parse(QByteArrayView text);
// Compact text of a Qt value; throws JSONCodingError for a non-finite number.
QByteArray write(const QJsonValue &value);
bool isWritable(const QJsonValue &value);
// The text with its long whole numbers written plainly, as parse() reads them; std::nullopt
// when it holds none to rewrite.
std::optional<QByteArray> withExactLongIntegers(QByteArrayView text);
} // namespace JSONText
