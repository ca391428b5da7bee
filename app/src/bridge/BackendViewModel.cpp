/*
 * Turns each operation of the app into one JSON-RPC call to the backend child and publishes what
 * comes back as properties with change signals. A call goes from an operation through send, where
 * methods that change data pass through WritePolicy, then sendOnce, and on to the
 * BackendSupervisor, which reaches back into this object through SupervisorHost for its waits,
 * status polls, progress and late answers. Answers are either decoded and returned, or assigned to
 * a field of the private State, or followed by refresh calls that reload published lists. Every
 * coroutine keeps a QPointer to the object and checks it after each co_await, because the object
 * can be destroyed while a call waits. The destructor closes the supervisor first, then ends the
 * waits, then releases the requests waiting for the start.
 */
#include "BackendViewModel.h"

#include "AppLog.h"
#include "BackendViewModelResults.h"
#include "GenerationProgressSink.h"
#include "OptionalFeature.h"
#include "OwnedWaits.h"
#include "RPCClientError.h"
#include "WritePolicy.h"
#include "records/AnalyzeResult.h"
#include "records/ArticleInfo.h"
#include "records/AudioAnalysisResult.h"
#include "records/BackendStatus.h"
#include "records/ConcurrentListReader.h"
#include "records/ConfigResponse.h"
#include "records/ContentSourceInfo.h"
#include "records/ConversationPreview.h"
#include "records/EmotionSummary.h"
#include "records/FeedInfo.h"
#include "records/ForceGraphData.h"
#include "records/GraphStats.h"
#include "records/IngestResult.h"
#include "records/PersonSummary.h"
#include "records/RecordCoding.h"
#include "records/RecordReadError.h"
#include "records/Song.h"
#include "records/SongSummary.h"
#include "records/SourceStatusInfo.h"
#include "records/StrategyInfo.h"
#include "records/ThemeSummary.h"
#include "records/VectorContact.h"

#include <QHash>
#include <QSet>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

// The published values whose types are records.
struct BackendViewModel::State
{
    // Holds the sleeps started by sleepFor; shutdown and the destructor both call endAll on it.
    OwnedWaits waits; // ended before the records go
    std::optional<BackendStatus> m_status;
    QList<VectorContact> m_contacts;
    QList<PersonSummary> m_people;
    QList<ThemeSummary> m_themes;
    QList<EmotionSummary> m_emotions;
    QList<StrategyInfo> m_availableStrategies;
    QList<ContentSourceInfo> m_contentSources;
    // Replaced as a whole by fetchDefaultFeeds, and only when the answer's result is an object.
    DefaultFeedMap m_defaultFeeds;
    std::optional<SourceStatusInfo> m_sourceStatus;
    std::optional<Song> m_lastChatSong;
    QList<SongSummary> m_librarySongs;
    // Kept sorted by id, because readOptionalFeatures sorts before it is assigned.
    QList<OptionalFeature> m_optionalFeatures;
    QHash<QString, QString> m_loadFailures; // by method: the newest load failed so
    // Only grows: a later failure leaves a method in this set, so hasLoaded stays true once any
    // load of it has been answered.
    QSet<QString> m_loaded; // methods whose load has been answered
    // Requests waiting for the first start: each is told whether the start came in time.
    QList<std::shared_ptr<QPromise<bool>>> m_startWaiters;
};

// What the supervisor asks of the view model: its waits, the start-up requests and the state.
struct BackendViewModel::SupervisorHost : BackendSupervisor::Host
{
    // Keeps a raw pointer back to the view model, which owns this host through m_host and closes
    // the supervisor in its destructor.
    explicit SupervisorHost(BackendViewModel *model) : model(model) { }

    // Every wait of the supervisor goes through sleepFor, so m_waitScale stretches or shrinks them
    // all alike.
    QCoro::Task<> sleep(double seconds, Wait kind) override { return model->sleepFor(seconds, kind); }
    QCoro::Task<> pollStatus() override { return model->fetchStatus(); }
    QCoro::Task<> loadAfterStart() override { return model->loadAfterStart(); }
    // Reads the field directly; asking emits no signal.
    bool isConnected() const override { return model->m_isConnected; }
    void setDisconnected() override { model->setIsConnected(false); }
    void setErrorMessage(std::optional<QString> message) override { model->setErrorMessage(std::move(message)); }
    void progressReceived(const LyrantisProgress &progress) override { model->applyProgress(progress); }
    void textStreamed(const QString &text) override { model->appendStreamedText(text); }
    void lateAnswer(const QString &method, const RPCResponse &response) override
    {
        // catchUpLateAnswer returns at once for methods that WritePolicy says touch nothing.
        model->catchUpLateAnswer(method, response);
    }

    BackendViewModel *model;
};

