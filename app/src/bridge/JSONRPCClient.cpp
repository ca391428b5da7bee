#include "JSONRPCClient.h"

#include "AppLog.h"
#include "BackendChildStop.h"
#include "JSONCodingError.h"
#include "JSONDocument.h"
#include "ProcessLaunchError.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimerEvent>
#include <QUuid>
#include <algorithm>
#include <climits>
#include <cmath>
#include <coroutine>
#include <cstring>
#include <mutex>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// One waiting call: completed exactly once (by whoever takes it out of m_pending first),
// then resumed by the delivery queue.
struct JSONRPCClient::Waiter
{
    std::coroutine_handle<> handle;
    std::optional<RPCResponse> response;
    std::optional<RPCClientError> error;
    bool completed = false;
    bool delivered = false;

    struct Awaiter
    {
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept { return waiter->delivered; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
        void await_resume() const noexcept { }
    };

    void resume()
    {
        delivered = true;
        if (const std::coroutine_handle<> waiting = std::exchange(handle, nullptr))
            waiting.resume();
    }
};

// Handler calls and completions in order. Shared with a scheduled run, so that deliveries
// queued before the client is deleted still happen.
struct JSONRPCClient::Deliveries
{
    std::deque<std::function<void()>> queue;
    bool scheduled = false;

    static void run(std::shared_ptr<Deliveries> deliveries)
    {
        // Each delivery is taken off before it runs. One that spins a nested event loop (a
        // modal dialog) leaves the rest to a scheduled run, which that loop performs: nothing
        // stalls, the order holds and each runs once.
        while (!deliveries->queue.empty()) {
            std::function<void()> next = std::move(deliveries->queue.front());
            deliveries->queue.pop_front();
            if (!deliveries->queue.empty())
                schedule(deliveries);
            next();
        }
    }

    static void schedule(std::shared_ptr<Deliveries> deliveries)
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (deliveries->scheduled || deliveries->queue.empty() || !application)
            return;
        deliveries->scheduled = true;
        QMetaObject::invokeMethod(
            application,
            [deliveries] {
                deliveries->scheduled = false;
                run(deliveries);
            },
            Qt::QueuedConnection);
    }
};

namespace {

void relayStandardError(QProcess *process)
{
    const QByteArray chunk = process->readAllStandardError();
    if (chunk.isEmpty())
        return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(chunk); // sets hasError() for bytes that are no UTF-8
    if (decoder.hasError())
        return;
    AppLog::raw(QByteArrayLiteral("[ERROR] [Backend stderr] ") + chunk + '\n');
}

void logDecodeFailure(const JSONCodingError &error)
{
    AppLog::error(u"[RPCClient] Failed to decode response: "_s + error.description());
}

void appendJSONString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The request {jsonrpc, id, method, params?} as one compact line with its line feed.
QByteArray requestLine(const QString &id, const QString &method, const std::optional<JSONValue> &params)
{
    QByteArray line;
    line.reserve(96 + method.size());
    line += R"j({"jsonrpc":"2.0","id":)j";
    appendJSONString(line, id);
    line += R"j(,"method":)j";
    appendJSONString(line, method);
    if (params) {
        line += R"j(,"params":)j";
        line += params->toJson(); // throws for a non-finite number
    }
    line += "}\n";
    return line;
}

// Longest wait in start() for the launch result. Qt starts children with vfork on Linux, so
// the result is there when QProcess::start() returns; where it forks, a slower result
// arrives later as errorOccurred(FailedToStart).
constexpr int launchWaitMilliseconds = 5;

// Capacity asked for the child's output pipe (the default unprivileged limit).
constexpr int outputPipeSize = 1 << 20;

// Smallest read from the output pipe.
constexpr qsizetype minimumReadSize = 65536;

ssize_t readRetrying(int fd, char *data, qsizetype size)
{
    ssize_t read;
    do {
        read = ::read(fd, data, size_t(size));
    } while (read < 0 && errno == EINTR);
    return read;
}

// Moves a descriptor above the standard three, so that the child's own redirections of
// 0, 1 and 2 never overwrite it. Keeps close-on-exec.
int aboveStandardDescriptors(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return moved;
}

// A pipe to or from the child: both ends close-on-exec and above the standard descriptors,
// only our end (`ours`: 0 reading, 1 writing) non-blocking; the child's end blocks, as any
// standard stream does.
bool makeChildPipe(int fds[2], int ours)
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    fds[0] = aboveStandardDescriptors(fds[0]);
    fds[1] = aboveStandardDescriptors(fds[1]);
    if (fds[0] < 0 || fds[1] < 0 || ::fcntl(fds[ours], F_SETFL, ::fcntl(fds[ours], F_GETFL) | O_NONBLOCK) != 0) {
        const int savedErrno = errno;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
                ::close(fds[i]);
        errno = savedErrno;
        return false;
    }
    return true;
}

