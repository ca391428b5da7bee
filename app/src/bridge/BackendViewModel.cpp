#include "BackendViewModel.h"

#include "AppLog.h"
#include "JSONRPCClient.h"
#include "ProcessLaunchError.h"
#include "RPCClientError.h"
#include "generation/core/SongGenerationQueue.h"
#include "records/RecordCoding.h"
#include "records/RecordReadError.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <signal.h>

using namespace Qt::StringLiterals;

// One restart attempt, shared by every call that found the backend gone meanwhile.
struct BackendViewModel::ReconnectFlight
{
    QPromise<void> promise;
    QFuture<void> finished;
};

namespace {

const QString backendModule = u"lyrantis.rpc_server"_s;
const QString relaunchText = u"Backend crashed and could not be restarted. Please relaunch the app."_s;
constexpr double startupWaits[] = {1, 2, 3, 5, 8, 10, 15};
constexpr int startupPolls = int(std::size(startupWaits));

// ---- reading results ---------------------------------------------------------------------

template <typename T>
T decodeResult(const RPCResponse &response)
{
    if (!response.result)
        throw RPCClientError::invalidResponse();
    return RecordCoding::decode<T>(*response.result);
}

std::optional<std::optional<SourceStatusInfo>> readSourceStatus(const JSONValue &result)
{
    return std::optional<SourceStatusInfo>(RecordCoding::decode<SourceStatusInfo>(result));
}

// Categories mapped to the well-formed feeds of their lists; anything else is left out.
std::optional<DefaultFeedMap> readDefaultFeeds(const JSONValue &result)
{
    if (!result.isObject())
        return std::nullopt;
    DefaultFeedMap feeds;
    const QJsonObject object = result.qt().toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isArray())
            continue;
        QList<FeedInfo> list;
        const QJsonArray elements = it.value().toArray();
        for (const QJsonValue &element : elements) {
            const QJsonObject feed = element.toObject();
            const QJsonValue name = feed.value("name"_L1);
            const QJsonValue url = feed.value("url"_L1);
            if (element.isObject() && name.isString() && url.isString()) {
                FeedInfo info;
                info.name = name.toString();
                info.url = url.toString();
                list.append(std::move(info));
            }
        }
        feeds.insert(it.key(), std::move(list));
    }
    return feeds;
}

// Entries with a text name, description and pip extra and a flag `installed`, sorted by id.
std::optional<QList<OptionalFeature>> readOptionalFeatures(const JSONValue &result)
{
    if (!result.isObject())
        return std::nullopt;
    QList<OptionalFeature> features;
    const QJsonObject object = result.qt().toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue name = entry.value("name"_L1);
        const QJsonValue description = entry.value("description"_L1);
        const QJsonValue pipExtra = entry.value("pip_extra"_L1);
        const QJsonValue installed = entry.value("installed"_L1);
        if (!it.value().isObject() || !name.isString() || !description.isString() || !pipExtra.isString()
            || !installed.isBool())
            continue;
        features.append(OptionalFeature{it.key(), name.toString(), description.toString(), pipExtra.toString(),
                                        installed.toBool()});
    }
    std::sort(features.begin(), features.end(),
              [](const OptionalFeature &a, const OptionalFeature &b) { return a.id < b.id; });
    return features;
}

std::optional<JSONValue> objectMember(const RPCResponse &response, const QString &key)
{
    if (!response.result || !response.result->isObject())
        return std::nullopt;
    return response.result->member(key);
}

std::optional<QString> stringMember(const RPCResponse &response, const QString &key)
{
    const std::optional<JSONValue> value = objectMember(response, key);
    return value ? value->stringValue() : std::nullopt;
}

// A JSON number cut toward zero; 0 for anything else and for numbers beyond 64 bits.
qint64 wholeCount(const std::optional<JSONValue> &value)
{
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return 0;
    const double whole = std::trunc(*number);
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (whole >= limit || whole < -limit)
        return 0;
    return qint64(whole);
}

RPCResponse wholeResponse(const RPCResponse &response)
{
    return response;
}

QString readContent(const RPCResponse &response)
{
    const std::optional<QString> content = stringMember(response, u"content"_s);
    if (!content)
        throw RPCClientError::invalidResponse();
    return *content;
}

bool readFavorited(const RPCResponse &response)
{
    const std::optional<JSONValue> favorited = objectMember(response, u"favorited"_s);
    const std::optional<bool> flag = favorited ? favorited->boolValue() : std::nullopt;
    if (!flag)
        throw RPCClientError::invalidResponse();
    return *flag;
}

BackendViewModel::LibraryImportCounts readImportCounts(const RPCResponse &response)
{
    if (!response.result || !response.result->isObject())
        throw RPCClientError::invalidResponse();
    return {wholeCount(response.result->member(u"imported"_s)),
            wholeCount(response.result->member(u"skipped_duplicates"_s))};
}

BackendViewModel::MIDIExport readMIDIExport(const RPCResponse &response)
{
    const std::optional<JSONValue> song = objectMember(response, u"song"_s);
    if (!song)
        throw RPCClientError::invalidResponse();
    return {RecordCoding::decode<Song>(*song), stringMember(response, u"midi_path"_s).value_or(QString())};
}