namespace {

// ---- reading results ---------------------------------------------------------------------

template <typename T>
T decodeResult(const RPCResponse &response)
{
    // A response without a result becomes invalidResponse instead of a default-built T.
    if (!response.result)
        throw RPCClientError::invalidResponse();
    return RecordCoding::decode<T>(*response.result);
}

std::optional<std::optional<SourceStatusInfo>> readSourceStatus(const JSONValue &result)
{
    // The outer optional is what refresh checks before assigning; this reader always fills it, so
    // every answer with a result replaces the published source status.
    return std::optional<SourceStatusInfo>(RecordCoding::decode<SourceStatusInfo>(result));
}

// Categories mapped to the well-formed feeds of their lists; anything else is left out.
std::optional<DefaultFeedMap> readDefaultFeeds(const JSONValue &result)
{
    // Returning nullopt makes refresh keep the current map as it is.
    if (!result.isObject())
        return std::nullopt;
    DefaultFeedMap feeds;
    const QJsonObject object = result.qt().toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A category whose value is not an array is left out altogether, while one whose array
        // holds no usable feed is kept with an empty list: {"news": [{"name": "A"}], "x": 3} gives
        // news mapped to an empty list and no x.
        if (!it.value().isArray())
            continue;
        QList<FeedInfo> list;
        const QJsonArray elements = it.value().toArray();
        for (const QJsonValue &element : elements) {
            // toObject on a non-object gives an empty object, whose lookups are undefined and fail
            // the string tests below.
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
        // Same read for a non-object entry: its values come back undefined and the entry is
        // skipped below.
        const QJsonObject entry = it.value().toObject();
        const QJsonValue name = entry.value("name"_L1);
        const QJsonValue description = entry.value("description"_L1);
        const QJsonValue pipExtra = entry.value("pip_extra"_L1);
        const QJsonValue installed = entry.value("installed"_L1);
        // An entry missing any of the four members, or holding one with the wrong type, is
        // skipped: "installed": "yes" drops the whole entry.
        if (!it.value().isObject() || !name.isString() || !description.isString() || !pipExtra.isString()
            || !installed.isBool())
            continue;
        features.append(OptionalFeature{it.key(), name.toString(), description.toString(), pipExtra.toString(),
                                        installed.toBool()});
    }
    // Sorting by id fixes the published order, so equal answers compare equal in assign and emit
    // nothing.
    std::sort(features.begin(), features.end(),
              [](const OptionalFeature &a, const OptionalFeature &b) { return a.id < b.id; });
    return features;
}

std::optional<JSONValue> objectMember(const RPCResponse &response, const QString &key)
{
    // nullopt both when the result is missing and when it is not an object.
    if (!response.result || !response.result->isObject())
        return std::nullopt;
    return response.result->member(key);
}

std::optional<QString> stringMember(const RPCResponse &response, const QString &key)
{
    const std::optional<JSONValue> value = objectMember(response, key);
    // nullopt when the member is missing, and otherwise whatever stringValue gives for the value's
    // type.
    return value ? value->stringValue() : std::nullopt;
}

// A JSON number cut toward zero; 0 for anything else and for numbers beyond 64 bits.
qint64 wholeCount(const std::optional<JSONValue> &value)
{
    // Examples: 3.9 gives 3, -3.9 gives -3, a string "3" gives 0, and NaN or infinity give 0.
    const std::optional<double> number = value ? value->numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return 0;
    const double whole = std::trunc(*number);
    // 2^63 is exactly representable as a double while qint64's maximum is not, so the range is
    // checked against 2^63: 1e19 gives 0, while -2^63 itself passes and becomes qint64's minimum.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (whole >= limit || whole < -limit)
        return 0;
    return qint64(whole);
}

RPCResponse wholeResponse(const RPCResponse &response)
{
    // Identity reader that lets request<RPCResponse> serve calls whose answer nothing reads, such
    // as delete_song and remove_source.
    return response;
}

QString readContent(const RPCResponse &response)
{
    // A missing or non-string content member fails the whole call; exportMusicXML and
    // exportLibrary rely on this.
    const std::optional<QString> content = stringMember(response, u"content"_s);
    if (!content)
        throw RPCClientError::invalidResponse();
    return *content;
}

bool readFavorited(const RPCResponse &response)
{
    const std::optional<JSONValue> favorited = objectMember(response, u"favorited"_s);
    // Only a JSON bool counts: a favorited of 1 or "true" fails with invalidResponse.
    const std::optional<bool> flag = favorited ? favorited->boolValue() : std::nullopt;
    if (!flag)
        throw RPCClientError::invalidResponse();
    return *flag;
}

BackendViewModel::LibraryImportCounts readImportCounts(const RPCResponse &response)
{
    if (!response.result || !response.result->isObject())
        throw RPCClientError::invalidResponse();
    // Missing or non-number counts read as 0 instead of failing the call.
    return {wholeCount(response.result->member(u"imported"_s)),
            wholeCount(response.result->member(u"skipped_duplicates"_s))};
}

BackendViewModel::MIDIExport readMIDIExport(const RPCResponse &response)
{
    const std::optional<JSONValue> song = objectMember(response, u"song"_s);
    if (!song)
        throw RPCClientError::invalidResponse();
    // The song is required, while midi_path falls back to an empty string when missing.
    return {RecordCoding::decode<Song>(*song), stringMember(response, u"midi_path"_s).value_or(QString())};
}

// The new articles of every source: each number member cut toward zero, the sum held
// at the 64-bit limits instead of wrapping. An object "failed" names the sources whose
// fetch failed, each with its reason.
BackendViewModel::SourceRefresh readSourceRefresh(const RPCResponse &response)
{
    if (!response.result || !response.result->isObject())
        throw RPCClientError::invalidResponse();
    BackendViewModel::SourceRefresh refresh;
    qint64 &total = refresh.newArticles;
    const QJsonObject counts = response.result->qt().toObject();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // A failed member that is not an object falls through and is counted like any other
        // member.
        if (it.key() == u"failed"_s && it.value().isObject()) {
            const QJsonObject failed = it.value().toObject();
            for (auto f = failed.constBegin(); f != failed.constEnd(); ++f)
                refresh.failed.insert(f.key(), f.value().isString() ? f.value().toString() : QString());
            continue;
        }
        // Counts only the number members: {"a": 2.7, "b": "x", "failed": {}} gives counted 1 and
        // newArticles 2.
        refresh.counted += it.value().isDouble() ? 1 : 0;
        const qint64 count = wholeCount(JSONValue::fromQt(it.value()));
        // The builtin stores the wrapped sum and reports the overflow, which is then replaced by
        // the limit on the side of the addend: total at max minus 1 plus a count of 5 gives max.
        if (__builtin_add_overflow(total, count, &total))
            total = count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return refresh;
}

JSONValue stringArray(const QStringList &texts)
{
    // Turns a feature list into a JSON array of strings for the features parameter.
    JSONValue array = JSONValue::array();
    for (const QString &text : texts)
        array.append(text);
    return array;
}

JSONValue objectOf(const QMap<QString, JSONValue> &members)
{
    // Members go in in QMap's key order.
    JSONValue object = JSONValue::object();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

JSONValue idParams(const QString &key, const QString &id)
{
    // One-member object; the key varies by method (id, source_id, path, query, job_id, extra,
    // song_id).
    return JSONValue::object({{key, id}});
}

} // namespace

// ---- construction and state ------------------------------------------------------------------

BackendViewModel::BackendViewModel(QObject *parent)
    : QObject(parent),
      d(std::make_unique<State>()),
      m_host(std::make_unique<SupervisorHost>(this)),
      m_writes(std::make_unique<WritePolicy>(this)),
      m_supervisor(std::make_unique<BackendSupervisor>(m_host.get()))
{
    // Without an application instance no aboutToQuit connection is made, so shutdown runs only
    // when called.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BackendViewModel::shutdown);
}

// Everything that resumes this object's coroutines ends here, while every member is still in
// place (whatever the order they are declared in): the supervisor ends the children it started
// the staged way and the calls still waiting fail as not running, then the supervision's waits
// end and the requests waiting for the start are refused.
BackendViewModel::~BackendViewModel()
{
    m_supervisor->close();
    d->waits.endAll();
    releaseStartWaiters(); // they find this object gone and fail as not running
}

// ---- published records ------------------------------------------------------------------------

const std::optional<BackendStatus> &BackendViewModel::status() const
{
    // Each getter returns a reference to the member itself, so it stays bound to this object and
    // shows the newest value after each change signal.
    return d->m_status;
}
const QList<VectorContact> &BackendViewModel::contacts() const
{
    return d->m_contacts;
}
const QList<PersonSummary> &BackendViewModel::people() const
{
    return d->m_people;
}
const QList<ThemeSummary> &BackendViewModel::themes() const
{
    return d->m_themes;
}
const QList<EmotionSummary> &BackendViewModel::emotions() const
{
    return d->m_emotions;
}
const QList<StrategyInfo> &BackendViewModel::availableStrategies() const
{
    return d->m_availableStrategies;
}
const QList<ContentSourceInfo> &BackendViewModel::contentSources() const
{
    return d->m_contentSources;
}
const DefaultFeedMap &BackendViewModel::defaultFeeds() const
{
    return d->m_defaultFeeds;
}
const std::optional<SourceStatusInfo> &BackendViewModel::sourceStatus() const
{
    return d->m_sourceStatus;
}
const std::optional<Song> &BackendViewModel::lastChatSong() const
{
    return d->m_lastChatSong;
}
const QList<SongSummary> &BackendViewModel::librarySongs() const
{
    return d->m_librarySongs;
}
const QList<OptionalFeature> &BackendViewModel::optionalFeatures() const
{
    return d->m_optionalFeatures;
}

std::optional<QString> BackendViewModel::loadFailure(const QString &method) const
{
    const auto found = d->m_loadFailures.constFind(method);
    // nullopt when no load of the method has failed or its newest load succeeded.
    return found == d->m_loadFailures.cend() ? std::nullopt : std::optional<QString>(*found);
}

bool BackendViewModel::hasLoaded(const QString &method) const
{
    return d->m_loaded.contains(method);
}

void BackendViewModel::setLoadOutcome(const QString &method, std::optional<QString> failure)
{
    // Emits loadStateChanged only on a real change: the same failure text twice emits once, and a
    // success emits when it clears a failure or is the method's first answered load.
    bool changed = false;
    if (failure) {
        // For a method with no stored failure, operator[] inserts an empty string first, which the
        // comparison then treats as the old value.
        QString &stored = d->m_loadFailures[method];
        changed = stored != *failure;
        stored = *failure;
    } else {
        changed = d->m_loadFailures.remove(method) > 0;
        if (!d->m_loaded.contains(method)) {
            d->m_loaded.insert(method);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT loadStateChanged(method);
}

template <typename T>
void BackendViewModel::assign(T &member, std::type_identity_t<T> value, ChangeSignal changed)
{
    if (member == value)
        return;
    // The swap leaves the old value in the parameter, which is destroyed at return, after the
    // signal.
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
    assign(d->m_lastChatSong, song, &BackendViewModel::lastChatSongChanged);
}

void BackendViewModel::setLibrarySongs(const QList<SongSummary> &songs)
{
    assign(d->m_librarySongs, songs, &BackendViewModel::librarySongsChanged);
}

void BackendViewModel::setSongQueue(GenerationProgressSink *queue)
{
    // A null queue is accepted: dynamic_cast of null gives null, so songQueue then returns null.
    m_songQueue = queue;
    // dynamic_cast finds out whether the sink is also a QObject; the flag below lets songQueue
    // tell a plain sink from a QObject sink whose pointer has since been cleared.
    m_songQueueObject = dynamic_cast<QObject *>(queue);
    m_songQueueIsObject = m_songQueueObject != nullptr;
}

GenerationProgressSink *BackendViewModel::songQueue() const
{
    // A queue that is a QObject counts only while it lives.
    return !m_songQueueIsObject || m_songQueueObject ? m_songQueue : nullptr;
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
    assign(d->m_status, std::move(status), &BackendViewModel::statusChanged);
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
    // Called before operations that report progress, so a stage left from an earlier operation
    // does not show; each field signals only if it was not already clear.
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
    // The sink below gets the percent clamped and divided, 42 giving 0.42, 150 giving 1.0 and -5
    // giving 0, while the published m_progressPercent keeps the raw wire value.
    assign(m_progressMessage, progress.message, &BackendViewModel::progressMessageChanged);
    // The wire's percent (0–100) becomes a fraction: the queue reads values up to 1 as fractions.
    if (GenerationProgressSink *queue = songQueue())
        queue->updateActiveJobProgress(std::clamp(progress.percent, 0.0, 100.0) / 100, progress.stage,
                                       progress.message);
}

void BackendViewModel::appendStreamedText(const QString &text)
{
    // Empty text changes nothing in the text, yet still marks streaming as begun.
    if (!text.isEmpty()) {
        m_streamingText += text;
        Q_EMIT streamingTextChanged();
    }
    setIsStreaming(true);
}

// ---- supervision -----------------------------------------------------------------------------

void BackendViewModel::start()
{
    // The waiters are released even when the supervisor's start did nothing because a child
    // already runs; they then send through it.
    m_supervisor->start();
    // From here on sendOnce no longer waits for a start.
    m_startRequested = true;
    releaseStartWaiters();
}

void BackendViewModel::stop()
{
    // Leaves m_startRequested set, so later calls go to the supervisor and fail or restart there
    // instead of waiting.
    m_supervisor->stop();
}

void BackendViewModel::shutdown()
{
    // Set first, so that calls failing from here on see isShuttingDown and stay quiet.
    m_supervisor->shutdown();
    // Waiting requests go on to be refused as not running.
    m_startRequested = true;
    releaseStartWaiters();
    // Ended after the waiters are released, so nothing resumed by the release is left sleeping.
    d->waits.endAll();
}

bool BackendViewModel::endedByQuit(const QPointer<BackendViewModel> &self)
{
    // True when the object is gone or the quit has begun; callers use it to skip logging and error
    // state for failures the quit caused.
    return !self || self->m_supervisor->isShuttingDown();
}

OwnedWaits &BackendViewModel::waits()
{
    return d->waits;
}

QCoro::Task<> BackendViewModel::sleepFor(double seconds, Wait kind)
{
    // Seconds are scaled and rounded to milliseconds: 0.5 s with a scale of 1 gives 500 ms. Only
    // the start-up poll waits on the boot clock; reconnect waits use the ordinary sleep.
    const auto duration = std::chrono::milliseconds(qRound64(seconds * m_waitScale * 1000));
    if (kind == Wait::startupPoll)
        co_await d->waits.sleepOnBootClock(duration);
    else
        co_await d->waits.sleep(duration);
}

// After the first answer of the start-up poll: the import, then contacts and strategies.
QCoro::Task<> BackendViewModel::loadAfterStart()
{
    // Taken before the first await, since the object may be destroyed while the import runs.
    QPointer<BackendViewModel> self(this);
    // While held, the import is only noted and runs later from setAutoIngestHeld(false); contacts
    // and strategies still load now.
    if (m_autoIngestHeld) {
        m_autoIngestWaiting = true;
    } else {
        try {
            auto ingest = autoIngest();
            co_await ingest;
        } catch (...) {
            // logged by autoIngest
        }
    }
    // After this check self is known to be non-null, so the calls below go through it.
    if (endedByQuit(self))
        co_return;
    auto contacts = self->listContacts();
    co_await contacts;
    if (endedByQuit(self))
        co_return;
    auto strategies = self->listStrategies();
    co_await strategies;
}

void BackendViewModel::setAutoIngestHeld(bool held)
{
    m_autoIngestHeld = held;
    // The deferred import runs once: autoIngest clears m_autoIngestWaiting as it starts, so a
    // second release finds nothing waiting.
    if (!held && m_autoIngestWaiting)
        runHeldAutoIngest();
}

QCoro::Task<> BackendViewModel::runHeldAutoIngest()
{
    // Nothing awaits this task, so failures are swallowed here; autoIngest has already logged them
    // and reset isAutoIngesting.
    try {
        auto ingest = autoIngest();
        co_await ingest;
    } catch (...) {
        // logged by autoIngest
    }
}

bool BackendViewModel::isSafeToResend(const QString &method)
{
    return WritePolicy::isSafeToResend(method);
}

QCoro::Task<RPCResponse> BackendViewModel::send(QString method, std::optional<JSONValue> params, double timeout)
{
    // Methods that change nothing, or that WritePolicy does not track, go straight to sendOnce
    // with no bookkeeping.
    if (isSafeToResend(method) || !WritePolicy::touches(method)) {
        auto call = sendOnce(std::move(method), std::move(params), timeout);
        co_return co_await call;
    }
    QPointer<BackendViewModel> self(this);
    // Taken before the call and handed to settle if the answer is lost, so it reflects the state
    // before the write.
    WritePolicy::Before before = m_writes->before(method, params);
    std::optional<RPCClientError> failure;
    try {
        auto call = sendOnce(method, params, timeout);
        co_return co_await call;
    } catch (const RPCClientError &error) {
        // Only a lost answer or a failure WritePolicy judges as already gone is settled; any other
        // error, and any error once the quit has begun or the object is gone, is rethrown.
        if (!endedByQuit(self) && (WritePolicy::answerLost(error) || WritePolicy::alreadyGone(method, error)))
            failure = error;
        else
            throw;
    }
    // Runs outside the handler because C++ allows no co_await inside a catch block; settle takes
    // the QPointer so it can cope with the object having gone.
    auto settle = WritePolicy::settle(self, std::move(method), std::move(params), std::move(before), *failure);
    co_return co_await settle;
}

void BackendViewModel::catchUpLateAnswer(const QString &method, const RPCResponse &response)
{
    if (!WritePolicy::touches(method))
        return;
    AppLog::info(u"Late answer of "_s + method + u"; reloading what it changed"_s);
    // A song in the late answer is published first, so open screens show it before the reload that
    // catchUp starts.
    if (WritePolicy::answersWithSong(method) && response.result && response.result->isObject()) {
        try {
            const Song song = RecordCoding::decode<Song>(*response.result);
            // A decoded song without an id is not published.
            if (song.id)
                publishSong(song);
        } catch (const std::exception &) {
            // the reload below shows what the backend holds
        }
    }
    WritePolicy::catchUp(QPointer<BackendViewModel>(this), method);
}

QCoro::Task<RPCResponse> BackendViewModel::sendOnce(QString method, std::optional<JSONValue> params, double timeout)
{
    // Decides whether the supervisor may send the call again to a restarted backend: only methods
    // WritePolicy calls safe to resend.
    const BackendSupervisor::Resend resend =
        isSafeToResend(method) ? BackendSupervisor::Resend::afterRestart : BackendSupervisor::Resend::never;
    if (!m_startRequested) {
        // Made while the backend is about to start (a screen loading as its window appears):
        // not a lost backend, so it waits for the start rather than starting one itself.
        QPointer<BackendViewModel> self(this);
        QElapsedTimer waited;
        waited.start();
        auto start = waitForStart(timeout);
        const bool started = co_await start;
        // The object went away while waiting: treated as not running.
        if (!self)
            throw RPCClientError::processNotRunning();
        // Time spent waiting comes off the call's budget: a 10 s call that waited 3.2 s gets 6.8
        // s, and one released at 10 s has none left and times out.
        timeout -= double(waited.elapsed()) / 1000;
        if (!started || timeout <= 0)
            throw RPCClientError::timeout();
    }
    // A call that lost its backend to a restart says so: the backend is back, try again.
    QPointer<BackendViewModel> self(this);
    // Counted before sending, so the catch below can tell whether a restart began while this call
    // was out.
    const int restarts = m_supervisor->restartsBegun();
    auto call = m_supervisor->send(std::move(method), std::move(params), timeout, resend);
    try {
        co_return co_await call;
    } catch (const RPCClientError &error) {
        // Rethrows unless the failure is a plain processNotRunning, the object lives, a restart
        // began during the call and a client is back in place; only that case falls through.
        if (error.errorCase() != RPCClientError::Case::processNotRunning || error.backendRestarted() || !self
            || self->m_supervisor->restartsBegun() == restarts || !self->m_supervisor->hasClient())
            throw;
    }
    // Thrown outside the handler once the conditions above passed, telling the caller the backend
    // is back and a retry can go.
    throw RPCClientError::processNotRunningAfterRestart();
}

QCoro::Task<bool> BackendViewModel::waitForStart(double timeout)
{
    // The promise is shared by the waiter list and, weakly, by the timer; whichever of release and
    // expiry comes first settles it.
    auto waiter = std::make_shared<QPromise<bool>>();
    waiter->start();
    QFuture<bool> started = waiter->future();
    d->m_startWaiters.append(waiter);
    // Clamped to 0 to 2e6 seconds so the conversion to milliseconds stays in range: a negative
    // timeout fires on the next event-loop turn, and 1e300 becomes 2e9 ms.
    const auto limit = std::chrono::milliseconds(qRound64(std::clamp(timeout, 0.0, 2e6) * 1000));
    // The timer's context is this object, so the timer is dropped if the object is destroyed
    // first.
    QTimer::singleShot(limit, this, [this, expired = std::weak_ptr<QPromise<bool>>(waiter)] {
        const std::shared_ptr<QPromise<bool>> late = expired.lock();
        // removeOne fails when the waiter was already released, so an expiry after a release does
        // nothing.
        if (!late || !d->m_startWaiters.removeOne(late))
            return;
        late->addResult(false);
        late->finish();
    });
    // Dropping the local owner leaves the list as the only strong owner, so once a waiter is
    // released and the list cleared, the timer's weak_ptr no longer locks.
    waiter.reset();
    co_await started;
    co_return started.result();
}

void BackendViewModel::releaseStartWaiters()
{
    // The list is emptied before any waiter is settled, so their timers find nothing to remove.
    const QList<std::shared_ptr<QPromise<bool>>> waiters = std::exchange(d->m_startWaiters, {});
    for (const std::shared_ptr<QPromise<bool>> &waiter : waiters) {
        // Every waiter hears true, during shutdown too; its call then goes to the supervisor,
        // which refuses it.
        waiter->addResult(true);
        waiter->finish();
    }
}

QCoro::Task<> BackendViewModel::attemptReconnect()
{
    return m_supervisor->attemptReconnect();
}

// ---- start-up operations ---------------------------------------------------------------------

QCoro::Task<> BackendViewModel::fetchStatus()
{
    QPointer<BackendViewModel> self(this);
    try {
        // A status request allows 10 s.
        auto call = send(u"status"_s, std::nullopt, 10);
        const RPCResponse response = co_await call;
        // An answer without a result, or an object gone meanwhile, changes nothing.
        if (!response.result || !self)
            co_return;
        BackendStatus status = RecordCoding::decode<BackendStatus>(*response.result);
        self->setStatus(std::move(status));
        self->setIsConnected(true);
        self->setErrorMessage(std::nullopt);
        // A successful status is what confirms a restart the supervisor is waiting on.
        self->m_supervisor->confirmRestart();
    } catch (const AppError &error) {
        // AppError failures become the disconnected state with a message instead of propagating to
        // the poll.
        if (self) {
            self->setIsConnected(false);
            self->setErrorMessage(u"Connection failed: "_s + error.localizedDescription());
        }
    }
}

QCoro::Task<> BackendViewModel::autoIngest()
{
    QPointer<BackendViewModel> self(this);
    m_autoIngestWaiting = false; // this import stands for a held one
    // Stays true across the status refresh below, so the flag covers the counts being updated too.
    setIsAutoIngesting(true);
    try {
        // The import allows up to 600 s.
        auto call = send(u"auto_ingest"_s, std::nullopt, 600);
        const RPCResponse response = co_await call;
        if (response.result) {
            const IngestResult result = RecordCoding::decode<IngestResult>(*response.result);
            AppLog::info(u"Auto-ingest: "_s + QString::number(result.chunksCreated) + u" new chunks (total: "_s
                         + QString::number(result.totalChunks) + u')');
        }
    } catch (const AppError &error) {
        // Failures caused by the quit are not logged.
        if (!endedByQuit(self))
            AppLog::error(u"Auto-ingest failed: "_s + error.description());
        if (self)
            self->setIsAutoIngesting(false);
        // Rethrown so that loadAfterStart and runHeldAutoIngest, which swallow it, and any other
        // caller see the failure.
        throw;
    }
    if (!self)
        co_return;
    // Status is fetched after the import so the published counts include the new chunks.
    auto status = self->fetchStatus();
    co_await status;
    if (self)
        self->setIsAutoIngesting(false);
}

template <typename T>
QCoro::Task<> BackendViewModel::refresh(QString name, QString method, double timeout, T State::*member,
                                        ChangeSignal changed, std::optional<T> (*read)(const JSONValue &))
{
    QPointer<BackendViewModel> self(this);
    try {
        auto call = send(method, std::nullopt, timeout);
        const RPCResponse response = co_await call;
        if (!self)
            co_return;
        // An answer without a result still counts as a successful load, with the value left as it
        // was.
        if (response.result) {
            std::optional<T> value = read(*response.result);
            // A reader that returns nullopt keeps the old value, yet the load below is still
            // marked successful.
            if (value)
                self->assign(self->d.get()->*member, std::move(*value), changed);
        }
        self->setLoadOutcome(method, std::nullopt);
    } catch (const AppError &error) {
        // Failures caused by the quit are neither logged nor recorded as load failures.
        if (!endedByQuit(self)) {
            AppLog::error(name + u" failed: "_s + error.description());
            self->setLoadOutcome(method, error.localizedDescription());
        }
    }
}

template <typename R>
QCoro::Task<> BackendViewModel::refreshList(QString name, QString method, double timeout, QList<R> State::*member,
                                            ChangeSignal changed)
{
    QPointer<BackendViewModel> self(this);
    try {
        auto call = send(method, std::nullopt, timeout);
        const RPCResponse response = co_await call;
        if (!self)
            co_return;
        // No result: the list stays and the load counts as answered.
        if (!response.result) {
            self->setLoadOutcome(method, std::nullopt);
            co_return;
        }
        // Copying the QList shares its data, so after decoding isSharedWith tells whether anything
        // replaced the member meanwhile.
        QList<R> before = self->d.get()->*member;
        typename ConcurrentListReader<R>::Result decoded;
        {
            // The reader gets the current list so it can report in sameAsBefore whether the
            // decoded records equal it.
            auto read = ConcurrentListReader<R>::read(*response.result, before);
            decoded = co_await read;
        } // the reader (holding `before`) is gone
        if (!self)
            co_return;
        QList<R> &current = self->d.get()->*member;
        // When replaced meanwhile, assign compares with the list now in place and emits only on a
        // difference.
        if (!current.isSharedWith(before)) { // replaced meanwhile: compare with what is there now
            self->assign(current, std::move(decoded.records), changed);
        } else if (!decoded.sameAsBefore) {
            // The swap leaves the old list in decoded.records, so the member takes the new one
            // without copying.
            std::swap(current, decoded.records);
            Q_EMIT(self.data()->*changed)();
            // The replaced list (thousands of records, each a dozen allocations) is freed on a
            // worker thread once the listeners have let go of it.
            before = QList<R>();
            // Smaller lists are freed when the coroutine ends, on the GUI thread.
            if (decoded.records.size() >= ConcurrentListReader<R>::concurrentSize)
                QThreadPool::globalInstance()->start(
                    [replaced = std::move(decoded.records)]() mutable { replaced = QList<R>(); });
        }
        // Said once the list is in place, so a screen reading both sees the new list.
        self->setLoadOutcome(method, std::nullopt);
    } catch (const AppError &error) {
        if (!endedByQuit(self)) {
            AppLog::error(name + u" failed: "_s + error.description());
            self->setLoadOutcome(method, error.localizedDescription());
        }
    }
}

template <typename T>
QCoro::Task<T> BackendViewModel::request(QString method, std::optional<JSONValue> params, double timeout,
                                         T (*read)(const RPCResponse &), QList<Refresh> followUps)
{
    QPointer<BackendViewModel> self(this);
    auto call = send(std::move(method), std::move(params), timeout);
    const RPCResponse response = co_await call;
    // The reader runs before any follow-up, so a malformed answer throws and skips them.
    T value = read(response);
    // The value is returned even if the object went away; refreshAfter checks self itself.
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
    // decodeResult throws invalidResponse for an answer without a result.
    return request<T>(std::move(method), std::move(params), timeout, &decodeResult<T>, std::move(followUps));
}

QCoro::Task<> BackendViewModel::refreshAfter(QPointer<BackendViewModel> self, QList<Refresh> refreshes)
{
    // Each refresh is awaited before the next, so reloads never overlap, and the loop stops when
    // the object is gone.
    for (const Refresh refresh : std::as_const(refreshes)) {
        if (!self)
            co_return;
        // Refresh is a pointer to a member coroutine, called on the live object.
        auto running = (self.data()->*refresh)();
        co_await running;
    }
}

QCoro::Task<> BackendViewModel::listContacts()
{
    // Timeouts throughout are in seconds.
    return refreshList(u"listContacts"_s, u"list_contacts"_s, 15, &State::m_contacts,
                       &BackendViewModel::contactsChanged);
}

QCoro::Task<> BackendViewModel::listStrategies()
{
    return refreshList(u"listStrategies"_s, u"list_strategies"_s, 10, &State::m_availableStrategies,
                       &BackendViewModel::availableStrategiesChanged);
}

// ---- message archive and knowledge graph ------------------------------------------------------

QCoro::Task<IngestResult> BackendViewModel::ingest(std::optional<QString> contact, std::optional<QString> since,
                                                   std::optional<qint64> limit)
{
    // Progress is cleared so the stage of an earlier operation does not show during this one.
    clearProgress();
    // Absent options are left out, so a call with none sends an empty object rather than no
    // params.
    JSONValue params = JSONValue::object();
    if (contact)
        params.insert(u"contact"_s, *contact);
    if (since)
        params.insert(u"since"_s, *since);
    if (limit)
        params.insert(u"limit"_s, *limit);
    // The status is reloaded afterwards so its counts reflect the new messages.
    return requestRecord<IngestResult>(u"ingest"_s, params, 300, {&BackendViewModel::fetchStatus});
}

QCoro::Task<AnalyzeResult> BackendViewModel::analyze(bool force, std::optional<QString> since)
{
    clearProgress();
    JSONValue params = JSONValue::object();
    // force is sent only when true; false is left out.
    if (force)
        params.insert(u"force"_s, true);
    if (since)
        params.insert(u"since"_s, *since);
    // Analysis allows up to 1800 s, the longest timeout here.
    return requestRecord<AnalyzeResult>(u"analyze"_s, params, 1800, {&BackendViewModel::fetchStatus});
}

QCoro::Task<GraphStats> BackendViewModel::fetchGraphStats()
{
    return requestRecord<GraphStats>(u"graph_stats"_s, std::nullopt, 60);
}

QCoro::Task<> BackendViewModel::listPeople()
{
    return refreshList(u"listPeople"_s, u"list_people"_s, 60, &State::m_people, &BackendViewModel::peopleChanged);
}

QCoro::Task<> BackendViewModel::listThemes()
{
    return refreshList(u"listThemes"_s, u"list_themes"_s, 60, &State::m_themes, &BackendViewModel::themesChanged);
}

QCoro::Task<> BackendViewModel::listEmotions()
{
    return refreshList(u"listEmotions"_s, u"list_emotions"_s, 60, &State::m_emotions,
                       &BackendViewModel::emotionsChanged);
}

QCoro::Task<ForceGraphData> BackendViewModel::fetchGraphVisualizationData(qint64 limit)
{
    // The limit goes through unchanged; the backend decides how many nodes come back.
    return requestRecord<ForceGraphData>(u"graph_visualization_data"_s, JSONValue::object({{u"limit"_s, limit}}), 30);
}

QCoro::Task<QString> BackendViewModel::search(QString method, QString member, QString value)
{
    auto call = send(method, JSONValue::object({{member, value}}), 10);
    const RPCResponse response = co_await call;
    // A missing or non-string text, or a result that is not an object, gives "No results.".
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
    // No result gives an empty list; decodeList handles the rest.
    if (!response.result)
        co_return QList<ConversationPreview>();
    co_return RecordCoding::decodeList<ConversationPreview>(*response.result);
}

// ---- songs, library and chat -----------------------------------------------------------------

QCoro::Task<QString> BackendViewModel::chatLyrantis(QString message, QList<QHash<QString, QString>> history)
{
    QPointer<BackendViewModel> self(this);
    clearProgress();
    // Cleared again on every exit path below, including failures.
    setIsThinking(true);

    // Each history entry becomes an object of string members, keeping the entries' order.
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
        // A song member that is missing or not an object leaves no song; the text is still
        // returned.
        if (songMember && songMember->isObject())
            song = RecordCoding::decode<Song>(*songMember);
        // A missing text gives "No response.".
        text = stringMember(response, u"text"_s).value_or(u"No response."_s);
    } catch (...) {
        // Every failure, not only AppError, clears the thinking state before being rethrown.
        if (self)
            self->setIsThinking(false);
        throw;
    }
    // The library reloads before thinking ends, so the new song is listed when the indicator goes
    // off.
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
    return refreshList(u"listSongs"_s, u"list_songs"_s, 10, &State::m_librarySongs,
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
    QPointer<BackendViewModel> self(this);
    auto call = requestRecord<Song>(std::move(method), std::move(params), timeout, std::move(followUps));
    Song song = co_await call;
    // Published after the follow-ups, so the library already lists the song; a song without an id
    // is not published.
    if (self && song.id)
        self->publishSong(song);
    co_return song;
}

void BackendViewModel::publishSong(const Song &song)
{
    // lastChatSong is replaced only when it shows the same song; songChanged always goes.
    if (d->m_lastChatSong && d->m_lastChatSong->id == song.id)
        setLastChatSong(song);
    Q_EMIT songChanged(song);
}

QCoro::Task<Song> BackendViewModel::getSong(QString id)
{
    return songOperation(u"get_song"_s, idParams(u"id"_s, id), 10, false, false);
}

QCoro::Task<> BackendViewModel::deleteSong(QString id)
{
    QPointer<BackendViewModel> self(this);
    // The library is reloaded before songDeleted is emitted.
    auto call = request<RPCResponse>(u"delete_song"_s, idParams(u"id"_s, id), 10, &wholeResponse,
                                     {&BackendViewModel::listSongs});
    co_await call;
    if (self)
        Q_EMIT self->songDeleted(id);
}

QCoro::Task<bool> BackendViewModel::toggleFavorite(QString id)
{
    // Returns the new favorite state; a non-bool answer fails after the call has already run.
    return request<bool>(u"toggle_favorite"_s, idParams(u"id"_s, id), 10, &readFavorited,
                         {&BackendViewModel::listSongs});
}

QCoro::Task<QString> BackendViewModel::exportSong(QString id, QString format)
{
    auto call = send(u"export_song"_s, JSONValue::object({{u"id"_s, id}, {u"format"_s, format}}), 10);
    const RPCResponse response = co_await call;
    if (!response.result)
        throw RPCClientError::invalidResponse();
    // A string content is returned as is; otherwise the whole result comes back as JSON text, so
    // {"data": 1} gives its JSON text.
    if (const std::optional<QString> content = stringMember(response, u"content"_s))
        co_return *content;
    co_return QString::fromUtf8(response.result->toJson());
}

QCoro::Task<Song> BackendViewModel::updateSong(QString id, QMap<QString, JSONValue> fields)
{
    const JSONValue params = JSONValue::object({{u"id"_s, id}, {u"fields"_s, objectOf(fields)}});
    // The fields are sent as an object in key order; the library is reloaded afterwards.
    return songOperation(u"update_song"_s, params, 10, false, true);
}

QCoro::Task<QList<SongSummary>> BackendViewModel::searchSongs(QString query)
{
    auto call = send(u"search_songs"_s, idParams(u"query"_s, query), 10);
    const RPCResponse response = co_await call;
    if (!response.result)
        co_return QList<SongSummary>();
    // The empty list means there is nothing to compare with; the results are returned and never
    // touch the published library.
    auto read = ConcurrentListReader<SongSummary>::read(*response.result, {});
    ConcurrentListReader<SongSummary>::Result decoded = co_await read;
    co_return std::move(decoded.records);
}

QCoro::Task<Song> BackendViewModel::importSongFile(QString path, bool reloadLibrary)
{
    // Whether the library reloads is the caller's choice, for example when several files are
    // imported one after another.
    return songOperation(u"import_song_file"_s, idParams(u"path"_s, path), 30, false, reloadLibrary);
}

QCoro::Task<BackendViewModel::AudioAnalysisResponse> BackendViewModel::analyzeAudio(QString path, bool createSong,
                                                                                    bool generateMidi,
                                                                                    bool reloadLibrary)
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
    // The analysis is required; the song is optional.
    if (!analysis)
        throw RPCClientError::invalidResponse();
    AudioAnalysisResponse result{RecordCoding::decode<AudioAnalysisResult>(*analysis), std::nullopt};
    if (const std::optional<JSONValue> song = objectMember(response, u"song"_s))
        result.song = RecordCoding::decode<Song>(*song);
    // The library reloads only when a song was created and the caller asked for it.
    if (result.song && reloadLibrary && self) {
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
    // The two flags are clears-progress and reloads-library: refining clears progress and reloads
    // the library.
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
    // Progress is cleared when the call is made, before the returned task is awaited.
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
    // Both ecosystem variants send generate_ecosystem: this one with an optional features list,
    // the next with audio metadata.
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
    // Enrichment allows 600 s and always sends the features list, even an empty one.
    return songOperation(u"enrich_song"_s, params, 600, true, true);
}

QCoro::Task<QString> BackendViewModel::generateAudio(QString songId, QString modelQuality, qint64 numVariants)
{
    clearProgress();
    const JSONValue params = JSONValue::object(
        {{u"song_id"_s, songId}, {u"model_quality"_s, modelQuality}, {u"num_variants"_s, numVariants}});
    // Only starts the job and returns its id; checkAudioJob reports on it later.
    auto call = send(u"generate_audio"_s, params, 30);
    const RPCResponse response = co_await call;
    if (const std::optional<QString> jobId = stringMember(response, u"job_id"_s))
        co_return *jobId;
    // An error member becomes a server error with code -1; an answer with neither a job id nor an
    // error is invalid.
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
    // A missing status reads as "unknown"; audio_file is optional.
    co_return AudioJobStatus{stringMember(response, u"status"_s).value_or(u"unknown"_s),
                             stringMember(response, u"audio_file"_s)};
}

QCoro::Task<Song> BackendViewModel::alignLyrics(QString songId)
{
    // Aligning clears progress but does not reload the library.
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
    // sent must be exactly true: false, a missing member or a non-bool all fail.
    if (!sent || sent->boolValue() != std::optional<bool>(true))
        throw RPCClientError::invalidResponse();
    // A missing track id or url becomes an empty string.
    co_return StudioHandoff{stringMember(response, u"track_id"_s).value_or(QString()),
                            stringMember(response, u"url"_s).value_or(QString())};
}

QCoro::Task<Song> BackendViewModel::explore(JSONValue params)
{
    // Exploring allows 600 s and clears progress, but the library is not reloaded.
    return songOperation(u"explore"_s, std::move(params), 600, true, false);
}

QCoro::Task<Song> BackendViewModel::createSong(JSONValue fields)
{
    return songOperation(u"create_song"_s, std::move(fields), 10, false, true);
}

// ---- sources and articles --------------------------------------------------------------------

QCoro::Task<> BackendViewModel::listContentSources()
{
    return refreshList(u"listContentSources"_s, u"list_sources"_s, 10, &State::m_contentSources,
                       &BackendViewModel::contentSourcesChanged);
}

QCoro::Task<> BackendViewModel::removeSource(QString id)
{
    // Sources reload first, then the source status.
    auto call = request<RPCResponse>(u"remove_source"_s, idParams(u"source_id"_s, id), 30, &wholeResponse,
                                     {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus});
    co_await call;
}

QCoro::Task<> BackendViewModel::fetchSourceStatus()
{
    return refresh(u"fetchSourceStatus"_s, u"get_source_status"_s, 10, &State::m_sourceStatus,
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

QCoro::Task<BackendViewModel::SourceRefresh> BackendViewModel::refreshAllSources()
{
    clearProgress();
    // Follow-ups run in order: sources, source status, then strategies, which may change with new
    // articles.
    return request<SourceRefresh>(u"refresh_all_sources"_s, std::nullopt, 600, &readSourceRefresh,
                           {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus,
                            &BackendViewModel::listStrategies});
}

QCoro::Task<ArticleInfo> BackendViewModel::addURLArticle(QString url, QString category)
{
    clearProgress();
    return requestRecord<ArticleInfo>(u"add_url_article"_s,
                                      JSONValue::object({{u"url"_s, url}, {u"category"_s, category}}), 120,
                                      {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus,
                                       &BackendViewModel::listStrategies});
}

QCoro::Task<ArticleInfo> BackendViewModel::addTextArticle(QString text, QString title, QString category)
{
    // Unlike addURLArticle, this does not clear progress first.
    const JSONValue params = JSONValue::object({{u"text"_s, text}, {u"title"_s, title}, {u"category"_s, category}});
    return requestRecord<ArticleInfo>(u"add_text_article"_s, params, 120,
                                      {&BackendViewModel::listContentSources, &BackendViewModel::fetchSourceStatus,
                                       &BackendViewModel::listStrategies});
}

QCoro::Task<> BackendViewModel::fetchDefaultFeeds()
{
    return refresh(u"fetchDefaultFeeds"_s, u"get_default_feeds"_s, 10, &State::m_defaultFeeds,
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
    // The status is reloaded afterwards, since a config change may change it.
    return requestRecord<ConfigResponse>(u"set_config"_s, objectOf(updates), 10, {&BackendViewModel::fetchStatus});
}

QCoro::Task<> BackendViewModel::checkOptionalDeps()
{
    return refresh(u"checkOptionalDeps"_s, u"check_optional_deps"_s, 15, &State::m_optionalFeatures,
                   &BackendViewModel::optionalFeaturesChanged, &readOptionalFeatures);
}

QCoro::Task<> BackendViewModel::installOptionalDep(QString extra)
{
    QPointer<BackendViewModel> self(this);
    // Set for the whole install and cleared on every exit path.
    setInstallingExtra(extra);
    bool installed = false;
    try {
        auto call = send(u"install_optional_dep"_s, idParams(u"extra"_s, extra), 600);
        const RPCResponse response = co_await call;
        // Only a status of exactly "ok" counts as installed.
        installed = stringMember(response, u"status"_s) == std::optional<QString>(u"ok"_s);
    } catch (...) {
        if (self)
            self->setInstallingExtra(std::nullopt);
        throw;
    }
    // The features are checked again before installingExtra clears, so the screen shows the new
    // state when the indicator goes.
    if (installed && self) {
        auto features = self->checkOptionalDeps();
        co_await features;
    }
    if (self)
        self->setInstallingExtra(std::nullopt);
    // An answer other than ok fails after the state has been cleared.
    if (!installed)
        throw RPCClientError::invalidResponse();
}