// The child's standard output.
bool makeOutputPipe(int fds[2])
{
    if (!makeChildPipe(fds, 0))
        return false;
    // A large response crosses a roomier pipe in fewer turns between the child and us; where the
    // system refuses, the pipe keeps its default size.
    ::fcntl(fds[0], F_SETPIPE_SZ, outputPipeSize);
    return true;
}

// The child's standard input.
bool makeInputPipe(int fds[2])
{
    return makeChildPipe(fds, 1);
}

// Writing to a pipe whose reader has gone must fail with EPIPE rather than end the program:
// SIGPIPE is ignored from the first launch on, as Qt's own process pipes arrange.
void ignoreBrokenPipeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    });
}

ssize_t writeRetrying(int fd, const char *data, qsizetype size)
{
    ssize_t written;
    do {
        written = ::write(fd, data, size_t(size));
    } while (written < 0 && errno == EINTR);
    return written;
}

// Reads and drops one chunk of what the pipe holds. False once the output has ended.
bool discardOutput(int fd)
{
    char scratch[65536];
    const ssize_t read = readRetrying(fd, scratch, sizeof scratch);
    return read > 0 || (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

int timeoutMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double milliseconds = std::ceil(seconds * 1000);
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}

} // namespace

JSONRPCClient::JSONRPCClient(QString pythonPath, QString moduleName, QHash<QString, QString> environment,
                             QObject *parent)
    : QObject(parent), m_process(new QProcess), m_deliveries(std::make_shared<Deliveries>())
{
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        childEnvironment.insert(it.key(), it.value());
    childEnvironment.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s);

    m_process->setProgram(pythonPath);
    m_process->setArguments({u"-m"_s, moduleName});
    m_process->setProcessEnvironment(childEnvironment);
    // Standard input and output go to the client's own pipes (start()); QProcess keeps standard
    // error.
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_process->setStandardInputFile(QProcess::nullDevice());

    // The relay belongs to the process, not to the client: it goes on as long as the child runs.
    QProcess *process = m_process;
    connect(process, &QProcess::readyReadStandardError, process, [process] { relayStandardError(process); });

    connect(process, &QProcess::finished, this, &JSONRPCClient::handleProcessGone);
    connect(process, &QProcess::errorOccurred, this, &JSONRPCClient::handleProcessError);
}

JSONRPCClient::~JSONRPCClient()
{
    failAllPendingRequests(RPCClientError::processNotRunning());

    QProcess *process = std::exchange(m_process, nullptr);
    QSocketNotifier *notifier = std::exchange(m_outputNotifier, nullptr);
    disconnect(process, nullptr, this, nullptr);
    if (notifier)
        disconnect(notifier, nullptr, this, nullptr);
    if (QSocketNotifier *input = std::exchange(m_inputNotifier, nullptr)) {
        disconnect(input, nullptr, this, nullptr);
        input->setEnabled(false);
    }
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater(); // this may run inside one of its signals; closes the pipe too
        return;
    }
    // Deleting a running QProcess kills its child. Keep it until the child exits on its own,
    // reading and dropping its output so that it never blocks on a full pipe; the application
    // object takes it, so a child still running when the application ends is stopped then.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == process->thread())
        process->setParent(application);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (notifier) {
        const int fd = m_outputFd;
        connect(notifier, &QSocketNotifier::activated, process, [notifier, fd] {
            if (!discardOutput(fd))
                notifier->setEnabled(false);
        });
        if (!discardOutput(fd))
            notifier->setEnabled(false);
    }
}

