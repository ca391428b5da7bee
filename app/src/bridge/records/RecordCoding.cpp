#include "RecordCoding.h"

#include <QLocale>

#include <cmath>

namespace RecordCoding::detail {

using Kind = JSONCodingError::Kind;

QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QStringLiteral("the number ") + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

void failType(const QJsonValue &value, const char *expected)
{
    throw RecordReadError(value.isNull() ? Kind::ValueNotFound : Kind::TypeMismatch,
                          QStringLiteral("expected ") + QLatin1String(expected)
                              + QStringLiteral(", found ") + describe(value));
}

void failObject(const QJsonValue &value, const char *record)
{
    throw RecordReadError(value.isNull() ? Kind::ValueNotFound : Kind::TypeMismatch,
                          QStringLiteral("expected a ") + QLatin1String(record)
                              + QStringLiteral(" object, found ") + describe(value));
}

void failInteger(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (std::isfinite(number) && std::trunc(number) == number)
        throw RecordReadError(Kind::DataCorrupted,
                              QStringLiteral("expected an integer within the signed 64-bit range, found ")
                                  + describe(value));
    throw RecordReadError(Kind::DataCorrupted,
                          QStringLiteral("expected a whole number, found ") + describe(value));
}

void failMissing(QLatin1String key, const char *record)
{
    throw RecordReadError::ofMember(Kind::KeyNotFound, key,
                                    QStringLiteral("required member \"") + key + QStringLiteral("\" of ")
                                        + QLatin1String(record) + QStringLiteral(" is missing"));
}

void failNull(QLatin1String key, const char *record)
{
    throw RecordReadError::ofMember(Kind::ValueNotFound, key,
                                    QStringLiteral("required member \"") + key + QStringLiteral("\" of ")
                                        + QLatin1String(record) + QStringLiteral(" is null"));
}

void failNonFinite()
{
    throw JSONCodingError(Kind::InvalidValue,
                          QStringLiteral("Unable to encode a non-finite number directly in JSON."));
}

} // namespace RecordCoding::detail
