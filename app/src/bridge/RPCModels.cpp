#include "RPCModels.h"

#include "JSONCodingError.h"

#include <QJsonObject>

namespace {

using Kind = JSONCodingError::Kind;

QString describeType(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::Bool: return QStringLiteral("a bool");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Array: return QStringLiteral("an array");
    default: return QStringLiteral("null");
    }
}

QString keyPath(QLatin1String context, QLatin1String key)
{
    return context.isEmpty() ? QString(key) : context + u'.' + key;
}

QJsonObject requireObject(const QJsonValue &json, QLatin1String context)
{
    if (!json.isObject())
        throw JSONCodingError(Kind::TypeMismatch,
                              QStringLiteral("Expected to decode a dictionary")
                                  + (context.isEmpty() ? QString() : QStringLiteral(" at \"") + context + u'"')
                                  + QStringLiteral(" but found ") + describeType(json)
                                  + QStringLiteral(" instead."));
    return json.toObject();
}

// The member's value; std::nullopt when it is missing or null.
std::optional<QJsonValue> optionalMember(const QJsonObject &object, QLatin1String key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return it.value();
}

QJsonValue requiredMember(const QJsonObject &object, QLatin1String context, QLatin1String key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw JSONCodingError(Kind::KeyNotFound, QStringLiteral("No value associated with key \"")
                                                     + keyPath(context, key) + QStringLiteral("\"."));
    if (it->isNull())
        throw JSONCodingError(Kind::ValueNotFound, QStringLiteral("Expected a value at \"") + keyPath(context, key)
                                                       + QStringLiteral("\" but found null instead."));
    return it.value();
}

[[noreturn]] void mismatch(QLatin1String expected, QLatin1String context, QLatin1String key,
                           const QJsonValue &found)
{
    throw JSONCodingError(Kind::TypeMismatch, QStringLiteral("Expected to decode ") + expected
                                                  + QStringLiteral(" at \"") + keyPath(context, key)
                                                  + QStringLiteral("\" but found ") + describeType(found)
                                                  + QStringLiteral(" instead."));
}

QString asString(const QJsonValue &value, QLatin1String context, QLatin1String key)
{
    if (!value.isString())
        mismatch(QLatin1String("a string"), context, key, value);
    return value.toString();
}

double asNumber(const QJsonValue &value, QLatin1String context, QLatin1String key)
{
    if (!value.isDouble())
        mismatch(QLatin1String("a number"), context, key, value);
    return value.toDouble();
}

qint64 asInteger(const QJsonValue &value, QLatin1String context, QLatin1String key)
{
    if (!value.isDouble())
        mismatch(QLatin1String("an integer"), context, key, value);
    const std::optional<qint64> integer = JSONValue::fromQt(value).integerValue();
    if (!integer)
        throw JSONCodingError(Kind::DataCorrupted, QStringLiteral("Parsed JSON number <")
                                                       + QString::number(value.toDouble(), 'g', 17)
                                                       + QStringLiteral("> at \"") + keyPath(context, key)
                                                       + QStringLiteral("\" does not fit in a 64-bit integer."));
    return *integer;
}

QString requiredString(const QJsonObject &object, QLatin1String context, QLatin1String key)
{
    return asString(requiredMember(object, context, key), context, key);
}

std::optional<QString> optionalString(const QJsonObject &object, QLatin1String context, QLatin1String key)
{
    const std::optional<QJsonValue> value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    return asString(*value, context, key);
}

std::optional<JSONValue> optionalValue(const QJsonObject &object, QLatin1String key)
{
    const std::optional<QJsonValue> value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    return JSONValue::fromQt(*value);
}

} // namespace

RPCErrorPayload RPCErrorPayload::fromJson(const QJsonValue &json)
{
    const QLatin1String context("error");
    const QJsonObject object = requireObject(json, context);
    RPCErrorPayload payload;
    payload.code = asInteger(requiredMember(object, context, QLatin1String("code")), context, QLatin1String("code"));
    payload.message = requiredString(object, context, QLatin1String("message"));
    payload.data = optionalValue(object, QLatin1String("data"));
    return payload;
}

QJsonValue RPCErrorPayload::toJson() const
{
    QJsonObject object{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (data)
        object.insert(QStringLiteral("data"), data->qt());
    return object;
}

RPCRequest RPCRequest::fromJson(const QJsonValue &json)
{
    const QLatin1String context;
    const QJsonObject object = requireObject(json, context);
    RPCRequest request;
    request.jsonrpc = requiredString(object, context, QLatin1String("jsonrpc"));
    request.id = requiredString(object, context, QLatin1String("id"));
    request.method = requiredString(object, context, QLatin1String("method"));
    request.params = optionalValue(object, QLatin1String("params"));
    return request;
}

QJsonValue RPCRequest::toJson() const
{
    QJsonObject object{{QStringLiteral("jsonrpc"), jsonrpc},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("method"), method}};
    if (params)
        object.insert(QStringLiteral("params"), params->qt());
    return object;
}

RPCResponse RPCResponse::fromJson(const QJsonValue &json)
{
    const QLatin1String context;
    const QJsonObject object = requireObject(json, context);
    RPCResponse response;
    response.jsonrpc = requiredString(object, context, QLatin1String("jsonrpc"));
    response.id = optionalString(object, context, QLatin1String("id"));
    response.result = optionalValue(object, QLatin1String("result"));
    if (const std::optional<QJsonValue> error = optionalMember(object, QLatin1String("error")))
        response.error = RPCErrorPayload::fromJson(*error);
    return response;
}

QJsonValue RPCResponse::toJson() const
{
    QJsonObject object{{QStringLiteral("jsonrpc"), jsonrpc}};
    if (id)
        object.insert(QStringLiteral("id"), *id);
    if (result)
        object.insert(QStringLiteral("result"), result->qt());
    if (error)
        object.insert(QStringLiteral("error"), error->toJson());
    return object;
}

LyrantisProgress LyrantisProgress::fromJson(const QJsonValue &json)
{
    const QLatin1String context("params");
    const QJsonObject object = requireObject(json, context);
    LyrantisProgress progress;
    progress.id = optionalString(object, context, QLatin1String("id"));
    progress.stage = requiredString(object, context, QLatin1String("stage"));
    progress.percent = asNumber(requiredMember(object, context, QLatin1String("percent")), context,
                                QLatin1String("percent"));
    progress.message = requiredString(object, context, QLatin1String("message"));
    return progress;
}

QJsonValue LyrantisProgress::toJson() const
{
    QJsonObject object{{QStringLiteral("stage"), stage},
                       {QStringLiteral("percent"), percent},
                       {QStringLiteral("message"), message}};
    if (id)
        object.insert(QStringLiteral("id"), *id);
    return object;
}

ProgressNotification ProgressNotification::fromJson(const QJsonValue &json)
{
    const QLatin1String context;
    const QJsonObject object = requireObject(json, context);
    ProgressNotification notification;
    notification.jsonrpc = requiredString(object, context, QLatin1String("jsonrpc"));
    notification.method = requiredString(object, context, QLatin1String("method"));
    if (const std::optional<QJsonValue> params = optionalMember(object, QLatin1String("params")))
        notification.params = LyrantisProgress::fromJson(*params);
    return notification;
}

QJsonValue ProgressNotification::toJson() const
{
    QJsonObject object{{QStringLiteral("jsonrpc"), jsonrpc}, {QStringLiteral("method"), method}};
    if (params)
        object.insert(QStringLiteral("params"), params->toJson());
    return object;
}