void JSONRPCClient::start()
{
    if (m_running || m_launched)
        return;

    int fds[2];
    if (!makeOutputPipe(fds))
        throw ProcessLaunchError(u"Cannot create the output pipe: "_s + qt_error_string(errno));
    int input[2];
    if (!makeInputPipe(input)) {
        const QString error = qt_error_string(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        throw ProcessLaunchError(u"Cannot create the input pipe: "_s + error);
    }
    ignoreBrokenPipeSignal();
    const int writeEnd = fds[1];
    const int inputReadEnd = input[0];
    // Runs in the child after QProcess's own redirections, right before exec.
    m_process->setChildProcessModifier([writeEnd, inputReadEnd] {
        if (::dup2(writeEnd, STDOUT_FILENO) < 0 || ::dup2(inputReadEnd, STDIN_FILENO) < 0)
            ::_exit(127);
    });
    m_process->start();
    m_process->setChildProcessModifier({});
    ::close(writeEnd); // the child holds the only write end: its closing is our end of output
    ::close(inputReadEnd); // and the only read end of its input

    if (m_process->state() == QProcess::Starting)
        m_process->waitForStarted(launchWaitMilliseconds);
    if (m_process->state() == QProcess::NotRunning) {
        ::close(fds[0]);
        ::close(input[1]);
        throw ProcessLaunchError(m_process->errorString());
    }

    const int readEnd = fds[0];
    m_outputFd = readEnd;
    m_outputNotifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, m_process);
    connect(m_outputNotifier, &QObject::destroyed, [readEnd] { ::close(readEnd); });
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &JSONRPCClient::handleOutputReadable);
    // Request lines are written straight to the child's input; only what the pipe does not take
    // at once waits for it to become writable. The pipe lives as long as the process object.
    const int inputWriteEnd = input[1];
    m_inputFd = inputWriteEnd;
    m_inputNotifier = new QSocketNotifier(inputWriteEnd, QSocketNotifier::Write, m_process);
    m_inputNotifier->setEnabled(false);
    connect(m_inputNotifier, &QObject::destroyed, [inputWriteEnd] { ::close(inputWriteEnd); });
    connect(m_inputNotifier, &QSocketNotifier::activated, this, &JSONRPCClient::handleInputWritable);
    m_childStop = new BackendChildStop(m_process, m_inputNotifier, m_outputNotifier);
    m_launched = true;
    m_running = true;
}

QCoro::Task<RPCResponse> JSONRPCClient::send(QString method, std::optional<JSONValue> params, double timeoutSeconds)
{
    if (!m_running)
        throw RPCClientError::processNotRunning();

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray line = requestLine(id, method, params); // throws before anything is written

    const std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
    const int timerId = startTimer(timeoutMilliseconds(timeoutSeconds), Qt::PreciseTimer);
    m_pending.insert(id, Pending{waiter, timerId, method});
    m_timers.insert(timerId, id);

    if (const std::optional<QString> writeError = writeRequest(id, line)) {
        takePending(id);
        m_running = false;
        failAllPendingRequests(RPCClientError::processNotRunning());
        throw RPCClientError::pipeWriteFailure(*writeError);
    }

    // From here on `this` may be gone: the call completes through the waiter alone.
    Waiter::Awaiter awaiter{waiter};
    co_await awaiter;
    if (waiter->error)
        throw *waiter->error;
    co_return std::move(*waiter->response);
}

void JSONRPCClient::stop()
{
    // A child that outlived its pipes (a failed write) is ended too, so none is left behind.
    m_stopped = true;
    if (m_childStop)
        m_childStop->begin(); // closes the input
    m_inputNotifier = nullptr;
    m_inputFd = -1;
    if (!m_running)
        return;
    m_running = false;
    failAllPendingRequests(RPCClientError::processNotRunning());
}

