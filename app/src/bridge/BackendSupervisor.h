#pragma once

#include "BackendLocator.h"
#include "RPCModels.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class BackendChildStop;
class JSONRPCClient;

// Runs the backend child for BackendViewModel: starts it, polls it until it answers, restarts
// it when it has gone away (shared by every call that found it gone), tracks every child it
// started and ends them all on quit or when it goes away. The published state stays with the view model, which the
// supervisor reaches through Host. Lives on the GUI thread.
class BackendSupervisor : public QObject
{
    Q_OBJECT

public:
    enum class Wait { startupPoll, reconnectBackoff, reconnectSettle };

    static constexpr int maxReconnectAttempts = 3;
    // From the closing of a child's input to its kill (BackendChildStop).
    static constexpr int shutdownGraceMs = 2000;

    // What the supervisor asks of the object it serves.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual QCoro::Task<> sleep(double seconds, Wait kind) = 0;
        // One status request of the start-up poll (never throws).
        virtual QCoro::Task<> pollStatus() = 0;
        // The loading that follows the first answer (never throws).
        virtual QCoro::Task<> loadAfterStart() = 0;
        virtual bool isConnected() const = 0;
        virtual void setDisconnected() = 0;
        virtual void setErrorMessage(std::optional<QString> message) = 0;
        virtual void progressReceived(const LyrantisProgress &progress) = 0;
        virtual void textStreamed(const QString &text) = 0;
        // The answer of a call that had already timed out.
        virtual void lateAnswer(const QString &method, const RPCResponse &response)
        {
            Q_UNUSED(method);
            Q_UNUSED(response);
        }
    };

    // `host` must outlive the supervisor.
    explicit BackendSupervisor(Host *host, QObject *parent = nullptr);
    // Ends what close() ends, when the owner has not closed it before.
    ~BackendSupervisor() override;

    BackendLocator &locator() { return m_locator; }
    const BackendLocator &locator() const { return m_locator; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    // How many times the backend was found gone and a restart begun.
    int restartsBegun() const { return m_restartsBegun; }
    // Whether a backend child is in place to take calls.
    bool hasClient() const { return bool(m_client); }

    // Starts the backend child and the start-up poll. Does nothing while a child runs.
    void start();
    // Begins the child's staged end without waiting; waiting calls fail as not running.
    void stop();
    // Ends every child started here the staged way and waits for them: input closed, the
    // child's own exit awaited, SIGTERM and then (at shutdownGraceMs) SIGKILL past their
    // time-outs. Restarts nothing after that.
    void shutdown();
    // Ends every child started here the way shutdown() does, without touching the host: for
    // the owner's teardown, while it and this object are still whole (the calls failed here
    // resume and may reach both). Restarts nothing after that.
    void close();
    // From shutdown() on: calls failing now were cut short by the quit.
    bool isShuttingDown() const { return m_shuttingDown; }

    // Whether a call that was written to a backend that then went away is sent once more to
    // the restarted one: only for calls that change nothing.
    enum class Resend { afterRestart, never };

    // Sends one method, restarting a backend that has gone away. A call that never reached
    // the backend is sent to the restarted one; a call the backend may have handled before it
    // went is sent once more only with Resend::afterRestart, and otherwise fails with
    // processNotRunning once the backend is back.
    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout,
                                  Resend resend = Resend::afterRestart);
    // Restarts the backend (shared by every call that found it gone at the same time).
    // Throws RPCClientError::processNotRunning when the attempt is refused.
    QCoro::Task<> attemptReconnect();
    // A successful status: confirms a restart that was waiting for it.
    void confirmRestart();

    // Waits on the boot clock, which keeps counting while the machine is suspended: a wait
    // that spans a suspend ends on time rather than that much later.
    static QCoro::Task<> sleepOnBootClock(std::chrono::milliseconds duration);

private:
    struct ReconnectFlight;
    // The client is shared by the supervisor and every call still waiting on it: a client
    // released without being stopped stays until its last waiting call has its answer.
    using ClientHandle = std::shared_ptr<JSONRPCClient>;

    void releaseClient();
    void endChildren();
    QCoro::Task<> runStartupPoll();
    QCoro::Task<> runReconnect(std::shared_ptr<ReconnectFlight> flight);

    Host *m_host;
    BackendLocator m_locator;
    ClientHandle m_client;
    int m_reconnectAttempts = 0;
    int m_restartsBegun = 0;
    bool m_awaitingRestartConfirmation = false;
    std::shared_ptr<ReconnectFlight> m_reconnectFlight;
    bool m_shuttingDown = false;
    QList<QPointer<BackendChildStop>> m_children; // each goes with its exited child
};
