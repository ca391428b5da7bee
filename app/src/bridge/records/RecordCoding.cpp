#include "RecordCoding.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace RecordCoding::detail {

using Kind = JSONCodingError::Kind;

QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return u"the number "_s + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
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
    throw RecordReadError(value.isNull() ? Kind::ValueNotFound : Kind::TypeMismatch,
                          u"expected "_s + QLatin1String(expected) + u", found "_s + describe(value));
}

void failObject(const QJsonValue &value, const char *record)
{
    throw RecordReadError(value.isNull() ? Kind::ValueNotFound : Kind::TypeMismatch,
                          u"expected a "_s + QLatin1String(record) + u" object, found "_s + describe(value));
}

void failInteger(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (std::isfinite(number) && std::trunc(number) == number)
        throw RecordReadError(Kind::DataCorrupted,
                              u"expected an integer within the signed 64-bit range, found "_s + describe(value));
    throw RecordReadError(Kind::DataCorrupted, u"expected a whole number, found "_s + describe(value));
}

void failMissing(QLatin1String key, const char *record)
{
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
    throw JSONCodingError(Kind::InvalidValue, u"Unable to encode a non-finite number directly in JSON."_s);
}

} // namespace RecordCoding::detail