void JSONRPCClient::failAllPendingRequests(RPCClientError error)
{
    const QHash<QString, Pending> pending = std::exchange(m_pending, {});
    for (auto it = m_timers.constBegin(); it != m_timers.constEnd(); ++it)
        killTimer(it.key());
    m_timers.clear();
    m_unwritten.clear();
    m_pendingInput.clear();
    if (m_inputNotifier)
        m_inputNotifier->setEnabled(false);
    for (const Pending &call : pending)
        complete(call.waiter, error);
    scheduleDeliveries();
}

qint64 JSONRPCClient::processId() const
{
    return m_process ? m_process->processId() : 0;
}

BackendChildStop *JSONRPCClient::childStop() const
{
    return m_childStop.data();
}

void JSONRPCClient::timerEvent(QTimerEvent *event)
{
    const auto it = m_timers.constFind(event->timerId());
    if (it == m_timers.constEnd()) {
        QObject::timerEvent(event);
        return;
    }
    const QString id = it.value();
    if (std::optional<Pending> call = takePending(id)) {
        m_timedOut.append({id, call->method});
        if (m_timedOut.size() > lateAnswersKept)
            m_timedOut.removeFirst();
        complete(call->waiter, RPCClientError::timeout());
        scheduleDeliveries();
    }
}

std::optional<JSONRPCClient::Pending> JSONRPCClient::takePending(const QString &id)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return std::nullopt;
    Pending call = std::move(it.value());
    m_pending.erase(it);
    if (m_timers.remove(call.timerId))
        killTimer(call.timerId);
    return call;
}

void JSONRPCClient::complete(const std::shared_ptr<Waiter> &waiter, RPCResponse response)
{
    Q_ASSERT(!waiter->completed);
    waiter->completed = true;
    waiter->response = std::move(response);
    deliver([waiter] { waiter->resume(); });
}

void JSONRPCClient::complete(const std::shared_ptr<Waiter> &waiter, RPCClientError error)
{
    Q_ASSERT(!waiter->completed);
    waiter->completed = true;
    waiter->error = std::move(error);
    deliver([waiter] { waiter->resume(); });
}

void JSONRPCClient::deliver(std::function<void()> delivery)
{
    m_deliveries->queue.push_back(std::move(delivery));
}

void JSONRPCClient::runDeliveriesNow()
{
    Deliveries::run(m_deliveries);
}

void JSONRPCClient::scheduleDeliveries()
{
    Deliveries::schedule(m_deliveries);
}

void JSONRPCClient::handleOutputReadable()
{
    if (readOutput())
        handleEndOfOutput();
    else
        runDeliveriesNow();
}

// Reads in one go the bytes the pipe holds and splits them into lines. True when the output
// has ended.
bool JSONRPCClient::readOutput()
{
    if (m_outputFd < 0)
        return false;
    // Reads until the pipe has nothing more (a read that fills less than it asked for), in
    // chunks that grow with the line being received; at most about a pipe's worth per call.
    qsizetype total = 0;
    for (;;) {
        const qsizetype kept = m_buffer.size();
        const qsizetype chunk = qBound(minimumReadSize, kept, qsizetype(outputPipeSize));
        // Read straight behind the bytes already kept: one copy, and only new bytes are searched.
        m_buffer.resize(kept + chunk);
        const ssize_t read = readRetrying(m_outputFd, m_buffer.data() + kept, chunk);
        m_buffer.resize(kept + qMax<qsizetype>(read, 0));
        if (read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (total > 0)
                drainBuffer();
            return true; // the end, or a pipe that can no longer be read
        }
        if (read > 0)
            total += read;
        if (read < chunk || total >= outputPipeSize)
            break;
    }
    if (total > 0)
        drainBuffer();
    return false;
}

