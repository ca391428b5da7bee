#pragma once

#include "bridge/JSONNode.h"
#include "bridge/JSONValue.h"
#include "bridge/records/RecordReadError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <tuple>

// Reading and writing of backend records.
//
// Value types and their JSON forms:
//   QString              text: a JSON string
//   qint64               integer: a JSON number with a whole value within the signed 64-bit range
//   double               real: any JSON number
//   bool                 flag: JSON true or false
//   QList<T>             list: a JSON array whose every element reads as T (null elements fail)
//   QMap<QString, T>     map: a JSON object whose every member value reads as T
//   JSONValue            any JSON value, taken as it is
//   a record R           a JSON object, via R::fromJson / R::toJson
//   std::optional<T>     as a record member: absent or null reads as no value; without a value
//                        the member is left out when written
//
// A record lists its members once, in a Schema, and reads and writes through it:
//
//   constexpr RecordCoding::Schema energyPointSchema{"EnergyPoint",
//       RecordCoding::member("time", &EnergyPoint::time),
//       RecordCoding::member("energy", &EnergyPoint::energy)};
//   EnergyPoint EnergyPoint::fromJson(const QJsonValue &v) { return energyPointSchema.read(v); }
//   QJsonValue EnergyPoint::toJson() const { return energyPointSchema.write(*this); }
//
// A member is required unless its field is a std::optional. Members of the object that the
// schema does not name are ignored. Any failure, however deep, fails the whole value with a
// RecordReadError (a JSONCodingError) whose message names the path, the member and the record.
//
// Every reader takes two sources: a Qt value (QJsonValue) and a node of a document parsed
// by simdjson (JSONNode, what the client reads responses into). A record declares
// `static R fromJson(const JSONNode &)` beside the Qt one, both reading through its schema;
// the two give the same record, or fail with the same error text.
//
// Results of backend calls are read with decode<T>, e.g. decode<QList<SongSummary>>(result).
namespace RecordCoding {

template <typename T>
struct Codec;

namespace detail {

// Short description of a value's JSON type for error texts ("a number", "null", ...).
QString describe(const QJsonValue &value);
QString describe(const JSONNode &value);

// Failures of the value readers; kept out of line so the fast paths stay small.
[[noreturn]] void failType(const QJsonValue &value, const char *expected);
[[noreturn]] void failType(const JSONNode &value, const char *expected);
[[noreturn]] void failObject(const QJsonValue &value, const char *record);
[[noreturn]] void failObject(const JSONNode &value, const char *record);
[[noreturn]] void failInteger(const QJsonValue &value);
[[noreturn]] void failInteger(const JSONNode &value);
[[noreturn]] void failMissing(QLatin1String key, const char *record);
[[noreturn]] void failNull(QLatin1String key, const char *record);
[[noreturn]] void failNonFinite();

template <typename T>
struct IsOptional : std::false_type
{
    using Value = T;
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
    using Value = T;
};

} // namespace detail

// One member of record R: its JSON name and the field that holds it.
template <typename R, typename T>
struct Member
{
    QLatin1String key;
    T R::*field;
};

template <typename R, typename T, std::size_t N>
constexpr Member<R, T> member(const char (&key)[N], T R::*field)
{
    return Member<R, T>{QLatin1String(key, qsizetype(N - 1)), field};
}

// The members of a record, in the order they are written.
template <typename R, typename... Ts>
class Schema
{
public:
    constexpr Schema(const char *recordName, Member<R, Ts>... members) : m_name(recordName), m_members(members...) { }

    const char *name() const { return m_name; }

    R read(const QJsonValue &value) const
    {
        R record{};
        try {
            if (!value.isObject())
                detail::failObject(value, m_name);
            const QJsonObject object = value.toObject();
            std::apply([&](const auto &...m) { (readMember(object, record, m), ...); }, m_members);
        } catch (const RecordReadError &error) {
            throw error.inRecord(m_name);
        }
        return record;
    }

    R read(const JSONNode &value) const
    {
        R record{};
        try {
            if (!value.isObject())
                detail::failObject(value, m_name);
            // One pass over the object finds every member; they are read in the schema's order.
            constexpr std::size_t count = sizeof...(Ts);
            const std::array<QLatin1String, count> keys =
                std::apply([](const auto &...m) { return std::array<QLatin1String, count>{m.key...}; }, m_members);
            std::array<JSONNode, count> found;
            value.members(keys.data(), qsizetype(count), found.data());
            readNodes(record, found, std::index_sequence_for<Ts...>());
        } catch (const RecordReadError &error) {
            throw error.inRecord(m_name);
        }
        return record;
    }

