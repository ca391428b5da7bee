/*
 * Reads a simdjson DOM in place for JSONNode: each node keeps the bytes of a dom::element in a
 * fixed buffer and copies them back into an element (elementOf) before every query. A node without
 * a document is absent, so each accessor checks m_document first and returns its default. Short
 * strings come from a per-thread cache, and numbers are narrowed to what Qt's reader keeps. Object
 * lookups scan the members linearly, and toQt rebuilds a QJsonValue recursively from these
 * accessors.
 */
#include "JSONNode.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

#include <cstring>
#include <simdjson.h>
#include <type_traits>

namespace dom = simdjson::dom;

// The node's storage is 16 bytes aligned to 8 and filled by memcpy, so the element must fit it and
// be trivially copyable; otherwise this fails to compile.
static_assert(sizeof(dom::element) <= 16 && alignof(dom::element) <= 8 && std::is_trivially_copyable_v<dom::element>);

namespace {

// Short texts recur across the records of a list (genres, moods, tags, providers): a small
// table per thread hands out one shared QString for each rather than a new one every time.
class TextCache
{
public:
    QString text(QByteArrayView bytes)
    {
        // Texts longer than a slot holds are converted every time and never cached.
        if (bytes.size() > longest)
            return QString::fromUtf8(bytes.data(), bytes.size());
        // One slot per hash value, so two texts that land on the same slot evict each other; a hit
        // needs equal size and equal bytes, not just the hash.
        Slot &slot = m_slots[qHash(bytes) % slotCount];
        if (slot.filled && slot.size == bytes.size()
            && std::memcmp(slot.bytes, bytes.data(), size_t(bytes.size())) == 0)
            return slot.text;
        // On a miss the slot is overwritten, and the returned QString shares its data with the
        // slot's copy.
        slot.text = QString::fromUtf8(bytes.data(), bytes.size());
        slot.size = bytes.size();
        std::memcpy(slot.bytes, bytes.data(), size_t(bytes.size()));
        slot.filled = true;
        return slot.text;
    }

private:
    static constexpr qsizetype longest = 30;
    static constexpr size_t slotCount = 512;
    struct Slot
    {
        bool filled = false;
        qsizetype size = 0;
        // Inline storage of `longest` bytes; the size test in text() keeps the memcpy within it.
        char bytes[longest];
        QString text;
    };
    Slot m_slots[slotCount];
};

// Copies the bytes into a real element object rather than reinterpreting the byte buffer as one.
dom::element elementOf(const unsigned char *storage)
{
    dom::element element;
    std::memcpy(static_cast<void *>(&element), storage, sizeof element);
    return element;
}

bool sameKey(std::string_view key, QLatin1String wanted)
{
    return key.size() == size_t(wanted.size()) && std::memcmp(key.data(), wanted.data(), key.size()) == 0;
}

bool sameKey(std::string_view key, QByteArrayView wanted)
{
    return key.size() == size_t(wanted.size()) && std::memcmp(key.data(), wanted.data(), key.size()) == 0;
}

// Whole and within the signed 64-bit range, as Qt converts a double to an integer.
std::optional<qint64> wholeNumber(double number)
{
    // The negated test also rejects NaN; 2^63 is out because qint64 ends one below it. For
    // example, 1e19 gives nullopt, while 3.0 passes on to the round trip.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        return std::nullopt;
    const auto whole = qint64(number);
    // Truncation followed by conversion back detects a fraction: 3.5 becomes 3, and 3.0 != 3.5, so
    // nullopt.
    if (double(whole) != number)
        return std::nullopt;
    return whole;
}

} // namespace

JSONNode::JSONNode(const JSONDocument *document, const void *element) : m_document(document)
{
    std::memcpy(m_element, element, sizeof(dom::element));
}

