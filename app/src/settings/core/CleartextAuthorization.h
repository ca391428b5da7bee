#pragma once

#include <QString>

// Whether an authorisation value would travel unencrypted to another machine: a value is
// set and the server address is plain http to a host that is not this machine.
class CleartextAuthorization
{
public:
    CleartextAuthorization() = delete;

    static bool isExposed(const QString &url, const QString &authorization);
    // The text shown under a value that would travel unencrypted.
    static QString warning();
    // Loopback: "localhost" (and names under it) or a loopback address.
    static bool isLoopbackHost(const QString &host);
};
