#include "BackendSupervisor.h"

#include "AppError.h"
#include "AppLog.h"
#include "BackendChildStop.h"
#include "JSONRPCClient.h"
#include "OwnedWaits.h"
#include "RPCClientError.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>


using namespace Qt::StringLiterals;

// One restart attempt, shared by every call that found the backend gone meanwhile.
struct BackendSupervisor::ReconnectFlight
{
    QPromise<void> promise;
    QFuture<void> finished;
};

namespace {

const QString backendModule = u"lyrantis.rpc_server"_s;
const QString relaunchText = u"Backend crashed and could not be restarted. Please relaunch the app."_s;
constexpr double startupWaits[] = {1, 2, 3, 5, 8, 10, 15};
constexpr int startupPolls = int(std::size(startupWaits));

} // namespace

BackendSupervisor::BackendSupervisor(Host *host, QObject *parent) : QObject(parent), m_host(host)
{ }

// Every child started here is ended the staged way; calls still waiting fail as not running.
BackendSupervisor::~BackendSupervisor()
{
    close();
}

void BackendSupervisor::close()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;
    releaseClient();
    endChildren();
}

void BackendSupervisor::start()
{
    // One backend per data folder: a running child is kept.
    if (m_shuttingDown || (m_client && m_client->isRunning()))
        return;

    const QString root = m_locator.projectRoot();
    const QString python = BackendLocator::interpreterPath(root);
    if (!QFileInfo::exists(python)) {
        const QString message = u"Python venv not found at "_s + python;
        m_host->setErrorMessage(message);
        AppLog::error(message);
        return;
    }
    const QHash<QString, QString> environment =
        BackendLocator::backendEnvironment(root, m_locator.resolvedDataDirectory());

    // No parent: the client may outlive this object while calls still wait on it.
    ClientHandle client(new JSONRPCClient(python, backendModule, environment), [](JSONRPCClient *released) {
        if (QCoreApplication::instance())
            released->deleteLater(); // may be released from inside one of its own deliveries
        else
            delete released;
    });
    QPointer<BackendSupervisor> self(this);
    client->progressHandler = [self](LyrantisProgress progress) {
        if (self)
            self->m_host->progressReceived(progress);
    };
    client->streamTextHandler = [self](QString text) {
        if (self)
            self->m_host->textStreamed(text);
    };
    client->lateAnswerHandler = [self](QString method, RPCResponse response) {
        if (self)
            self->m_host->lateAnswer(method, response);
    };
    try {
        client->start();
    } catch (const AppError &error) {
        m_host->setErrorMessage(u"Failed to start backend: "_s + error.localizedDescription());
        AppLog::error(u"Failed to start backend: "_s + error.description());
        return;
    }
    // A child that closed its output is of no more use, alive or not: it is let go and ended
    // like a lost backend, and the next call restarts one.
    connect(client.get(), &JSONRPCClient::outputClosed, this, [this, closed = client.get()] {
        if (m_client.get() != closed)
            return;
        releaseClient();
        m_host->setDisconnected();
    });

    releaseClient();
    m_client = std::move(client);
    m_children.removeIf([](const QPointer<BackendChildStop> &child) { return child.isNull(); });
    m_children.append(m_client->childStop());
    AppLog::info(u"Backend started"_s);
    runStartupPoll();
}

void BackendSupervisor::stop()
{
    releaseClient();
    m_host->setDisconnected();
}

// A released client's child is always ended, also one that is no longer running for the
// client (a failed write, a closed output): none is left behind. Stopping fails the calls
// still waiting on it.
void BackendSupervisor::releaseClient()
{
    if (const ClientHandle client = std::exchange(m_client, nullptr))
        client->stop();
}

void BackendSupervisor::shutdown()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true; // no restarts from here on
    releaseClient();
    m_host->setDisconnected();
    endChildren();
}

void BackendSupervisor::endChildren()
{
    // All inputs close first, so the children end side by side.
    const QList<QPointer<BackendChildStop>> children = std::exchange(m_children, {});
    for (const QPointer<BackendChildStop> &child : children)
        if (child)
            child->begin();
    for (const QPointer<BackendChildStop> &child : children)
        if (child)
            child->waitForExit();
}

QCoro::Task<> BackendSupervisor::runStartupPoll()
{
    QPointer<BackendSupervisor> self(this);
    try {
        for (int poll = 0; poll < startupPolls; ++poll) {
            if (!self)
                co_return;
            auto pause = self->m_host->sleep(startupWaits[poll], Wait::startupPoll);
            co_await pause;
            if (!self || self->m_shuttingDown)
                co_return; // the waits end with the shutdown
            auto status = self->m_host->pollStatus();
            co_await status;
            if (!self || self->m_shuttingDown)
                co_return;
            if (self->m_host->isConnected()) {
                auto load = self->m_host->loadAfterStart();
                co_await load;
                co_return;
            }
            if (poll + 1 < startupPolls)
                AppLog::info(u"Backend not ready yet, retrying in "_s + QString::number(startupWaits[poll + 1], 'f', 1)
                             + u"s..."_s);
            else
                self->m_host->setErrorMessage(u"Backend timed out during startup"_s);
        }
    } catch (const std::exception &error) {
        AppLog::error(u"Backend start-up poll ended: "_s + QString::fromUtf8(error.what()));
    }
}