JSONNode::Type JSONNode::type() const
{
    if (!m_document)
        return Type::Absent;
    // simdjson keeps a number as a signed, unsigned or double element, so all three read as
    // Number.
    switch (elementOf(m_element).type()) {
    case dom::element_type::ARRAY:
        return Type::Array;
    case dom::element_type::OBJECT:
        return Type::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return Type::Number;
    case dom::element_type::STRING:
        return Type::String;
    case dom::element_type::BOOL:
        return Type::Bool;
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Type::Null;
}

QString JSONNode::toString() const
{
    // Per thread, so that nodes read from several threads never share a slot and need no lock.
    thread_local TextCache cache;
    return cache.text(utf8());
}

QByteArrayView JSONNode::utf8() const
{
    std::string_view text;
    // An absent node or a non-string gives an empty view; a string's view points into the
    // document's storage.
    if (!m_document || elementOf(m_element).get_string().get(text) != simdjson::SUCCESS)
        return {};
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

double JSONNode::toDouble() const
{
    if (!m_document)
        return 0;
    const dom::element element = elementOf(m_element);
    switch (element.type()) {
    case dom::element_type::INT64:
        return double(int64_t(element.get_int64()));
    case dom::element_type::UINT64:
        // An unsigned beyond the signed range is rounded to the nearest double.
        return double(uint64_t(element.get_uint64()));
    case dom::element_type::DOUBLE: {
        const double number = element.get_double();
        return number == 0 ? 0.0 : number; // Qt keeps a zero as the integer 0, without its sign
    }
    default:
        return 0;
    }
}

bool JSONNode::toBool() const
{
    bool flag = false;
    if (m_document && elementOf(m_element).get_bool().get(flag) == simdjson::SUCCESS)
        return flag;
    return false;
}

std::optional<qint64> JSONNode::toInteger() const
{
    if (!m_document)
        return std::nullopt;
    const dom::element element = elementOf(m_element);
    switch (element.type()) {
    case dom::element_type::INT64:
        return qint64(int64_t(element.get_int64()));
    case dom::element_type::DOUBLE:
        // A whole-valued double such as 1e3 gives 1000, and 1.5 gives nullopt.
        return wholeNumber(element.get_double());
    default:
        return std::nullopt; // an unsigned beyond the signed range, or no number
    }
}

qsizetype JSONNode::size() const
{
    dom::array array;
    if (!m_document || elementOf(m_element).get_array().get(array) != simdjson::SUCCESS)
        return 0;
    const size_t count = array.size();
    // Below the limit the stored count is exact; at the limit the elements are counted one by one,
    // so a huge array costs a full walk.
    if (count < 0xFFFFFF)
        return qsizetype(count);
    qsizetype counted = 0; // the tape's count saturates
    for ([[maybe_unused]] dom::element element : array)
        ++counted;
    return counted;
}

void JSONNode::elements(QVarLengthArray<JSONNode, 16> &out) const
{
    out.clear();
    dom::array array;
    if (!m_document || elementOf(m_element).get_array().get(array) != simdjson::SUCCESS)
        return;
    // size() may walk a very large array a second time here; it only sizes the reservation.
    out.reserve(size());
    for (dom::element element : array)
        out.append(JSONNode(m_document, &element));
}

JSONNode JSONNode::member(QLatin1String key) const
{
    dom::object object;
    if (!m_document || elementOf(m_element).get_object().get(object) != simdjson::SUCCESS)
        return {};
    // The scan does not stop at a match: a later member with the same key overwrites `found`, so
    // the last one wins.
    JSONNode found;
    for (const dom::key_value_pair field : object)
        if (sameKey(field.key, key))
            found = JSONNode(m_document, &field.value);
    return found;
}

JSONNode JSONNode::member(QStringView key) const
{
    // Converted to UTF-8 once before the scan, since keys are compared byte for byte with the
    // document's UTF-8.
    const QByteArray wanted = key.toUtf8();
    dom::object object;
    if (!m_document || elementOf(m_element).get_object().get(object) != simdjson::SUCCESS)
        return {};
    JSONNode found;
    for (const dom::key_value_pair field : object)
        if (sameKey(field.key, QByteArrayView(wanted)))
            found = JSONNode(m_document, &field.value);
    return found;
}

void JSONNode::members(const QLatin1String *keys, qsizetype count, JSONNode *found) const
{
    // Every slot is reset first, so keys that are not found, and every early return, leave absent
    // nodes.
    for (qsizetype i = 0; i < count; ++i)
        found[i] = JSONNode();
    dom::object object;
    if (!m_document || count == 0 || elementOf(m_element).get_object().get(object) != simdjson::SUCCESS)
        return;
    qsizetype next = 0; // members mostly come in the order of the keys: try the one after the last match first
    for (const dom::key_value_pair field : object) {
        for (qsizetype tried = 0; tried < count; ++tried) {
            // Wraps the index around: with count 3 and next 2, tries 0, 1 and 2 test keys 2, 0 and
            // 1. A member that matches no key costs `count` comparisons.
            const qsizetype i = next + tried < count ? next + tried : next + tried - count;
            if (sameKey(field.key, keys[i])) {
                found[i] = JSONNode(m_document, &field.value);
                // A repeated key matches again and overwrites its slot, so its last value is kept
                // here as well.
                next = i + 1 < count ? i + 1 : 0;
                break;
            }
        }
    }
}

QList<std::pair<QString, JSONNode>> JSONNode::entries() const
{
    QList<std::pair<QString, JSONNode>> list;
    dom::object object;
    if (!m_document || elementOf(m_element).get_object().get(object) != simdjson::SUCCESS)
        return list;
    // Only a reservation; the list grows as members are appended.
    list.reserve(qsizetype(object.size()));
    for (const dom::key_value_pair field : object)
        list.emplaceBack(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())),
                         JSONNode(m_document, &field.value));
    return list;
}

QJsonValue JSONNode::toQt() const
{
    switch (type()) {
    case Type::Absent:
        return QJsonValue(QJsonValue::Undefined);
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return toBool();
    case Type::Number:
        // Qt keeps a whole number within 64 bits as an integer, anything else as a double.
        if (const std::optional<qint64> whole = toInteger())
            return QJsonValue(*whole);
        return toDouble();
    case Type::String:
        return toString();
    case Type::Array: {
        QVarLengthArray<JSONNode, 16> nodes;
        // Children are converted recursively, so the nesting depth sets the recursion depth.
        elements(nodes);
        QJsonArray array;
        for (const JSONNode &node : nodes)
            array.append(node.toQt());
        return array;
    }
    case Type::Object: {
        QJsonObject object;
        const QList<std::pair<QString, JSONNode>> list = entries();
        for (const auto &[key, node] : list)
            object.insert(key, node.toQt()); // a repeated key keeps its last value
        return object;
    }
    }
    // The switch covers every Type, so this is reached only for a value outside the enum.
    return QJsonValue(QJsonValue::Null);
}
