/*
 * Turns a caught exception into user-facing text. The exception_ptr overload rethrows to reach the
 * std::exception overload, which prefers an AppError's localized description, then what(), then a
 * general sentence.
 */
#include "ErrorText.h"

#include "bridge/AppError.h"

using namespace Qt::StringLiterals;

QString ErrorText::describe(std::exception_ptr error)
{
    if (!error)
        return unknownFailure();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return describe(caught);
    } catch (...) {
        return unknownFailure();
    }
}

QString ErrorText::describe(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->localizedDescription();
    const QString message = QString::fromUtf8(error.what());
    // An empty what() falls back to the general sentence.
    return message.isEmpty() ? unknownFailure() : message;
}

QString ErrorText::unknownFailure()
{
    return u"The operation couldn’t be completed."_s;
}