// The new articles of every source: each number member cut toward zero, the sum held
// at the 64-bit limits instead of wrapping.
qint64 readNewArticleCount(const RPCResponse &response)
{
    if (!response.result || !response.result->isObject())
        throw RPCClientError::invalidResponse();
    qint64 total = 0;
    const QJsonObject counts = response.result->qt().toObject();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const qint64 count = wholeCount(JSONValue::fromQt(it.value()));
        if (__builtin_add_overflow(total, count, &total))
            total = count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return total;
}

JSONValue stringArray(const QStringList &texts)
{
    JSONValue array = JSONValue::array();
    for (const QString &text : texts)
        array.append(text);
    return array;
}

JSONValue objectOf(const QMap<QString, JSONValue> &members)
{
    JSONValue object = JSONValue::object();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

JSONValue idParams(const QString &key, const QString &id)
{
    return JSONValue::object({{key, id}});
}

// ---- reading large lists ---------------------------------------------------------------------

constexpr qsizetype concurrentListSize = 2000;

template <typename R>
struct DecodedList
{
    QList<R> records;
    bool sameAsBefore = false; // equal to the list passed in as `before`
};

// Reads a JSON array of records and compares it with `before`. A large one (a library of
// thousands of songs) is read and compared in slices on worker threads, so the GUI thread
// neither blocks on it nor waits for one core; the outcome is the same as reading it in one
// go, including the error of the first bad element.
template <typename R>
QCoro::Task<DecodedList<R>> decodeListConcurrently(JSONValue value, QList<R> before)
{
    if (!value.isArray() || value.size() < concurrentListSize) {
        DecodedList<R> decoded{RecordCoding::decodeList<R>(value), false};
        decoded.sameAsBefore = decoded.records == before;
        co_return decoded;
    }

    struct Slice
    {
        QList<R> records;
        bool same = false;
        std::exception_ptr error;
    };
    const QJsonArray array = value.qt().toArray();
    const qsizetype count = array.size();
    const int slices = qBound(1, QThread::idealThreadCount(), 16);
    auto results = std::make_shared<std::vector<Slice>>(size_t(slices));
    auto remaining = std::make_shared<std::atomic<int>>(slices);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> finished = promise->future();
    promise->start();
    for (int slice = 0; slice < slices; ++slice) {
        const qsizetype begin = count * slice / slices;
        const qsizetype end = count * (slice + 1) / slices;
        // Each worker holds its own copies (shared data, atomically counted) and only reads them.
        QThreadPool::globalInstance()->start([array, before, begin, end, slice, results, remaining, promise] {
            // Built locally and stored once: the slots of neighbouring slices share cache lines.
            Slice out;
            try {
                out.records.reserve(end - begin);
                for (qsizetype i = begin; i < end; ++i) {
                    try {
                        out.records.append(RecordCoding::decode<R>(array.at(i)));
                    } catch (const RecordReadError &error) {
                        throw error.inElement(i);
                    }
                }
                out.same = before.size() == array.size()
                    && std::equal(out.records.cbegin(), out.records.cend(), before.cbegin() + begin);
            } catch (...) {
                out.error = std::current_exception();
            }
            (*results)[size_t(slice)] = std::move(out);
            if (remaining->fetch_sub(1) == 1)
                promise->finish();
        });
    }
    co_await finished;

    DecodedList<R> decoded;
    decoded.records.reserve(count);
    decoded.sameAsBefore = true;
    for (Slice &slice : *results) {
        if (slice.error)
            std::rethrow_exception(slice.error);
        decoded.records.append(std::move(slice.records));
        decoded.sameAsBefore = decoded.sameAsBefore && slice.same;
    }
    co_return decoded;
}

// ---- children that must not outlive the application -----------------------------------------

// State letter and start time (in clock ticks since boot) of a process, from /proc.
std::optional<std::pair<char, QByteArray>> processState(qint64 pid)
{
    QFile file(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // After the name: state is field 3 of the file, start time field 22.
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    return std::make_pair(fields[0].at(0), fields[19]);
}

} // namespace

// ---- construction and state ------------------------------------------------------------------

BackendViewModel::BackendViewModel(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BackendViewModel::shutdown);
}

// The client is released, not stopped: its child keeps running, and calls still waiting
// on it get their answers.
BackendViewModel::~BackendViewModel() = default;

template <typename T>
void BackendViewModel::assign(T &member, std::type_identity_t<T> value, ChangeSignal changed)
{
    if (member == value)
        return;
    std::swap(member, value);
    Q_EMIT(this->*changed)(); // the replaced value goes after the listeners have the new one
}

void BackendViewModel::setStreamingText(const QString &text)
{
    assign(m_streamingText, text, &BackendViewModel::streamingTextChanged);
}

void BackendViewModel::setIsStreaming(bool streaming)
{
    assign(m_isStreaming, streaming, &BackendViewModel::isStreamingChanged);
}

void BackendViewModel::setLastChatSong(const std::optional<Song> &song)
{
    assign(m_lastChatSong, song, &BackendViewModel::lastChatSongChanged);
}

void BackendViewModel::setLibrarySongs(const QList<SongSummary> &songs)
{
    assign(m_librarySongs, songs, &BackendViewModel::librarySongsChanged);
}

void BackendViewModel::setSongQueue(SongGenerationQueue *queue)
{
    m_songQueue = queue;
}

SongGenerationQueue *BackendViewModel::songQueue() const
{
    return m_songQueue.data();
}

void BackendViewModel::setIsConnected(bool connected)
{
    assign(m_isConnected, connected, &BackendViewModel::isConnectedChanged);
}

