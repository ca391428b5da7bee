/*
 * Provides what the view-model tests share: a temporary backend project driven by a scripted
 * server, a view model that logs its calls and shortens its waits, and helpers that run a
 * coroutine task to its end. ScriptedProject sets process-wide variables naming its root, its
 * record file and its reply table. Tests write replies with setTable, make calls, then read the
 * record back through events(), requests() or methods(). TestViewModel's send and sleepFor
 * overrides append to its public lists before they delegate or pause. launch starts a task through
 * fill, which stores its value or its error in a shared Outcome, and finish spins the Qt event
 * loop until that Outcome is done or the time-out passes.
 */
#pragma once

// Shared pieces of the view-model tests: a scripted backend project, a view model whose
// waits are shortened and whose calls are recorded, standard-error capture and helpers
// that run a task to its end.

#include "support/StderrCapture.h"
#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/JSONCodingError.h"
#include "bridge/JSONValue.h"
#include "bridge/OptionalFeature.h"
#include "bridge/RPCClientError.h"
#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/ArticleInfo.h"
#include "bridge/records/AudioAnalysisResult.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/ConfigResponse.h"
#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/ConversationPreview.h"
#include "bridge/records/EmotionSummary.h"
#include "bridge/records/FeedInfo.h"
#include "bridge/records/ForceGraphData.h"
#include "bridge/records/GraphStats.h"
#include "bridge/records/IngestResult.h"
#include "bridge/records/PersonSummary.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "bridge/records/ThemeSummary.h"
#include "bridge/records/VectorContact.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace BvmTest {

inline QJsonValue parse(QByteArrayView text)
{
    return JSONText::parse(text);
}

// Maps an RPCClientError's case to its enumerator name, which fill uses to build labels such as
// "RPCClientError.timeout"; a value outside the five listed cases gives an empty string.
inline QString caseName(const RPCClientError &error)
{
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

using ::StderrCapture;

// A temporary backend project whose rpc_server.py is the scripted server of the fixtures,
// run by the system's Python; LYRANTIS_AGENT_ROOT points at it while it lives.
class ScriptedProject
{
public:
    // Builds a project/ folder inside the temporary directory with data/songs, an empty
    // __init__.py and the fixture server copied in as src/.../rpc_server.py, then points the three
    // variables at the root, the record and the table. With withInterpreter false no
    // .venv/bin/python is created, so the project has no interpreter of its own.
    explicit ScriptedProject(bool withInterpreter = true)
    {
        m_root = m_dir.path() + u"/project"_s;
        QDir().mkpath(m_root + u"/src/lyrantis"_s);
        QDir().mkpath(m_root + u"/data/songs"_s);
        QFile::copy(QString::fromUtf8(LYRANTIS_TEST_DIR "/bvm/fixtures/scripted_server.py"),
                    m_root + u"/src/lyrantis/rpc_server.py"_s);
        QFile init(m_root + u"/src/lyrantis/__init__.py"_s);
        init.open(QIODevice::WriteOnly);
        if (withInterpreter) {
            QDir().mkpath(m_root + u"/.venv/bin"_s);
            // The interpreter is a symbolic link to the system python3, so the project runs
            // whatever that path resolves to.
            QFile::link(u"/usr/bin/python3"_s, m_root + u"/.venv/bin/python"_s);
        }
        m_record = m_dir.path() + u"/record.jsonl"_s;
        m_table = m_dir.path() + u"/table.json"_s;
        // These variables are process-wide: a second live ScriptedProject would overwrite them,
        // and either destructor would clear them for both.
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(m_root));
        qputenv("SCRIPTED_RECORD", QFile::encodeName(m_record));
        qputenv("SCRIPTED_TABLE", QFile::encodeName(m_table));
        // Writes an empty table at once, so the table file exists before any test sets one.
        setTable(QJsonObject());
    }
    // Only the variables are cleared here; the project, record and table go with m_dir when the
    // members are destroyed afterwards.
    ~ScriptedProject()
    {
        qunsetenv("LYRANTIS_AGENT_ROOT");
        qunsetenv("SCRIPTED_RECORD");
        qunsetenv("SCRIPTED_TABLE");
    }
    ScriptedProject(const ScriptedProject &) = delete;
    ScriptedProject &operator=(const ScriptedProject &) = delete;

    const QString &root() const { return m_root; }
    QString tempPath() const { return m_dir.path(); }

    // Replies by method: {"method": [reply, ...]} (see the fixture's description).
    void setTable(const QJsonObject &table)
    {
        // QSaveFile writes to a temporary file and replaces the table only on commit, so a reader
        // sees either the old table or the new one, never a partial write.
        QSaveFile file(m_table);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
        file.commit();
    }
    // JSON that is not an object becomes an empty object through toObject, which writes an empty
    // table.
    void setTable(QByteArrayView json) { setTable(parse(json).toObject()); }
    void writeEnvFile(const QByteArray &text)
    {
        QFile file(m_root + u"/.env"_s);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // Truncates the record, so events() afterwards sees only what was written after this call.
    void clearRecord() { QFile(m_record).resize(0); }

    // Reads the record as JSON lines. A missing file gives an empty list, blank lines are skipped,
    // and a line that is not a JSON object yields an empty object instead of being dropped.
    QList<QJsonObject> events() const
    {
        QList<QJsonObject> found;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (!line.isEmpty())
                found.append(QJsonDocument::fromJson(line).object());
        return found;
    }
    // Every request line received, parsed, in order of arrival.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> found;
        // A request event carries the raw request line as a string under "line", so that line is
        // parsed a second time here.
        for (const QJsonObject &event : events())
            if (event.value(u"event"_s) == u"request"_s)
                found.append(QJsonDocument::fromJson(event.value(u"line"_s).toString().toUtf8()).object());
        return found;
    }
    // The method names of requests(), in arrival order; tests compare them with the calls the view
    // model made.
    QStringList methods() const
    {
        QStringList names;
        for (const QJsonObject &request : requests())
            names.append(request.value(u"method"_s).toString());
        return names;
    }
    QList<QJsonObject> starts() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events())
            if (event.value(u"event"_s) == u"start"_s)
                found.append(event);
        return found;
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_record;
    QString m_table;
};

