#pragma once

#include "JSONNode.h"
#include "JSONValue.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// The JSON-RPC 2.0 documents exchanged with the backend, one per line.
// fromJson() throws JSONCodingError for a document that does not fit; toJson() leaves
// absent optional members out.

// The `error` member of a failed call.
struct RPCErrorPayload
{
    qint64 code = 0;
    QString message;
    std::optional<JSONValue> data;

    static RPCErrorPayload fromJson(const QJsonValue &json);
    static RPCErrorPayload fromJson(const JSONNode &json);
    QJsonValue toJson() const;
    bool operator==(const RPCErrorPayload &) const = default;
};

// One call from the application to the backend.
struct RPCRequest
{
    QString jsonrpc = QString::fromLatin1("2.0");
    QString id;
    QString method;
    std::optional<JSONValue> params; // a present null is written as null

    static RPCRequest fromJson(const QJsonValue &json);
    static RPCRequest fromJson(const JSONNode &json);
    QJsonValue toJson() const;
    bool operator==(const RPCRequest &) const = default;
};

// The backend's answer to one call. A notification reads as a response without id.
struct RPCResponse
{
    QString jsonrpc;
    std::optional<QString> id;
    std::optional<JSONValue> result; // JSON null reads as absent
    std::optional<RPCErrorPayload> error;

    static RPCResponse fromJson(const QJsonValue &json);
    static RPCResponse fromJson(const JSONNode &json);
    QJsonValue toJson() const;
    bool operator==(const RPCResponse &) const = default;
};

// The parameters of a "progress" notification.
struct LyrantisProgress
{
    std::optional<QString> id;
    QString stage;
    double percent = 0;
    QString message;

    static LyrantisProgress fromJson(const QJsonValue &json);
    static LyrantisProgress fromJson(const JSONNode &json);
    QJsonValue toJson() const;
    bool operator==(const LyrantisProgress &) const = default;
};

// A notification from the backend read as a progress notification.
struct ProgressNotification
{
    QString jsonrpc;
    QString method;
    std::optional<LyrantisProgress> params;

    static ProgressNotification fromJson(const QJsonValue &json);
    static ProgressNotification fromJson(const JSONNode &json);
    QJsonValue toJson() const;
    bool operator==(const ProgressNotification &) const = default;
};