void BackendViewModel::setErrorMessage(std::optional<QString> message)
{
    assign(m_errorMessage, std::move(message), &BackendViewModel::errorMessageChanged);
}

void BackendViewModel::setStatus(std::optional<BackendStatus> status)
{
    assign(m_status, std::move(status), &BackendViewModel::statusChanged);
}

void BackendViewModel::setIsAutoIngesting(bool value)
{
    assign(m_isAutoIngesting, value, &BackendViewModel::isAutoIngestingChanged);
}

void BackendViewModel::setIsThinking(bool value)
{
    assign(m_isThinking, value, &BackendViewModel::isThinkingChanged);
}

void BackendViewModel::setInstallingExtra(std::optional<QString> extra)
{
    assign(m_installingExtra, std::move(extra), &BackendViewModel::installingExtraChanged);
}

void BackendViewModel::clearProgress()
{
    assign(m_progressStage, QString(), &BackendViewModel::progressStageChanged);
    assign(m_progressPercent, 0.0, &BackendViewModel::progressPercentChanged);
    assign(m_progressMessage, QString(), &BackendViewModel::progressMessageChanged);
}

// The client already calls its handlers on the GUI thread, in line order; the state is applied
// at once so that a notification is visible before the response that follows it completes.
void BackendViewModel::applyProgress(const LyrantisProgress &progress)
{
    assign(m_progressStage, progress.stage, &BackendViewModel::progressStageChanged);
    assign(m_progressPercent, progress.percent, &BackendViewModel::progressPercentChanged);
    assign(m_progressMessage, progress.message, &BackendViewModel::progressMessageChanged);
    if (m_songQueue)
        m_songQueue->updateActiveJobProgress(progress.percent, progress.stage, progress.message);
}

void BackendViewModel::appendStreamedText(const QString &text)
{
    if (!text.isEmpty()) {
        m_streamingText += text;
        Q_EMIT streamingTextChanged();
    }
    setIsStreaming(true);
}

// ---- supervision -----------------------------------------------------------------------------