void JSONRPCClient::drainBuffer()
{
    qsizetype lineStart = 0;
    for (;;) {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const void *lineFeed =
            size > m_scanned ? std::memchr(data + m_scanned, '\n', size_t(size - m_scanned)) : nullptr;
        if (!lineFeed) {
            m_scanned = size;
            break;
        }
        const qsizetype lineEnd = static_cast<const char *>(lineFeed) - data;
        const QByteArrayView line(data + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        m_scanned = lineStart;
        if (m_skippingLongLine) {
            m_skippingLongLine = false; // the rest of a line already reported as too long
            continue;
        }
        if (line.size() > m_maximumLineLength) {
            logDecodeFailure(JSONCodingError(JSONCodingError::Kind::DataCorrupted,
                                             u"The line is longer than %1 bytes."_s.arg(m_maximumLineLength)));
            continue;
        }
        handleLine(line);
    }

    if (!m_skippingLongLine && m_buffer.size() - lineStart > m_maximumLineLength) {
        logDecodeFailure(JSONCodingError(JSONCodingError::Kind::DataCorrupted,
                                         u"The line is longer than %1 bytes."_s.arg(m_maximumLineLength)));
        m_skippingLongLine = true;
    }
    if (m_skippingLongLine || (lineStart == m_buffer.size() && m_buffer.capacity() > (qsizetype(1) << 20))) {
        m_buffer = QByteArray(); // give back the memory of a long line
        m_scanned = 0;
    } else if (lineStart > 0) {
        m_buffer.remove(0, lineStart);
        m_scanned -= lineStart;
    }
}

void JSONRPCClient::handleLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;

    // A response is read in place with simdjson; notifications and anything the fast reader
    // declines are read with Qt's reader below.
    if (m_reader == ResponseReader::Simdjson) {
        if (const std::shared_ptr<const JSONDocument> parsed = JSONDocument::parse(line)) {
            const JSONNode root = parsed->root();
            if (root.isObject() && !(root.member("jsonrpc"_L1).isString() && root.member("method"_L1).isString())) {
                RPCResponse response;
                try {
                    response = RPCResponse::fromJson(root);
                } catch (const JSONCodingError &error) {
                    logDecodeFailure(error);
                    return;
                }
                handleResponse(std::move(response));
                return;
            }
        }
    }

    QJsonValue document;
    try {
        document = JSONText::parse(line);
    } catch (const JSONCodingError &error) {
        logDecodeFailure(error);
        return;
    }

    // Notifications first.
    if (document.isObject()) {
        const QJsonObject object = document.toObject();
        const QJsonValue jsonrpc = object.value("jsonrpc"_L1);
        const QJsonValue method = object.value("method"_L1);
        if (jsonrpc.isString() && method.isString()) {
            const QString name = method.toString();
            if (name == "progress"_L1 && progressHandler) {
                std::optional<LyrantisProgress> progress;
                try {
                    progress = ProgressNotification::fromJson(document).params;
                } catch (const JSONCodingError &) { }
                if (progress) {
                    deliver([handler = progressHandler, progress = std::move(*progress)] { handler(progress); });
                    return;
                }
            } else if (name == "stream_text"_L1 && streamTextHandler) {
                const QJsonValue text = object.value("params"_L1).toObject().value("text"_L1);
                if (text.isString())
                    deliver([handler = streamTextHandler, text = text.toString()] { handler(text); });
                return;
            }
        }
    }

    RPCResponse response;
    try {
        response = RPCResponse::fromJson(document);
    } catch (const JSONCodingError &error) {
        logDecodeFailure(error);
        return;
    }
    handleResponse(std::move(response));
}

void JSONRPCClient::handleResponse(RPCResponse response)
{
    if (!response.id)
        return;
    std::optional<Pending> call = takePending(*response.id);
    if (!call) {
        const auto late = std::find_if(m_timedOut.cbegin(), m_timedOut.cend(),
                                       [&](const auto &entry) { return entry.first == *response.id; });
        if (late == m_timedOut.cend())
            return;
        const QString method = late->second;
        m_timedOut.erase(late);
        if (lateAnswerHandler)
            deliver([handler = lateAnswerHandler, method, response = std::move(response)] { handler(method, response); });
        return;
    }
    if (response.error)
        complete(call->waiter, RPCClientError::serverError(*response.error));
    else
        complete(call->waiter, std::move(response));
}

