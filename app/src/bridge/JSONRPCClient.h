#pragma once

#include "JSONValue.h"
#include "RPCClientError.h"
#include "RPCModels.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class BackendChildStop;
class QSocketNotifier;

// Owns one backend child and its pipes and speaks newline-delimited JSON-RPC 2.0 with it.
// Everything runs on the GUI thread: the child's output is read as it arrives, whole lines
// are parsed, responses complete their waiting calls and notifications go to the handlers.
// The client reads the child's standard output from a pipe of its own, so the end of that
// output is seen even while the child lives on, and writes request lines straight into the
// child's standard input, a pipe of its own too (what the pipe does not take at once waits
// for it to become writable, in order).
// Handler calls and completions go through one queue, in the order of the lines; the queue
// runs once a read is fully split (never in the middle of it), or from the event loop for
// completions that do not come from the child's output (time-outs, stop(), deletion).
class JSONRPCClient : public QObject
{
    Q_OBJECT

public:
    // Prepares the child: `pythonPath -m moduleName`, with the application's environment, then
    // `environment`, then PYTHONDONTWRITEBYTECODE=1. The child's standard error is copied to ours.
    JSONRPCClient(QString pythonPath, QString moduleName, QHash<QString, QString> environment,
                  QObject *parent = nullptr);
    // Never kills a running child (it keeps running until it exits on its own or after stop());
    // calls still waiting complete with processNotRunning.
    ~JSONRPCClient() override;

    // Launches the child without waiting for it (at most a few milliseconds for the launch
    // result). Does nothing while running or once ended. Throws ProcessLaunchError when the
    // child cannot be launched (no such program, not executable); a failure the platform
    // reports only later ends the client's output like an exit would (outputClosed()).
    void start();
    // Writes one request line and waits for its response. Throws RPCClientError (serverError,
    // pipeWriteFailure, processNotRunning, timeout) or JSONCodingError (a non-finite number in
    // params: nothing is written).
    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeoutSeconds);
    // Begins the child's staged end without waiting (its input closed, then SIGTERM and SIGKILL
    // past their time-outs: BackendChildStop); every waiting call fails with processNotRunning.
    void stop();
    // Completes every waiting call with the error.
    void failAllPendingRequests(RPCClientError error);

    bool isRunning() const { return m_running; }
    // The child's process id while the child process exists, else 0.
    qint64 processId() const;
    // The child's staged end once it has been launched; it outlives the client and goes once
    // the child has exited.
    BackendChildStop *childStop() const;

    // Longest line accepted from the child; a longer one is dropped and logged. Default 256 MiB.
    void setMaximumLineLength(qsizetype bytes) { m_maximumLineLength = bytes; }

    // How response lines are read: simdjson (the default; lines it declines, and notifications,
    // are read by Qt's reader), or Qt's reader alone. Both give the same results and errors.
    enum class ResponseReader { Simdjson, Qt };
    void setResponseReader(ResponseReader reader) { m_reader = reader; }

Q_SIGNALS:
    // The child's standard output ended (it exited, crashed or closed it): the client is no
    // longer running and every waiting call has failed with processNotRunning. Emitted once,
    // after those failures are delivered. The child may still be alive; stop() ends it.
    void outputClosed();

public:
    std::function<void(LyrantisProgress)> progressHandler; // set before start(); called on the GUI thread
    std::function<void(QString)> streamTextHandler; // set before start(); called on the GUI thread
    // The answer of a call that had already failed with its time-out (method, response);
    // set before start(); called on the GUI thread.
    std::function<void(QString, RPCResponse)> lateAnswerHandler;
    // How many timed-out calls are remembered for their late answers.
    static constexpr qsizetype lateAnswersKept = 64;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Waiter;
    struct Pending
    {
        std::shared_ptr<Waiter> waiter;
        int timerId = 0;
        QString method;
    };
    struct Deliveries;

    void handleOutputReadable();
    bool readOutput();
    void drainBuffer();
    void handleLine(QByteArrayView line);
    void handleResponse(RPCResponse response);
    void handleProcessGone();
    void handleEndOfOutput();
    void handleProcessError(QProcess::ProcessError error);
    void handleBytesWritten(qint64 bytes);
    // Writes a request line, or queues what the pipe does not take at once; the write error.
    std::optional<QString> writeRequest(const QString &id, const QByteArray &line);
    void handleInputWritable();
    std::optional<Pending> takePending(const QString &id);
    void failWrite(const QString &writeError);

    void complete(const std::shared_ptr<Waiter> &waiter, RPCResponse response);
    void complete(const std::shared_ptr<Waiter> &waiter, RPCClientError error);
    void deliver(std::function<void()> delivery);
    // Runs the queued deliveries now; `this` may be gone afterwards.
    void runDeliveriesNow();
    // Runs them from the event loop.
    void scheduleDeliveries();

    QProcess *m_process = nullptr;
    int m_outputFd = -1; // read end of the child's standard output, closed with its notifier
    QSocketNotifier *m_outputNotifier = nullptr; // a child of m_process
    int m_inputFd = -1; // write end of the child's standard input, closed with its notifier
    QSocketNotifier *m_inputNotifier = nullptr; // a child of m_process; enabled while bytes wait
    QByteArray m_pendingInput; // request bytes the pipe has not taken yet
    QPointer<BackendChildStop> m_childStop; // a child of m_process
    std::shared_ptr<Deliveries> m_deliveries;
    QByteArray m_buffer; // bytes of the line being received
    qsizetype m_scanned = 0; // bytes of m_buffer already searched for a line feed
    bool m_skippingLongLine = false;
    qsizetype m_maximumLineLength = qsizetype(256) << 20;
    ResponseReader m_reader = ResponseReader::Simdjson;
    QHash<QString, Pending> m_pending;
    QList<std::pair<QString, QString>> m_timedOut; // (id, method) of calls that timed out, oldest first
    QHash<int, QString> m_timers; // timer id -> call id
    std::deque<std::pair<QString, qint64>> m_unwritten; // call id, bytes not yet taken by the pipe
    bool m_running = false;
    bool m_launched = false;
    bool m_outputEnded = false;
    bool m_stopped = false;
};
