#pragma once

#include <QString>
#include <exception>

// What the user sees of a caught failure: the bridge's errors (RPCClientError,
// JSONCodingError, ProcessLaunchError, any AppError) give their localized description,
// another std::exception its own message, anything else a general sentence.
class ErrorText
{
public:
    ErrorText() = delete;

    // The text of a caught exception; call as describe(std::current_exception()) in a catch.
    static QString describe(std::exception_ptr error);
    static QString describe(const std::exception &error);

    // The text for a failure that carries no message of its own.
    static QString unknownFailure();
};