// The child exited or failed to start after start() returned. Its output has ended too,
// unless something it started still holds the pipe; what it wrote is in the pipe and read first.
void JSONRPCClient::handleProcessGone()
{
    if (m_outputEnded || !m_launched)
        return;
    readOutput();
    handleEndOfOutput();
}

void JSONRPCClient::handleEndOfOutput()
{
    if (m_outputEnded || !m_launched)
        return;
    m_outputEnded = true;
    // Closes the read end: anything still writing to the pipe gets EPIPE rather than a full pipe.
    m_outputNotifier->setEnabled(false);
    std::exchange(m_outputNotifier, nullptr)->deleteLater(); // may be inside its own signal
    m_outputFd = -1;
    if (!m_stopped) // after stop() the end is expected
        AppLog::error(u"[RPCClient] Backend stdout closed (EOF)."_s);
    m_running = false;
    m_buffer = QByteArray();
    m_scanned = 0;
    m_skippingLongLine = false;
    failAllPendingRequests(RPCClientError::processNotRunning());
    deliver([client = QPointer<JSONRPCClient>(this)] {
        if (client)
            Q_EMIT client->outputClosed();
    });
    runDeliveriesNow();
}

void JSONRPCClient::handleProcessError(QProcess::ProcessError error)
{
    if (!m_launched)
        return; // a launch failure within start() is thrown there
    if (error == QProcess::FailedToStart) {
        handleProcessGone();
    } else if (error == QProcess::WriteError) {
        failWrite(m_process->errorString());
        runDeliveriesNow();
    }
}

std::optional<QString> JSONRPCClient::writeRequest(const QString &id, const QByteArray &line)
{
    qsizetype written = 0;
    if (m_pendingInput.isEmpty()) {
        const ssize_t result = writeRetrying(m_inputFd, line.constData(), line.size());
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return qt_error_string(errno);
        written = qMax<qsizetype>(result, 0);
        if (written == line.size())
            return std::nullopt;
    }
    // The rest waits for the pipe: the call's line counts as unwritten until it is all taken.
    m_pendingInput.append(QByteArrayView(line).sliced(written));
    m_unwritten.emplace_back(id, line.size() - written);
    m_inputNotifier->setEnabled(true);
    return std::nullopt;
}

void JSONRPCClient::handleInputWritable()
{
    while (!m_pendingInput.isEmpty()) {
        const ssize_t written = writeRetrying(m_inputFd, m_pendingInput.constData(), m_pendingInput.size());
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            failWrite(qt_error_string(errno));
            runDeliveriesNow();
            return;
        }
        m_pendingInput.remove(0, written);
        handleBytesWritten(written);
    }
    m_inputNotifier->setEnabled(false);
}

void JSONRPCClient::handleBytesWritten(qint64 bytes)
{
    while (bytes > 0 && !m_unwritten.empty()) {
        auto &front = m_unwritten.front();
        const qint64 taken = qMin(bytes, front.second);
        front.second -= taken;
        bytes -= taken;
        if (front.second == 0)
            m_unwritten.pop_front();
    }
}

void JSONRPCClient::failWrite(const QString &writeError)
{
    // The pipe refused the lines still in the write buffer; calls already written wait no more.
    m_running = false;
    m_pendingInput.clear();
    if (m_inputNotifier)
        m_inputNotifier->setEnabled(false);
    const std::deque<std::pair<QString, qint64>> unwritten = std::exchange(m_unwritten, {});
    for (const auto &[id, bytes] : unwritten)
        if (std::optional<Pending> call = takePending(id))
            complete(call->waiter, RPCClientError::pipeWriteFailure(writeError));
    failAllPendingRequests(RPCClientError::processNotRunning());
}