// Each call holds the client it was written to until it completes, so a client released
// meanwhile without being stopped still delivers the call's own answer.
QCoro::Task<RPCResponse> BackendSupervisor::send(QString method, std::optional<JSONValue> params, double timeout,
                                                 Resend resend)
{
    QPointer<BackendSupervisor> self(this);
    ClientHandle client = m_client;
    if (!client || !client->isRunning()) {
        // Nothing of this call has reached a backend: restart one and send it there.
        client.reset();
        auto reconnect = attemptReconnect();
        co_await reconnect;
        if (!self || !self->m_client)
            throw RPCClientError::processNotRunning();
        client = self->m_client;
        auto call = client->send(method, params, timeout);
        co_return co_await call;
    }

    {
        auto call = client->send(method, params, timeout);
        try {
            co_return co_await call;
        } catch (const RPCClientError &error) {
            if (error.errorCase() != RPCClientError::Case::processNotRunning)
                throw;
        }
    }
    // The backend went away while the call waited: it may have done the call's work first.
    if (!self)
        throw RPCClientError::processNotRunning();

    // A restart that has already put a running backend in place serves this call too.
    ClientHandle current = self->m_client;
    const bool replaced = current && current != client && current->isRunning() && !self->m_reconnectFlight;
    client.reset();
    if (!replaced) {
        current.reset();
        auto reconnect = self->attemptReconnect();
        co_await reconnect;
        if (!self || !self->m_client)
            throw RPCClientError::processNotRunning();
        current = self->m_client;
    }
    // A call that creates or changes data is not sent twice: the screen's own Retry is the
    // user's word that doing it again is wanted. The restarted backend serves that Retry.
    if (resend == Resend::never)
        throw RPCClientError::processNotRunning();
    auto retry = current->send(method, params, timeout);
    co_return co_await retry;
}

QCoro::Task<> BackendSupervisor::attemptReconnect()
{
    std::shared_ptr<ReconnectFlight> flight = m_reconnectFlight;
    if (!flight) {
        if (m_shuttingDown)
            throw RPCClientError::processNotRunning();
        if (m_reconnectAttempts >= maxReconnectAttempts) {
            m_host->setErrorMessage(relaunchText);
            throw RPCClientError::processNotRunning();
        }
        flight = std::make_shared<ReconnectFlight>();
        flight->promise.start();
        flight->finished = flight->promise.future();
        m_reconnectFlight = flight;
        runReconnect(flight);
    }
    QFuture<void> finished = flight->finished;
    co_await finished;
}

QCoro::Task<> BackendSupervisor::runReconnect(std::shared_ptr<ReconnectFlight> flight)
{
    QPointer<BackendSupervisor> self(this);
    try {
        const int attempt = ++m_reconnectAttempts;
        ++m_restartsBegun;
        const QString count = QString::number(attempt) + u'/' + QString::number(maxReconnectAttempts);
        AppLog::info(u"Backend disconnected — reconnect attempt "_s + count);
        m_host->setErrorMessage(u"Reconnecting to backend ("_s + count + u")..."_s);
        releaseClient();
        m_host->setDisconnected();

        auto backoff = m_host->sleep(attempt * 0.5, Wait::reconnectBackoff);
        co_await backoff;
        if (self && !self->m_shuttingDown) {
            self->m_awaitingRestartConfirmation = true;
            self->start();
            auto settle = self->m_host->sleep(1.0, Wait::reconnectSettle);
            co_await settle;
            if (self && self->m_host->isConnected())
                self->confirmRestart();
        }
    } catch (const std::exception &error) {
        AppLog::error(u"Backend restart failed: "_s + QString::fromUtf8(error.what()));
    }
    if (self && self->m_reconnectFlight == flight)
        self->m_reconnectFlight.reset();
    flight->promise.finish();
}

// The first successful status after a restart confirms it and gives back the attempts.
void BackendSupervisor::confirmRestart()
{
    if (!m_awaitingRestartConfirmation)
        return;
    m_awaitingRestartConfirmation = false;
    m_reconnectAttempts = 0;
    AppLog::info(u"Backend reconnected successfully"_s);
    m_host->setErrorMessage(std::nullopt);
}

QCoro::Task<> BackendSupervisor::sleepOnBootClock(std::chrono::milliseconds duration)
{
    OwnedWaits waits;
    co_await waits.sleepOnBootClock(duration);
}