    QJsonValue write(const R &record) const
    {
        QJsonObject object;
        std::apply([&](const auto &...m) { (writeMember(object, record, m), ...); }, m_members);
        return object;
    }

private:
    template <typename T>
    void readMember(const QJsonObject &object, R &record, const Member<R, T> &m) const
    {
        const QJsonValue value = object.value(m.key);
        readValue(value.isUndefined(), value, record, m);
    }

    template <std::size_t... I>
    void readNodes(R &record, const std::array<JSONNode, sizeof...(Ts)> &found, std::index_sequence<I...>) const
    {
        (readValue(found[I].isAbsent(), found[I], record, std::get<I>(m_members)), ...);
    }

    template <typename T, typename Source>
    void readValue(bool absent, const Source &value, R &record, const Member<R, T> &m) const
    {
        if constexpr (detail::IsOptional<T>::value) {
            if (absent || value.isNull())
                return;
        } else {
            if (absent)
                detail::failMissing(m.key, m_name);
            if (value.isNull())
                detail::failNull(m.key, m_name);
        }
        using Value = typename detail::IsOptional<T>::Value;
        try {
            record.*(m.field) = Codec<Value>::read(value);
        } catch (const RecordReadError &error) {
            throw error.inMember(m.key, m_name);
        }
    }

    template <typename T>
    static void writeMember(QJsonObject &object, const R &record, const Member<R, T> &m)
    {
        const T &field = record.*(m.field);
        if constexpr (detail::IsOptional<T>::value) {
            if (field)
                object.insert(m.key, Codec<typename detail::IsOptional<T>::Value>::write(*field));
        } else {
            object.insert(m.key, Codec<T>::write(field));
        }
    }

    const char *m_name;
    std::tuple<Member<R, Ts>...> m_members;
};

template <typename R, typename... Ts>
Schema(const char *, Member<R, Ts>...) -> Schema<R, Ts...>;

// ---- value codecs -------------------------------------------------------------------------

template <>
struct Codec<QString>
{
    static QString read(const QJsonValue &value)
    {
        if (!value.isString())
            detail::failType(value, "text");
        return value.toString();
    }
    static QString read(const JSONNode &value)
    {
        if (!value.isString())
            detail::failType(value, "text");
        return value.toString();
    }
    static QJsonValue write(const QString &text) { return text; }
};

template <>
struct Codec<qint64>
{
    static qint64 read(const QJsonValue &value)
    {
        if (!value.isDouble())
            detail::failType(value, "an integer");
        // Qt keeps whole numbers that fit 64 bits as integers: those convert exactly. A number
        // with a fraction or beyond the range converts to the default instead.
        const qint64 number = value.toInteger(0);
        if (number == 0 && value.toDouble() != 0.0)
            detail::failInteger(value);
        return number;
    }
    static qint64 read(const JSONNode &value)
    {
        if (!value.isNumber())
            detail::failType(value, "an integer");
        const std::optional<qint64> number = value.toInteger();
        if (!number)
            detail::failInteger(value);
        return *number;
    }
    static QJsonValue write(qint64 number) { return QJsonValue(number); }
};

template <>
struct Codec<double>
{
    static double read(const QJsonValue &value)
    {
        if (!value.isDouble())
            detail::failType(value, "a number");
        return value.toDouble();
    }
    static double read(const JSONNode &value)
    {
        if (!value.isNumber())
            detail::failType(value, "a number");
        return value.toDouble();
    }
    static QJsonValue write(double number)
    {
        if (!qIsFinite(number))
            detail::failNonFinite();
        return number;
    }
};

template <>
struct Codec<bool>
{
    static bool read(const QJsonValue &value)
    {
        if (!value.isBool())
            detail::failType(value, "true or false");
        return value.toBool();
    }
    static bool read(const JSONNode &value)
    {
        if (!value.isBool())
            detail::failType(value, "true or false");
        return value.toBool();
    }
    static QJsonValue write(bool flag) { return flag; }
};

template <>
struct Codec<JSONValue>
{
    static JSONValue read(const QJsonValue &value) { return JSONValue::fromQt(value); }
    static JSONValue read(const JSONNode &value) { return JSONValue::fromNode(value); }
    static QJsonValue write(const JSONValue &value) { return value.qt(); }
};

template <typename T>
struct Codec<QList<T>>
{
    static QList<T> read(const QJsonValue &value)
    {
        if (!value.isArray())
            detail::failType(value, "a list");
        const QJsonArray array = value.toArray();
        const qsizetype count = array.size();
        QList<T> list;
        list.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            try {
                list.append(Codec<T>::read(array.at(i)));
            } catch (const RecordReadError &error) {
                throw error.inElement(i);
            }
        }
        return list;
    }
    static QList<T> read(const JSONNode &value)
    {
        if (!value.isArray())
            detail::failType(value, "a list");
        QVarLengthArray<JSONNode, 16> elements;
        value.elements(elements);
        const qsizetype count = elements.size();
        QList<T> list;
        list.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            try {
                list.append(Codec<T>::read(elements[i]));
            } catch (const RecordReadError &error) {
                throw error.inElement(i);
            }
        }
        return list;
    }
    static QJsonValue write(const QList<T> &list)
    {
        QJsonArray array;
        for (const T &element : list)
            array.append(Codec<T>::write(element));
        return array;
    }
};

