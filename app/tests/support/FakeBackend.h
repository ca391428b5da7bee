#pragma once

// The one fake view model of the tests. Scripted (the default), every backend call is
// answered from tables and no child is started. Pass-through, calls go to a real child
// (a scripted fixture or the stand-in) and are recorded; the waits of supervision are
// shortened by a scale per kind, and the application-support folder is a temporary one.

#include "bridge/BackendViewModel.h"
#include "bridge/JSONValue.h"
#include "bridge/OwnedWaits.h"
#include "bridge/RPCClientError.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace TestKit {

class FakeBackend : public BackendViewModel
{
public:
    enum class Mode { scripted, passThrough };

    struct Call
    {
        QString method;
        std::optional<JSONValue> params;
        double timeout = 0;
    };

    explicit FakeBackend(Mode mode = Mode::scripted) : m_mode(mode)
    {
        if (m_mode == Mode::passThrough)
            locator().setAppSupportDir(m_appSupport.path());
    }

    // A call still held when its test ends fails now, while the fake is whole, instead of
    // staying suspended for good (its frames then leak at exit).
    ~FakeBackend() override
    {
        m_ending = true;
        m_heldWaits.endAll();
    }

    // Scripted answers by method: a result, or a failure of the given case. A held method
    // waits until it is released (at most ten seconds).
    QHash<QString, JSONValue> results;
    QHash<QString, RPCClientError::Case> failures;
    QSet<QString> held;
    QString serverMessage = QString::fromLatin1("Unknown provider");
    qint64 serverCode = -32000; // the code of a scripted server error

    QList<Call> calls;

    // Pass-through: the time-out each named method is sent with instead of its own (fault
    // tests make a write's answer late without waiting out its real time-out).
    QHash<QString, double> shortTimeouts;

    // Shortened waits (a negative scale makes that wait last an hour) and the waits asked for.
    double pollScale = 0.01;
    double backoffScale = 0.01;
    double settleScale = 0.01;
    QList<std::pair<Wait, double>> waits;

    QStringList methods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.method);
        return names;
    }

    QList<double> waitsOf(Wait kind) const
    {
        QList<double> found;
        for (const auto &[k, seconds] : waits)
            if (k == kind)
                found.append(seconds);
        return found;
    }

    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        calls.append({method, params, timeout});
        if (m_mode == Mode::passThrough) {
            timeout = shortTimeouts.value(method, timeout);
            return BackendViewModel::send(std::move(method), std::move(params), timeout);
        }
        return answer(std::move(method));
    }

protected:
    QCoro::Task<> sleepFor(double seconds, Wait kind) override
    {
        waits.append({kind, seconds});
        const double scale = kind == Wait::startupPoll ? pollScale
            : kind == Wait::reconnectBackoff           ? backoffScale
                                                       : settleScale;
        const auto duration = scale < 0 ? std::chrono::milliseconds(3600 * 1000)
                                        : std::chrono::milliseconds(qRound64(seconds * scale * 1000));
        co_await BackendViewModel::waits().sleep(duration);
    }

private:
    QCoro::Task<RPCResponse> answer(QString method)
    {
        using namespace Qt::StringLiterals;
        // A held call ended by the fake going (its test ended) fails as the real client's do.
        QElapsedTimer waited;
        waited.start();
        while (held.contains(method) && waited.elapsed() < 10000) {
            if (m_ending || !co_await m_heldWaits.sleep(std::chrono::milliseconds(5)))
                throw RPCClientError::processNotRunning();
        }
        if (const auto failure = failures.constFind(method); failure != failures.cend()) {
            switch (*failure) {
            case RPCClientError::Case::timeout:
                throw RPCClientError::timeout();
            case RPCClientError::Case::processNotRunning:
                throw RPCClientError::processNotRunning();
            case RPCClientError::Case::invalidResponse:
                throw RPCClientError::invalidResponse();
            case RPCClientError::Case::pipeWriteFailure:
                throw RPCClientError::pipeWriteFailure(u"broken pipe"_s);
            case RPCClientError::Case::serverError: {
                RPCErrorPayload payload;
                payload.code = serverCode;
                payload.message = serverMessage;
                throw RPCClientError::serverError(payload);
            }
            }
        }
        RPCResponse response;
        response.jsonrpc = u"2.0"_s;
        response.id = QString::number(calls.size());
        if (const auto result = results.constFind(method); result != results.cend())
            response.result = *result;
        co_return response;
    }

    Mode m_mode;
    QTemporaryDir m_appSupport;
    bool m_ending = false; // calls made while the fake goes fail at once
    OwnedWaits m_heldWaits;
};

} // namespace TestKit
