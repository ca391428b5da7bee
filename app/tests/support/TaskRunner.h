#pragma once

// Runs coroutines from test code: to their end with their outcome, or detached.

#include "bridge/JSONCodingError.h"
#include "bridge/RPCClientError.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace TestKit {

inline QString caseName(const RPCClientError &error)
{
    using namespace Qt::StringLiterals;
    switch (error.errorCase()) {
    case RPCClientError::Case::serverError:
        return u"serverError"_s;
    case RPCClientError::Case::pipeWriteFailure:
        return u"pipeWriteFailure"_s;
    case RPCClientError::Case::processNotRunning:
        return u"processNotRunning"_s;
    case RPCClientError::Case::timeout:
        return u"timeout"_s;
    case RPCClientError::Case::invalidResponse:
        return u"invalidResponse"_s;
    }
    return {};
}

// The end of a task: its value or the error it ended with.
template <typename T>
struct Outcome
{
    bool done = false;
    std::optional<T> value;
    QString error; // "RPCClientError.timeout", "JSONCodingError", "exception", "still running"
    QString errorText; // the error's localized description
};

template <typename T, typename Value>
QCoro::Task<> fill(QCoro::Task<T> task, std::shared_ptr<Outcome<Value>> out)
{
    using namespace Qt::StringLiterals;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = std::monostate();
        } else {
            out->value = co_await task;
        }
    } catch (const RPCClientError &error) {
        out->error = u"RPCClientError."_s + caseName(error);
        out->errorText = error.localizedDescription();
    } catch (const JSONCodingError &error) {
        out->error = u"JSONCodingError"_s;
        out->errorText = error.localizedDescription();
    } catch (const std::exception &error) {
        out->error = u"exception"_s;
        out->errorText = QString::fromUtf8(error.what());
    } catch (...) {
        out->error = u"exception"_s;
    }
    out->done = true;
}

// Starts the task; the returned outcome fills in when it ends.
template <typename T>
auto launch(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto out = std::make_shared<Outcome<Value>>();
    fill(std::move(task), out);
    return out;
}

// Runs the task to its end, processing events meanwhile (or gives up after `timeoutMs`).
template <typename T>
auto finish(QCoro::Task<T> task, int timeoutMs = 10000)
{
    using namespace Qt::StringLiterals;
    auto out = launch(std::move(task));
    if (!QTest::qWaitFor([&] { return out->done; }, timeoutMs))
        out->error = u"still running"_s;
    return *out;
}

// Runs the task to its end and tells whether it ended in time; what it throws is dropped.
template <typename T>
bool run(QCoro::Task<T> task, int timeoutMs = 10000)
{
    return finish(std::move(task), timeoutMs).done;
}

// Starts the task without waiting for it; what it throws is dropped.
template <typename T>
void detach(QCoro::Task<T> task)
{
    launch(std::move(task));
}

} // namespace TestKit
