/*
 * Declares one schema per JSON-RPC record, pairing each JSON member name with a struct field;
 * every fromJson and toJson below only delegates to its record's schema. Each record has two
 * readers, one for a Qt value and one for a node of a parsed document, so both paths and the
 * writer share one mapping of names to fields.
 */
#include "RPCModels.h"

#include "bridge/records/RecordCoding.h"

using RecordCoding::member;

namespace {

// The data field is a JSONValue, so any JSON the backend sends there is kept as it came.
constexpr RecordCoding::Schema errorPayloadSchema{
    "RPCErrorPayload",
    member("code", &RPCErrorPayload::code),
    member("message", &RPCErrorPayload::message),
    member("data", &RPCErrorPayload::data),
};

// A present params of the null case is written as null; read back it is absent.
constexpr RecordCoding::Schema requestSchema{
    "RPCRequest",
    member("jsonrpc", &RPCRequest::jsonrpc),
    member("id", &RPCRequest::id),
    member("method", &RPCRequest::method),
    member("params", &RPCRequest::params),
};

// id is optional in the struct, which is what lets a notification without id read as a response.
constexpr RecordCoding::Schema responseSchema{
    "RPCResponse",
    member("jsonrpc", &RPCResponse::jsonrpc),
    member("id", &RPCResponse::id),
    member("result", &RPCResponse::result),
    member("error", &RPCResponse::error),
};

// The notification's params field is of type LyrantisProgress, the record this schema maps.
constexpr RecordCoding::Schema progressSchema{
    "LyrantisProgress",
    member("id", &LyrantisProgress::id),
    member("stage", &LyrantisProgress::stage),
    member("percent", &LyrantisProgress::percent),
    member("message", &LyrantisProgress::message),
};

// method is kept as a plain string here.
constexpr RecordCoding::Schema notificationSchema{
    "ProgressNotification",
    member("jsonrpc", &ProgressNotification::jsonrpc),
    member("method", &ProgressNotification::method),
    member("params", &ProgressNotification::params),
};

} // namespace

RPCErrorPayload RPCErrorPayload::fromJson(const QJsonValue &json)
{
    // Reads a Qt value such as one JSONText::parse returns.
    return errorPayloadSchema.read(json);
}
RPCErrorPayload RPCErrorPayload::fromJson(const JSONNode &json)
{
    // Reads the parsed document's node in place, without building a Qt value first.
    return errorPayloadSchema.read(json);
}
QJsonValue RPCErrorPayload::toJson() const
{
    // Writes through the same schema, so the member names written match the ones fromJson reads.
    return errorPayloadSchema.write(*this);
}

RPCRequest RPCRequest::fromJson(const QJsonValue &json)
{
    return requestSchema.read(json);
}
RPCRequest RPCRequest::fromJson(const JSONNode &json)
{
    return requestSchema.read(json);
}
QJsonValue RPCRequest::toJson() const
{
    return requestSchema.write(*this);
}

RPCResponse RPCResponse::fromJson(const QJsonValue &json)
{
    return responseSchema.read(json);
}
RPCResponse RPCResponse::fromJson(const JSONNode &json)
{
    return responseSchema.read(json);
}
QJsonValue RPCResponse::toJson() const
{
    return responseSchema.write(*this);
}

LyrantisProgress LyrantisProgress::fromJson(const QJsonValue &json)
{
    return progressSchema.read(json);
}
LyrantisProgress LyrantisProgress::fromJson(const JSONNode &json)
{
    return progressSchema.read(json);
}
QJsonValue LyrantisProgress::toJson() const
{
    return progressSchema.write(*this);
}

ProgressNotification ProgressNotification::fromJson(const QJsonValue &json)
{
    return notificationSchema.read(json);
}
ProgressNotification ProgressNotification::fromJson(const JSONNode &json)
{
    return notificationSchema.read(json);
}
QJsonValue ProgressNotification::toJson() const
{
    return notificationSchema.write(*this);
}