// A view model that records its calls and waits and shortens each kind of wait by its own scale
// (a negative scale makes that wait last an hour).
class TestViewModel : public BackendViewModel
{
public:
    // One intercepted send: the method, and the time-out in seconds exactly as passed.
    struct Call
    {
        QString method;
        double timeout = 0;
    };

    // Points the locator's app-support folder at a temporary directory owned by this object, so
    // each test view model gets its own folder, removed along with it.
    TestViewModel() { locator().setAppSupportDir(m_appSupport.path()); }

    // Records the call before delegating, so the call appears in calls even when the backend later
    // fails or times out.
    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        calls.append(Call{method, timeout});
        return BackendViewModel::send(std::move(method), std::move(params), timeout);
    }

    // The unscaled second counts of the waits of one kind, in the order they were requested.
    QList<double> waitsOf(Wait kind) const
    {
        QList<double> found;
        for (const auto &[k, seconds] : waits)
            if (k == kind)
                found.append(seconds);
        return found;
    }
    QStringList calledMethods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.method);
        return names;
    }

    // These scales multiply the requested seconds in sleepFor; the default of 0.01 turns a
    // 2-second wait into 20 ms.
    double pollScale = 0.01;
    double backoffScale = 0.01;
    double settleScale = 0.01;
    QList<Call> calls;
    // Each wait as it was requested: its kind and its unscaled seconds.
    QList<std::pair<Wait, double>> waits;

protected:
    // Records the wait, then picks a scale by kind: startupPoll uses pollScale, reconnectBackoff
    // uses backoffScale and every other kind uses settleScale. Example: 1.5 s at scale 0.01 gives
    // qRound64(1.5 × 0.01 × 1000) = 15 ms, while any negative scale gives 3 600 000 ms.
    QCoro::Task<> sleepFor(double seconds, Wait kind) override
    {
        waits.append({kind, seconds});
        const double scale = kind == Wait::startupPoll ? pollScale
            : kind == Wait::reconnectBackoff           ? backoffScale
                                                       : settleScale;
        const auto duration = scale < 0 ? std::chrono::milliseconds(3600 * 1000)
                                        : std::chrono::milliseconds(qRound64(seconds * scale * 1000));
        auto pause = QCoro::sleepFor(duration);
        co_await pause;
    }

private:
    QTemporaryDir m_appSupport;
};

// The end of a task: its value or the error it ended with.
template <typename T>
struct Outcome
{
    // Set only by fill once the task has ended; finish leaves it false when it stops waiting.
    bool done = false;
    // Holds the value on success (std::monostate for a void task) and stays empty when the task
    // threw.
    std::optional<T> value;
    QString error; // "RPCClientError.timeout", "JSONCodingError", ...
    QString errorText; // the error's localized description
};

// Awaits the task and files its result in out. A void task stores std::monostate, so a present
// value alone marks success. RPCClientError, JSONCodingError and then any other std::exception are
// caught in that order, and each is given a label and its text. done is set after every one of
// these paths, so the waiting side can stop polling.
template <typename T, typename Value>
QCoro::Task<> fill(QCoro::Task<T> task, std::shared_ptr<Outcome<Value>> out)
{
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
    }
    out->done = true;
}

// Starts fill on the task and returns the shared Outcome. The caller and fill's frame own it
// jointly, so it stays valid however long the task runs. A void task gets std::monostate as its
// value type.
template <typename T>
auto launch(QCoro::Task<T> task)
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto out = std::make_shared<Outcome<Value>>();
    fill(std::move(task), out);
    return out;
}

// Runs the task to its end (or gives up after `timeoutMs`).
template <typename T>
auto finish(QCoro::Task<T> task, int timeoutMs = 10000)
{
    // QTest::qWaitFor spins the event loop while it polls done, and that is what lets the task's
    // awaited timers and I/O make progress.
    auto out = launch(std::move(task));
    // On time-out done stays false and error reads "still running". The Outcome is returned as a
    // copy, so a task that ends later changes only the shared Outcome, not the caller's result.
    if (!QTest::qWaitFor([&] { return out->done; }, timeoutMs))
        out->error = u"still running"_s;
    return *out;
}

} // namespace BvmTest
