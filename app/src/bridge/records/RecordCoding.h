#pragma once

#include "bridge/JSONValue.h"
#include "bridge/records/RecordReadError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>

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
// Results of backend calls are read with decode<T>, e.g. decode<QList<SongSummary>>(result).
namespace RecordCoding {

template <typename T>
struct Codec;

namespace detail {

// Short description of a value's JSON type for error texts ("a number", "null", ...).
QString describe(const QJsonValue &value);

// Failures of the value readers; kept out of line so the fast paths stay small.
[[noreturn]] void failType(const QJsonValue &value, const char *expected);
[[noreturn]] void failObject(const QJsonValue &value, const char *record);
[[noreturn]] void failInteger(const QJsonValue &value);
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
        if constexpr (detail::IsOptional<T>::value) {
            if (value.isUndefined() || value.isNull())
                return;
        } else {
            if (value.isUndefined())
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
    static QJsonValue write(bool flag) { return flag; }
};

template <>
struct Codec<JSONValue>
{
    static JSONValue read(const QJsonValue &value) { return JSONValue::fromQt(value); }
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
concept WritableRecord = requires(const R &record)
{
    {
        record.toJson()
        } -> std::same_as<QJsonValue>;
};

// Records: anything with `static R fromJson(const QJsonValue &)` (and `QJsonValue toJson() const`
// when written).
template <typename R>
requires ReadableRecord<R>
struct Codec<R>
{
    static R read(const QJsonValue &value) { return R::fromJson(value); }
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
T decode(const JSONValue &value)
{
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
    return Codec<QList<R>>::read(value.qt());
}

// Writes a value; throws JSONCodingError (invalid value) for a non-finite real.
// Turn the result into compact text with JSONText::write.
template <typename T>
QJsonValue encode(const T &value)
{
    return Codec<T>::write(value);
}

} // namespace RecordCoding