void BackendViewModel::start()
{
    // One backend per data folder: a running child is kept.
    if (m_shuttingDown || (m_client && m_client->isRunning()))
        return;

    const QString root = m_locator.projectRoot();
    const QString python = BackendLocator::interpreterPath(root);
    if (!QFileInfo::exists(python)) {
        const QString message = u"Python venv not found at "_s + python;
        setErrorMessage(message);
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
    QPointer<BackendViewModel> self(this);
    client->progressHandler = [self](LyrantisProgress progress) {
        if (self)
            self->applyProgress(progress);
    };
    client->streamTextHandler = [self](QString text) {
        if (self)
            self->appendStreamedText(text);
    };
    try {
        client->start();
    } catch (const AppError &error) {
        setErrorMessage(u"Failed to start backend: "_s + error.localizedDescription());
        AppLog::error(u"Failed to start backend: "_s + error.description());
        return;
    }

    releaseClient(false);
    m_client = std::move(client);
    trackChild(m_client->processId());
    AppLog::info(u"Backend started"_s);
    runStartupPoll();
}

void BackendViewModel::stop()
{
    releaseClient(true);
    setIsConnected(false);
}

void BackendViewModel::releaseClient(bool stopChild)
{
    const ClientHandle client = std::exchange(m_client, nullptr);
    // Stopping fails the calls waiting on it; otherwise each of them keeps the client
    // until its own answer has come.
    if (client && stopChild && client->isRunning())
        client->stop();
}

void BackendViewModel::trackChild(qint64 pid)
{
    m_children.removeIf([](const TrackedChild &child) { return !isTrackedChildAlive(child); });
    if (const auto state = processState(pid))
        m_children.append(TrackedChild{pid, state->second});
}

bool BackendViewModel::isTrackedChildAlive(const TrackedChild &child)
{
    const auto state = processState(child.pid);
    return state && state->second == child.startTime && state->first != 'Z' && state->first != 'X';
}

void BackendViewModel::shutdown()
{
    if (m_shuttingDown)
        return;
    m_shuttingDown = true; // no restarts from here on
    releaseClient(true);
    setIsConnected(false);

    QList<TrackedChild> alive;
    for (const TrackedChild &child : std::as_const(m_children)) {
        if (isTrackedChildAlive(child)) {
            ::kill(pid_t(child.pid), SIGTERM);
            alive.append(child);
        }
    }
    QElapsedTimer grace;
    grace.start();
    while (!alive.isEmpty() && grace.elapsed() < shutdownGraceMs) {
        QThread::msleep(10);
        alive.removeIf([](const TrackedChild &child) { return !isTrackedChildAlive(child); });
    }
    for (const TrackedChild &child : std::as_const(alive)) {
        if (isTrackedChildAlive(child))
            ::kill(pid_t(child.pid), SIGKILL);
    }
    m_children.clear();
}

QCoro::Task<> BackendViewModel::sleepFor(double seconds, Wait kind)
{
    Q_UNUSED(kind);
    const auto duration = std::chrono::milliseconds(qRound64(seconds * m_waitScale * 1000));
    auto pause = QCoro::sleepFor(duration);
    co_await pause;
}

QCoro::Task<> BackendViewModel::runStartupPoll()
{
    QPointer<BackendViewModel> self(this);
    try {
        for (int poll = 0; poll < startupPolls; ++poll) {
            if (!self)
                co_return;
            auto pause = self->sleepFor(startupWaits[poll], Wait::startupPoll);
            co_await pause;
            if (!self)
                co_return;
            auto status = self->fetchStatus();
            co_await status;
            if (!self)
                co_return;
            if (self->m_isConnected) {
                try {
                    auto ingest = self->autoIngest();
                    co_await ingest;
                } catch (...) {
                    // logged by autoIngest
                }
                if (!self)
                    co_return;
                auto contacts = self->listContacts();
                co_await contacts;
                if (!self)
                    co_return;
                auto strategies = self->listStrategies();
                co_await strategies;
                co_return;
            }
            if (poll + 1 < startupPolls)
                AppLog::info(u"Backend not ready yet, retrying in "_s + QString::number(startupWaits[poll + 1], 'f', 1)
                             + u"s..."_s);
            else
                self->setErrorMessage(u"Backend timed out during startup"_s);
        }
    } catch (const std::exception &error) {
        AppLog::error(u"Backend start-up poll ended: "_s + QString::fromUtf8(error.what()));
    }
}

// Each call holds the client it was written to until it completes, so a client released
// meanwhile without being stopped still delivers the call's own answer.
QCoro::Task<RPCResponse> BackendViewModel::send(QString method, std::optional<JSONValue> params, double timeout)
{
    QPointer<BackendViewModel> self(this);
    ClientHandle client = m_client;
    if (!client) {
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
    // The backend went away while the call waited (or before it was written).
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
    auto retry = current->send(method, params, timeout);
    co_return co_await retry;
}

QCoro::Task<> BackendViewModel::attemptReconnect()
{
    std::shared_ptr<ReconnectFlight> flight = m_reconnectFlight;
    if (!flight) {
        if (m_shuttingDown)
            throw RPCClientError::processNotRunning();
        if (m_reconnectAttempts >= maxReconnectAttempts) {
            setErrorMessage(relaunchText);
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

QCoro::Task<> BackendViewModel::runReconnect(std::shared_ptr<ReconnectFlight> flight)
{
    QPointer<BackendViewModel> self(this);
    try {
        const int attempt = ++m_reconnectAttempts;
        const QString count = QString::number(attempt) + u'/' + QString::number(maxReconnectAttempts);
        AppLog::info(u"Backend disconnected — reconnect attempt "_s + count);
        setErrorMessage(u"Reconnecting to backend ("_s + count + u")..."_s);
        releaseClient(true);
        setIsConnected(false);

        auto backoff = sleepFor(attempt * 0.5, Wait::reconnectBackoff);
        co_await backoff;
        if (self) {
            self->m_awaitingRestartConfirmation = true;
            self->start();
            auto settle = self->sleepFor(1.0, Wait::reconnectSettle);
            co_await settle;
            if (self && self->m_isConnected)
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
void BackendViewModel::confirmRestart()
{
    if (!m_awaitingRestartConfirmation)
        return;
    m_awaitingRestartConfirmation = false;
    m_reconnectAttempts = 0;
    AppLog::info(u"Backend reconnected successfully"_s);
    setErrorMessage(std::nullopt);
}

// ---- start-up operations ---------------------------------------------------------------------

QCoro::Task<> BackendViewModel::fetchStatus()
{
    QPointer<BackendViewModel> self(this);
    try {
        auto call = send(u"status"_s, std::nullopt, 10);
        const RPCResponse response = co_await call;
        if (!response.result || !self)
            co_return;
        BackendStatus status = RecordCoding::decode<BackendStatus>(*response.result);
        self->setStatus(std::move(status));
        self->setIsConnected(true);
        self->setErrorMessage(std::nullopt);
        self->confirmRestart();
    } catch (const AppError &error) {
        if (self) {
            self->setIsConnected(false);
            self->setErrorMessage(u"Connection failed: "_s + error.localizedDescription());
        }
    }
}

QCoro::Task<> BackendViewModel::autoIngest()
{
    QPointer<BackendViewModel> self(this);
    setIsAutoIngesting(true);
    try {
        auto call = send(u"auto_ingest"_s, std::nullopt, 600);
        const RPCResponse response = co_await call;
        if (response.result) {
            const IngestResult result = RecordCoding::decode<IngestResult>(*response.result);
            AppLog::info(u"Auto-ingest: "_s + QString::number(result.chunksCreated) + u" new chunks (total: "_s
                         + QString::number(result.totalChunks) + u')');
        }
    } catch (const AppError &error) {
        AppLog::error(u"Auto-ingest failed: "_s + error.description());
        if (self)
            self->setIsAutoIngesting(false);
        throw;
    }
    if (!self)
        co_return;
    auto status = self->fetchStatus();
    co_await status;
    if (self)
        self->setIsAutoIngesting(false);
}

template <typename T>
QCoro::Task<> BackendViewModel::refresh(QString name, QString method, double timeout, T BackendViewModel::*member,
                                        ChangeSignal changed, std::optional<T> (*read)(const JSONValue &))
{
    QPointer<BackendViewModel> self(this);
    try {
        auto call = send(method, std::nullopt, timeout);
        const RPCResponse response = co_await call;
        if (!response.result)
            co_return;
        std::optional<T> value = read(*response.result);
        if (value && self)
            self->assign(self->*member, std::move(*value), changed);
    } catch (const AppError &error) {
        AppLog::error(name + u" failed: "_s + error.description());
    }
}

template <typename R>
QCoro::Task<> BackendViewModel::refreshList(QString name, QString method, double timeout,
                                            QList<R> BackendViewModel::*member, ChangeSignal changed)
{
    QPointer<BackendViewModel> self(this);
    try {
        auto call = send(method, std::nullopt, timeout);
        const RPCResponse response = co_await call;
        if (!response.result)
            co_return;
        if (!self)
            co_return;
        const QList<R> before = self->*member;
        auto read = decodeListConcurrently<R>(*response.result, before);
        DecodedList<R> decoded = co_await read;
        if (!self)
            co_return;
        QList<R> &current = self->*member;
        if (!current.isSharedWith(before)) { // replaced meanwhile: compare with what is there now
            self->assign(current, std::move(decoded.records), changed);
        } else if (!decoded.sameAsBefore) {
            std::swap(current, decoded.records);
            Q_EMIT(self.data()->*changed)();
        }
    } catch (const AppError &error) {
        AppLog::error(name + u" failed: "_s + error.description());
    }
}

template <typename T>
QCoro::Task<T> BackendViewModel::request(QString method, std::optional<JSONValue> params, double timeout,
                                         T (*read)(const RPCResponse &), QList<Refresh> followUps)
{
    QPointer<BackendViewModel> self(this);
    auto call = send(std::move(method), std::move(params), timeout);
    const RPCResponse response = co_await call;
    T value = read(response);
    if (!followUps.isEmpty()) {
        auto refreshes = refreshAfter(self, std::move(followUps));
        co_await refreshes;
    }
    co_return value;
}

template <typename T>
QCoro::Task<T> BackendViewModel::requestRecord(QString method, std::optional<JSONValue> params, double timeout,
                                               QList<Refresh> followUps)
{
    return request<T>(std::move(method), std::move(params), timeout, &decodeResult<T>, std::move(followUps));
}

QCoro::Task<> BackendViewModel::refreshAfter(QPointer<BackendViewModel> self, QList<Refresh> refreshes)
{
    for (const Refresh refresh : std::as_const(refreshes)) {
        if (!self)
            co_return;
        auto running = (self.data()->*refresh)();
        co_await running;
    }
}

QCoro::Task<> BackendViewModel::listContacts()
{
    return refreshList(u"listContacts"_s, u"list_contacts"_s, 15, &BackendViewModel::m_contacts,
                       &BackendViewModel::contactsChanged);
}

QCoro::Task<> BackendViewModel::listStrategies()
{
    return refreshList(u"listStrategies"_s, u"list_strategies"_s, 10, &BackendViewModel::m_availableStrategies,
                       &BackendViewModel::availableStrategiesChanged);
}

// ---- message archive and knowledge graph ------------------------------------------------------

QCoro::Task<IngestResult> BackendViewModel::ingest(std::optional<QString> contact, std::optional<QString> since,
                                                   std::optional<qint64> limit)
{
    clearProgress();
    JSONValue params = JSONValue::object();
    if (contact)
        params.insert(u"contact"_s, *contact);
    if (since)
        params.insert(u"since"_s, *since);
    if (limit)
        params.insert(u"limit"_s, *limit);
    return requestRecord<IngestResult>(u"ingest"_s, params, 300, {&BackendViewModel::fetchStatus});
}

QCoro::Task<AnalyzeResult> BackendViewModel::analyze(bool force, std::optional<QString> since)
{
    clearProgress();
    JSONValue params = JSONValue::object();
    if (force)
        params.insert(u"force"_s, true);
    if (since)
        params.insert(u"since"_s, *since);
    return requestRecord<AnalyzeResult>(u"analyze"_s, params, 1800, {&BackendViewModel::fetchStatus});
}

QCoro::Task<GraphStats> BackendViewModel::fetchGraphStats()
{
    return requestRecord<GraphStats>(u"graph_stats"_s, std::nullopt, 60);
}

QCoro::Task<> BackendViewModel::listPeople()
{
    return refreshList(u"listPeople"_s, u"list_people"_s, 60, &BackendViewModel::m_people,
                       &BackendViewModel::peopleChanged);
}

QCoro::Task<> BackendViewModel::listThemes()
{
    return refreshList(u"listThemes"_s, u"list_themes"_s, 60, &BackendViewModel::m_themes,
                       &BackendViewModel::themesChanged);
}

QCoro::Task<> BackendViewModel::listEmotions()
{
    return refreshList(u"listEmotions"_s, u"list_emotions"_s, 60, &BackendViewModel::m_emotions,
                       &BackendViewModel::emotionsChanged);
}

QCoro::Task<ForceGraphData> BackendViewModel::fetchGraphVisualizationData(qint64 limit)
{
    return requestRecord<ForceGraphData>(u"graph_visualization_data"_s, JSONValue::object({{u"limit"_s, limit}}), 30);
}

QCoro::Task<QString> BackendViewModel::search(QString method, QString member, QString value)
{
    auto call = send(method, JSONValue::object({{member, value}}), 10);
    const RPCResponse response = co_await call;
    co_return stringMember(response, u"text"_s).value_or(u"No results."_s);
}

QCoro::Task<QString> BackendViewModel::searchPerson(QString name)
{
    return search(u"search_person"_s, u"name"_s, std::move(name));
}

QCoro::Task<QString> BackendViewModel::searchTheme(QString theme)
{
    return search(u"search_theme"_s, u"theme"_s, std::move(theme));
}

QCoro::Task<QString> BackendViewModel::searchEmotion(QString emotion)
{
    return search(u"search_emotion"_s, u"emotion"_s, std::move(emotion));
}

QCoro::Task<QList<ConversationPreview>> BackendViewModel::previewConversations(std::optional<QString> person,
                                                                               qint64 limit)
{
    JSONValue params = JSONValue::object({{u"limit"_s, limit}});
    if (person)
        params.insert(u"person"_s, *person);
    auto call = send(u"preview_conversations"_s, params, 15);
    const RPCResponse response = co_await call;
    if (!response.result)
        co_return QList<ConversationPreview>();
    co_return RecordCoding::decodeList<ConversationPreview>(*response.result);
}

// ---- songs, library and chat -----------------------------------------------------------------

QCoro::Task<QString> BackendViewModel::chatLyrantis(QString message, QList<QHash<QString, QString>> history)
{
    QPointer<BackendViewModel> self(this);
    clearProgress();
    setIsThinking(true);

    JSONValue entries = JSONValue::array();
    for (const auto &entry : std::as_const(history)) {
        JSONValue object = JSONValue::object();
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            object.insert(it.key(), it.value());
        entries.append(object);
    }
    const JSONValue params = JSONValue::object({{u"message"_s, message}, {u"history"_s, entries}});

    std::optional<Song> song;
    QString text;
    try {
        auto call = send(u"chat_lyrantis"_s, params, 300);
        const RPCResponse response = co_await call;
        if (!response.result || !response.result->isObject())
            throw RPCClientError::invalidResponse();
        const std::optional<JSONValue> songMember = response.result->member(u"song"_s);
        if (songMember && songMember->isObject())
            song = RecordCoding::decode<Song>(*songMember);
        text = stringMember(response, u"text"_s).value_or(u"No response."_s);
    } catch (...) {
        if (self)
            self->setIsThinking(false);
        throw;
    }
    if (song && self) {
        self->setLastChatSong(song);
        auto library = self->listSongs();
        co_await library;
    }
    if (self)
        self->setIsThinking(false);
    co_return text;
}

QCoro::Task<> BackendViewModel::listSongs()
{
    return refreshList(u"listSongs"_s, u"list_songs"_s, 10, &BackendViewModel::m_librarySongs,
                       &BackendViewModel::librarySongsChanged);
}

QCoro::Task<Song> BackendViewModel::songOperation(QString method, std::optional<JSONValue> params, double timeout,
                                                  bool clearsProgress, bool refreshesLibrary)
{
    if (clearsProgress)
        clearProgress();
    QList<Refresh> followUps;
    if (refreshesLibrary)
        followUps.append(&BackendViewModel::listSongs);
    return requestRecord<Song>(std::move(method), std::move(params), timeout, std::move(followUps));
}

QCoro::Task<Song> BackendViewModel::getSong(QString id)
{
    return songOperation(u"get_song"_s, idParams(u"id"_s, id), 10, false, false);
}

QCoro::Task<> BackendViewModel::deleteSong(QString id)
{
    auto call = request<RPCResponse>(u"delete_song"_s, idParams(u"id"_s, id), 10, &wholeResponse,
                                     {&BackendViewModel::listSongs});
    co_await call;
}

QCoro::Task<bool> BackendViewModel::toggleFavorite(QString id)
{
    return request<bool>(u"toggle_favorite"_s, idParams(u"id"_s, id), 10, &readFavorited,
                         {&BackendViewModel::listSongs});
}

QCoro::Task<QString> BackendViewModel::exportSong(QString id, QString format)
{
    auto call = send(u"export_song"_s, JSONValue::object({{u"id"_s, id}, {u"format"_s, format}}), 10);
    const RPCResponse response = co_await call;
    if (!response.result)
        throw RPCClientError::invalidResponse();
    if (const std::optional<QString> content = stringMember(response, u"content"_s))
        co_return *content;
    co_return QString::fromUtf8(response.result->toJson());
}

QCoro::Task<Song> BackendViewModel::updateSong(QString id, QMap<QString, JSONValue> fields)
{
    const JSONValue params = JSONValue::object({{u"id"_s, id}, {u"fields"_s, objectOf(fields)}});
    return songOperation(u"update_song"_s, params, 10, false, true);
}

QCoro::Task<QList<SongSummary>> BackendViewModel::searchSongs(QString query)
{
    auto call = send(u"search_songs"_s, idParams(u"query"_s, query), 10);
    const RPCResponse response = co_await call;
    if (!response.result)
        co_return QList<SongSummary>();
    auto read = decodeListConcurrently<SongSummary>(*response.result, {});
    DecodedList<SongSummary> decoded = co_await read;
    co_return std::move(decoded.records);
}

QCoro::Task<Song> BackendViewModel::importSongFile(QString path)
{
    return songOperation(u"import_song_file"_s, idParams(u"path"_s, path), 30, false, true);
}

QCoro::Task<BackendViewModel::AudioAnalysisResponse> BackendViewModel::analyzeAudio(QString path, bool createSong,
                                                                                    bool generateMidi)
{
    QPointer<BackendViewModel> self(this);
    clearProgress();
    JSONValue params = idParams(u"path"_s, path);
    if (createSong)
        params.insert(u"create_song"_s, true);
    if (generateMidi)
        params.insert(u"generate_midi"_s, true);
    auto call = send(u"analyze_audio"_s, params, 300);
    const RPCResponse response = co_await call;
    const std::optional<JSONValue> analysis = objectMember(response, u"analysis"_s);
    if (!analysis)
        throw RPCClientError::invalidResponse();
    AudioAnalysisResponse result{RecordCoding::decode<AudioAnalysisResult>(*analysis), std::nullopt};
    if (const std::optional<JSONValue> song = objectMember(response, u"song"_s))
        result.song = RecordCoding::decode<Song>(*song);
    if (result.song && self) {
        auto library = self->listSongs();
        co_await library;
    }
    co_return result;
}

QCoro::Task<BackendViewModel::LibraryImportCounts> BackendViewModel::importLibrary(QString path)
{
    return request<LibraryImportCounts>(u"import_library"_s, idParams(u"path"_s, path), 60, &readImportCounts,
                                        {&BackendViewModel::listSongs});
}

QCoro::Task<Song> BackendViewModel::refineSong(QString id)
{
    return songOperation(u"refine_song"_s, idParams(u"id"_s, id), 300, true, true);
}

QCoro::Task<Song> BackendViewModel::generateChords(QString id)
{
    return songOperation(u"generate_chords"_s, idParams(u"id"_s, id), 300, true, true);
}

QCoro::Task<Song> BackendViewModel::generateTabs(QString id)
{
    return songOperation(u"generate_tabs"_s, idParams(u"id"_s, id), 300, true, true);
}

QCoro::Task<BackendViewModel::MIDIExport> BackendViewModel::exportMIDI(QString id)
{
    clearProgress();
    return request<MIDIExport>(u"generate_midi"_s, idParams(u"id"_s, id), 120, &readMIDIExport,
                               {&BackendViewModel::listSongs});
}

QCoro::Task<QString> BackendViewModel::exportMusicXML(QString id)
{
    clearProgress();
    return request<QString>(u"export_musicxml"_s, idParams(u"id"_s, id), 120, &readContent);
}

QCoro::Task<Song> BackendViewModel::generateEcosystem(QString id, std::optional<QStringList> features)
{
    JSONValue params = idParams(u"id"_s, id);
    if (features)
        params.insert(u"features"_s, stringArray(*features));
    return songOperation(u"generate_ecosystem"_s, params, 300, true, true);
}

QCoro::Task<Song> BackendViewModel::generateEcosystemWithAudio(QString id, QMap<QString, JSONValue> audioMetadata)
{
    const JSONValue params = JSONValue::object({{u"id"_s, id}, {u"audio_metadata"_s, objectOf(audioMetadata)}});
    return songOperation(u"generate_ecosystem"_s, params, 300, true, true);
}

QCoro::Task<Song> BackendViewModel::enrichSong(QString id, QStringList features)
{
    const JSONValue params = JSONValue::object({{u"id"_s, id}, {u"features"_s, stringArray(features)}});
    return songOperation(u"enrich_song"_s, params, 600, true, true);
}

QCoro::Task<QString> BackendViewModel::generateAudio(QString songId, QString modelQuality, qint64 numVariants)
{
    clearProgress();
    const JSONValue params = JSONValue::object(
        {{u"song_id"_s, songId}, {u"model_quality"_s, modelQuality}, {u"num_variants"_s, numVariants}});
    auto call = send(u"generate_audio"_s, params, 30);
    const RPCResponse response = co_await call;
    if (const std::optional<QString> jobId = stringMember(response, u"job_id"_s))
        co_return *jobId;
    if (const std::optional<QString> error = stringMember(response, u"error"_s))
        throw RPCClientError::serverError(RPCErrorPayload{-1, *error, std::nullopt});
    throw RPCClientError::invalidResponse();
}

QCoro::Task<BackendViewModel::AudioJobStatus> BackendViewModel::checkAudioJob(QString jobId)
{
    auto call = send(u"check_audio_job"_s, idParams(u"job_id"_s, jobId), 15);
    const RPCResponse response = co_await call;
    if (!response.result || !response.result->isObject())
        throw RPCClientError::invalidResponse();
    co_return AudioJobStatus{stringMember(response, u"status"_s).value_or(u"unknown"_s),
                             stringMember(response, u"audio_file"_s)};
}

QCoro::Task<Song> BackendViewModel::alignLyrics(QString songId)
{
    return songOperation(u"align_lyrics"_s, idParams(u"song_id"_s, songId), 120, true, false);
}

QCoro::Task<Song> BackendViewModel::duplicateSong(QString id)
{
    return songOperation(u"duplicate_song"_s, idParams(u"id"_s, id), 15, false, true);
}

QCoro::Task<QString> BackendViewModel::exportLibrary()
{
    return request<QString>(u"export_library"_s, std::nullopt, 60, &readContent);
}

QCoro::Task<BackendViewModel::StudioHandoff> BackendViewModel::sendToStudio(QString songId,
                                                                            std::optional<QString> studioUrl)
{
    JSONValue params = idParams(u"song_id"_s, songId);
    if (studioUrl)
        params.insert(u"studio_url"_s, *studioUrl);
    auto call = send(u"send_to_studio"_s, params, 30);
    const RPCResponse response = co_await call;
    const std::optional<JSONValue> sent = objectMember(response, u"sent"_s);
    if (!sent || sent->boolValue() != std::optional<bool>(true))
        throw RPCClientError::invalidResponse();
    co_return StudioHandoff{stringMember(response, u"track_id"_s).value_or(QString()),
                            stringMember(response, u"url"_s).value_or(QString())};
}

QCoro::Task<Song> BackendViewModel::explore(JSONValue params)
{
    return songOperation(u"explore"_s, std::move(params), 600, true, false);
}

QCoro::Task<Song> BackendViewModel::createSong(JSONValue fields)
{
    return songOperation(u"create_song"_s, std::move(fields), 10, false, true);
}

// ---- sources and articles --------------------------------------------------------------------

QCoro::Task<> BackendViewModel::listContentSources()
{
    return refreshList(u"listContentSources"_s, u"list_sources"_s, 10, &BackendViewModel::m_contentSources,
                       &BackendViewModel::contentSourcesChanged);
}

QCoro::Task<> BackendViewModel::removeSource(QString id)
{
    auto call = request<RPCResponse>(u"remove_source"_s, idParams(u"source_id"_s, id), 30, &wholeResponse,
                                     {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus});
    co_await call;
}

QCoro::Task<> BackendViewModel::fetchSourceStatus()
{
    return refresh(u"fetchSourceStatus"_s, u"get_source_status"_s, 10, &BackendViewModel::m_sourceStatus,
                   &BackendViewModel::sourceStatusChanged, &readSourceStatus);
}

QCoro::Task<ContentSourceInfo> BackendViewModel::updateSource(QString id, std::optional<QString> name,
                                                              std::optional<QString> category,
                                                              std::optional<qint64> refreshInterval,
                                                              std::optional<bool> enabled)
{
    JSONValue params = idParams(u"source_id"_s, id);
    if (name)
        params.insert(u"name"_s, *name);
    if (category)
        params.insert(u"category"_s, *category);
    if (refreshInterval)
        params.insert(u"refresh_interval"_s, *refreshInterval);
    if (enabled)
        params.insert(u"enabled"_s, *enabled);
    return requestRecord<ContentSourceInfo>(u"update_source"_s, params, 10, {&BackendViewModel::listContentSources});
}

QCoro::Task<qint64> BackendViewModel::refreshAllSources()
{
    clearProgress();
    return request<qint64>(u"refresh_all_sources"_s, std::nullopt, 600, &readNewArticleCount,
                           {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus,
                            &BackendViewModel::listStrategies});
}

QCoro::Task<ArticleInfo> BackendViewModel::addURLArticle(QString url, QString category)
{
    clearProgress();
    return requestRecord<ArticleInfo>(u"add_url_article"_s,
                                      JSONValue::object({{u"url"_s, url}, {u"category"_s, category}}), 120,
                                      {&BackendViewModel::fetchSourceStatus, &BackendViewModel::listStrategies});
}

QCoro::Task<ArticleInfo> BackendViewModel::addTextArticle(QString text, QString title, QString category)
{
    const JSONValue params = JSONValue::object({{u"text"_s, text}, {u"title"_s, title}, {u"category"_s, category}});
    return requestRecord<ArticleInfo>(u"add_text_article"_s, params, 120,
                                      {&BackendViewModel::fetchSourceStatus, &BackendViewModel::listStrategies});
}

QCoro::Task<> BackendViewModel::fetchDefaultFeeds()
{
    return refresh(u"fetchDefaultFeeds"_s, u"get_default_feeds"_s, 10, &BackendViewModel::m_defaultFeeds,
                   &BackendViewModel::defaultFeedsChanged, &readDefaultFeeds);
}

QCoro::Task<ContentSourceInfo> BackendViewModel::addSource(QString type, std::optional<QString> url, QString name,
                                                           QString category, qint64 refreshInterval)
{
    JSONValue params = JSONValue::object(
        {{u"type"_s, type}, {u"name"_s, name}, {u"category"_s, category}, {u"refresh_interval"_s, refreshInterval}});
    if (url)
        params.insert(u"url"_s, *url);
    return requestRecord<ContentSourceInfo>(u"add_source"_s, params, 30, {&BackendViewModel::listContentSources});
}

// ---- configuration and optional features -----------------------------------------------------

QCoro::Task<ConfigResponse> BackendViewModel::getConfig()
{
    return requestRecord<ConfigResponse>(u"get_config"_s, std::nullopt, 10);
}

QCoro::Task<ConfigResponse> BackendViewModel::setConfig(QMap<QString, JSONValue> updates)
{
    return requestRecord<ConfigResponse>(u"set_config"_s, objectOf(updates), 10, {&BackendViewModel::fetchStatus});
}

QCoro::Task<> BackendViewModel::checkOptionalDeps()
{
    return refresh(u"checkOptionalDeps"_s, u"check_optional_deps"_s, 15, &BackendViewModel::m_optionalFeatures,
                   &BackendViewModel::optionalFeaturesChanged, &readOptionalFeatures);
}

QCoro::Task<> BackendViewModel::installOptionalDep(QString extra)
{
    QPointer<BackendViewModel> self(this);
    setInstallingExtra(extra);
    bool installed = false;
    try {
        auto call = send(u"install_optional_dep"_s, idParams(u"extra"_s, extra), 600);
        const RPCResponse response = co_await call;
        installed = stringMember(response, u"status"_s) == std::optional<QString>(u"ok"_s);
    } catch (...) {
        if (self)
            self->setInstallingExtra(std::nullopt);
        throw;
    }
    if (installed && self) {
        auto features = self->checkOptionalDeps();
        co_await features;
    }
    if (self)
        self->setInstallingExtra(std::nullopt);
    if (!installed)
        throw RPCClientError::invalidResponse();
}
