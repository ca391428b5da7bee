#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <utility>

class JSONDocument;

// One value inside a JSONDocument, read in place. Valid while its document lives; cheap to
// copy and safe to read from several threads at once. A default node is absent (no value).
// Values read as JSONText::parse reads them: duplicate members keep the last, whole numbers
// of 64 bits read exactly, a negative zero reads as zero.
class JSONNode
{
public:
    enum class Type { Absent, Null, Bool, Number, String, Array, Object };

    JSONNode() = default;

    Type type() const;
    bool isAbsent() const { return !m_document; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Payloads; each answers its default for any other type.
    QString toString() const;
    QByteArrayView utf8() const; // the text's bytes, valid while the document lives
    double toDouble() const;
    bool toBool() const;
    // A number with a whole value that fits a signed 64-bit integer; std::nullopt otherwise.
    std::optional<qint64> toInteger() const;

    // Arrays: the number of elements, and the elements in order.
    qsizetype size() const;
    void elements(QVarLengthArray<JSONNode, 16> &out) const;

    // Objects: the value of the member `key` (the last one when the key repeats), or absent.
    JSONNode member(QLatin1String key) const;
    JSONNode member(QStringView key) const;
    // The values of `count` keys in one pass over the members: found[i] is the value of
    // keys[i], absent when the object lacks it.
    void members(const QLatin1String *keys, qsizetype count, JSONNode *found) const;
    // Every member in document order, repeated keys included.
    QList<std::pair<QString, JSONNode>> entries() const;

    // The same value as JSONText::parse gives for it.
    QJsonValue toQt() const;

    const JSONDocument *document() const { return m_document; }

private:
    friend class JSONDocument;
    JSONNode(const JSONDocument *document, const void *element);

    const JSONDocument *m_document = nullptr;
    alignas(8) unsigned char m_element[16]{}; // a simdjson::dom::element
};