template <typename T>
struct Codec<QMap<QString, T>>
{
    static QMap<QString, T> read(const QJsonValue &value)
    {
        if (!value.isObject())
            detail::failType(value, "an object of named values");
        const QJsonObject object = value.toObject();
        QMap<QString, T> map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            try {
                map.insert(it.key(), Codec<T>::read(it.value()));
            } catch (const RecordReadError &error) {
                throw error.inEntry(it.key());
            }
        }
        return map;
    }
    static QMap<QString, T> read(const JSONNode &value)
    {
        if (!value.isObject())
            detail::failType(value, "an object of named values");
        // Read in key order, a repeated key by its last value, as from a Qt object.
        QMap<QString, JSONNode> entries;
        const QList<std::pair<QString, JSONNode>> list = value.entries();
        for (const auto &[key, node] : list)
            entries.insert(key, node);
        QMap<QString, T> map;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            try {
                map.insert(it.key(), Codec<T>::read(it.value()));
            } catch (const RecordReadError &error) {
                throw error.inEntry(it.key());
            }
        }
        return map;
    }
    static QJsonValue write(const QMap<QString, T> &map)
    {
        QJsonObject object;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            object.insert(it.key(), Codec<T>::write(it.value()));
        return object;
    }
};

template <typename R>
concept ReadableRecord = requires(const QJsonValue &value)
{
    {
        R::fromJson(value)
        } -> std::same_as<R>;
};

template <typename R>
concept NodeReadableRecord = requires(const JSONNode &value)
{
    {
        R::fromJson(value)
        } -> std::same_as<R>;
};

template <typename R>
concept WritableRecord = requires(const R &record)
{
    {
        record.toJson()
        } -> std::same_as<QJsonValue>;
};

// Records: anything with `static R fromJson(const QJsonValue &)` and `static R fromJson(const
// JSONNode &)` (and `QJsonValue toJson() const` when written).
template <typename R>
requires ReadableRecord<R>
struct Codec<R>
{
    static R read(const QJsonValue &value) { return R::fromJson(value); }
    static R read(const JSONNode &value) requires NodeReadableRecord<R> { return R::fromJson(value); }
    static QJsonValue write(const R &record) requires WritableRecord<R> { return record.toJson(); }
};

// ---- entry points -------------------------------------------------------------------------

// Reads a whole value: a record, a list or map of records, or a plain value.
// Throws RecordReadError (a JSONCodingError) when any part breaks the rules.
template <typename T>
T decode(const QJsonValue &value)
{
    return Codec<T>::read(value);
}

template <typename T>
T decode(const JSONNode &value)
{
    return Codec<T>::read(value);
}

// A value read in place from a response is read from its document node.
template <typename T>
T decode(const JSONValue &value)
{
    if (const JSONNode *node = value.node())
        return Codec<T>::read(*node);
    return Codec<T>::read(value.qt());
}

// A list of records, e.g. the result of "list_songs".
template <typename R>
QList<R> decodeList(const QJsonValue &value)
{
    return Codec<QList<R>>::read(value);
}

template <typename R>
QList<R> decodeList(const JSONValue &value)
{
    return decode<QList<R>>(value);
}

// Writes a value; throws JSONCodingError (invalid value) for a non-finite real.
// Turn the result into compact text with JSONText::write.
template <typename T>
QJsonValue encode(const T &value)
{
    return Codec<T>::write(value);
}

} // namespace RecordCoding
