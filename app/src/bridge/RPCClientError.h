#pragma once

#include "AppError.h"
#include "RPCModels.h"

#include <optional>

// The error of every backend call.
class RPCClientError : public AppError
{
public:
    enum class Case { serverError, pipeWriteFailure, processNotRunning, timeout, invalidResponse };

    static RPCClientError serverError(RPCErrorPayload payload);
    static RPCClientError pipeWriteFailure(QString writeErrorDescription);
    static RPCClientError processNotRunning();
    // Not running for this call, while the backend was restarted meanwhile: the same case,
    // whose text adds that the backend is back and the action can be tried again.
    static RPCClientError processNotRunningAfterRestart();
    static RPCClientError timeout();
    static RPCClientError invalidResponse();

    // The backend's code for "there is no such item" (a song or source id it does not hold).
    static constexpr qint64 notFoundCode = -32004;

    Case errorCase() const { return m_case; }
    // Whether the backend itself answered that the item asked for does not exist: the only
    // failure that means "not found" (a lost connection or a time-out says nothing of it).
    bool isNotFound() const { return m_case == Case::serverError && m_payload && m_payload->code == notFoundCode; }
    // processNotRunning only: whether the backend was restarted after the call lost it.
    bool backendRestarted() const { return m_backendRestarted; }
    // The backend's error; serverError only.
    const std::optional<RPCErrorPayload> &payload() const { return m_payload; }
    // The write error's own description; pipeWriteFailure only.
    const QString &writeErrorDescription() const { return m_writeError; }

    // The text screens show: up to three lines for a server error (message, detail, fix).
    QString localizedDescription() const override;
    // The case and its payload, for log lines.
    QString description() const override;

private:
    explicit RPCClientError(Case errorCase) : m_case(errorCase) { }

    Case m_case;
    std::optional<RPCErrorPayload> m_payload;
    QString m_writeError;
    bool m_backendRestarted = false;
};
