/*
 * Builds the error texts for the record readers and throws them. Each failure turns the offending
 * value into a short description and picks a kind: null becomes ValueNotFound, another wrong type
 * TypeMismatch, and a bad integer DataCorrupted. It then throws a RecordReadError that the readers
 * extend with a path as it unwinds.
 */
#include "RecordCoding.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace RecordCoding::detail {

using Kind = JSONCodingError::Kind;

namespace {

QString describeNumber(double number)
{
    // Uses the shortest text that reads back to the same double, so 2.5 prints as "the number 2.5"
    // and 3 as "the number 3".
    return u"the number "_s + QString::number(number, 'g', QLocale::FloatingPointShortest);
}

[[noreturn]] void failType(bool isNull, const QString &found, const char *expected)
{
    // A null where a typed value was required reports ValueNotFound; any other wrong type is a
    // TypeMismatch, e.g. "expected text, found a list".
    throw RecordReadError(isNull ? Kind::ValueNotFound : Kind::TypeMismatch,
                          u"expected "_s + QLatin1String(expected) + u", found "_s + found);
}

[[noreturn]] void failObject(bool isNull, const QString &found, const char *record)
{
    throw RecordReadError(isNull ? Kind::ValueNotFound : Kind::TypeMismatch,
                          u"expected a "_s + QLatin1String(record) + u" object, found "_s + found);
}

[[noreturn]] void failInteger(double number)
{
    // A finite whole number that reached here failed only the range, e.g. 1e19. Any other number,
    // such as 2.5, is reported as not whole at all.
    if (std::isfinite(number) && std::trunc(number) == number)
        throw RecordReadError(Kind::DataCorrupted,
                              u"expected an integer within the signed 64-bit range, found "_s + describeNumber(number));
    throw RecordReadError(Kind::DataCorrupted, u"expected a whole number, found "_s + describeNumber(number));
}

} // namespace

QString describe(const JSONNode &value)
{
    switch (value.type()) {
    case JSONNode::Type::Null:
        return u"null"_s;
    case JSONNode::Type::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case JSONNode::Type::Number:
        return describeNumber(value.toDouble());
    case JSONNode::Type::String:
        return u"text"_s;
    case JSONNode::Type::Array:
        return u"a list"_s;
    case JSONNode::Type::Object:
        return u"an object"_s;
    // Absent falls through to the text after the switch, like Undefined in the Qt reader, so both
    // sources describe it as "nothing".
    case JSONNode::Type::Absent:
        break;
    }
    return u"nothing"_s;
}

QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return describeNumber(value.toDouble());
    case QJsonValue::String:
        return u"text"_s;
    case QJsonValue::Array:
        return u"a list"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

void failType(const QJsonValue &value, const char *expected)
{
    failType(value.isNull(), describe(value), expected);
}

void failType(const JSONNode &value, const char *expected)
{
    failType(value.isNull(), describe(value), expected);
}

void failObject(const QJsonValue &value, const char *record)
{
    failObject(value.isNull(), describe(value), record);
}

void failObject(const JSONNode &value, const char *record)
{
    failObject(value.isNull(), describe(value), record);
}

void failInteger(const QJsonValue &value)
{
    failInteger(value.toDouble());
}

void failInteger(const JSONNode &value)
{
    failInteger(value.toDouble());
}

void failMissing(QLatin1String key, const char *record)
{
    // ofMember marks the detail as already naming its member and record, so inMember will not
    // append the member a second time.
    throw RecordReadError::ofMember(
        Kind::KeyNotFound, key, u"required member \""_s + key + u"\" of "_s + QLatin1String(record) + u" is missing"_s);
}

void failNull(QLatin1String key, const char *record)
{
    throw RecordReadError::ofMember(
        Kind::ValueNotFound, key, u"required member \""_s + key + u"\" of "_s + QLatin1String(record) + u" is null"_s);
}

void failNonFinite()
{
    // Throws a plain JSONCodingError rather than a RecordReadError, so this failure from writing a
    // value carries no path.
    throw JSONCodingError(Kind::InvalidValue, u"Unable to encode a non-finite number directly in JSON."_s);
}

} // namespace RecordCoding::detail
