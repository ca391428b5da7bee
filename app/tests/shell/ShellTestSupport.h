#pragma once

// Shared pieces of the shell tests: an isolated environment (settings, data folder and
// contacts folder in a temporary folder, no update check), a backend view model whose
// calls are answered by a script, and lookups by accessible name.

#include "support/StderrCapture.h"
#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "bridge/JSONValue.h"
#include "bridge/RPCClientError.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/AppContext.h"
#include "shell/update/core/UpdateChecker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ShellTest {

// Points settings, data and contacts at a fresh temporary folder; call before the
// application object exists.
inline QTemporaryDir &isolateEnvironment()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"_s));
    qputenv("LYRANTIS_CONTACTS_DIR", QFile::encodeName(home.path() + u"/no-contacts"_s));
    // No backend project anywhere: starting the backend reports why and starts nothing.
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(home.path() + u"/no-backend"_s));
    return home;
}

// Fresh settings for one test: no stored flags, and the start-up update check off.
inline void resetSettings()
{
    AppSettings *settings = AppSettings::instance();
    settings->clear();
    settings->setUpdateAutoCheckOnStartup(false);
    settings->sync();
}

inline JSONValue json(QByteArrayView text)
{
    return JSONValue::fromJson(text);
}

inline JSONValue statusJson(bool hasData, const QString &provider = u"ollama"_s, qint64 chunks = 0)
{
    return json(uR"({"chunk_count": %1, "graph_node_count": 0, "graph_edge_count": 0,
        "has_data": %2, "has_graph": false, "provider": "%3"})"_s.arg(chunks)
                    .arg(hasData ? u"true"_s : u"false"_s, provider)
                    .toUtf8());
}

inline JSONValue configJson(const QString &provider)
{
    return json(uR"({"provider": "%1", "openrouter_api_key": "", "openrouter_model": "",
        "mlx_model": "", "lyrantis_model": "", "max_tokens": 2048, "temperature": 0.7, "ollama_url": "",
        "ollama_model": "", "lmstudio_url": "", "lmstudio_model": "", "custom_api_url": "",
        "custom_api_key": "", "custom_api_model": ""})"_s.arg(provider)
                    .toUtf8());
}

using ::StderrCapture;

// A view model whose backend calls are answered from a table. A held method waits until
// it is released (at most ten seconds).
class FakeBackend : public BackendViewModel
{
public:
    struct Call
    {
        QString method;
        std::optional<JSONValue> params;
    };

    QHash<QString, JSONValue> results;
    QHash<QString, RPCClientError::Case> failures;
    QSet<QString> held;
    QList<Call> calls;
    QString serverMessage = u"Unknown provider"_s;

    QStringList methods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.method);
        return names;
    }

    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double) override
    {
        calls.append({method, params});
        QElapsedTimer waited;
        waited.start();
        while (held.contains(method) && waited.elapsed() < 10000) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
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
                payload.code = -32000;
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
};

// A contact store with a fixed answer that counts its calls.
class FakeContactStore : public ContactStore
{
public:
    FakeContactStore(Access access, QList<ContactRecord> contacts, bool failed = false)
        : m_access(access), m_contacts(std::move(contacts)), m_failed(failed)
    { }

    Access requestAccess() const override
    {
        ++accessRequests;
        return m_access;
    }
    QList<ContactRecord> enumerateContacts(bool *failed) const override
    {
        ++enumerations;
        if (failed)
            *failed = m_failed;
        return m_contacts;
    }

    mutable std::atomic<int> accessRequests = 0;
    mutable std::atomic<int> enumerations = 0;

private:
    Access m_access;
    QList<ContactRecord> m_contacts;
    bool m_failed;
};

// The queue with a job list set directly.
class TestQueue : public SongGenerationQueue
{
public:
    void setStatuses(const QList<SongJobStatus> &statuses)
    {
        QList<SongGenerationJob> jobs;
        for (const SongJobStatus &status : statuses) {
            SongGenerationJob job;
            job.status = status;
            jobs.append(job);
        }
        setJobs(jobs);
    }
};

inline QCoro::Task<> awaitAndMark(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    try {
        co_await task;
    } catch (...) { }
    *done = true;
}

// Starts the task without waiting for it; what it throws is dropped.
inline void detach(QCoro::Task<> task)
{
    awaitAndMark(std::move(task), std::make_shared<bool>(false));
}

// Runs the task to its end, processing events meanwhile; what it throws is dropped.
inline bool run(QCoro::Task<> task, int timeoutMs = 10000)
{
    auto done = std::make_shared<bool>(false);
    awaitAndMark(std::move(task), done);
    QElapsedTimer waited;
    waited.start();
    while (!*done && waited.elapsed() < timeoutMs)
        QTest::qWait(5);
    return *done;
}

// The shared set-up of the shell tests: a fresh context per test around the scripted
// backend, with a contact resolver and a song queue when the test gives them.
class ContextFixture
{
protected:
    FakeBackend *m_backend = nullptr;
    AppContext *m_context = nullptr;

    // Replaces the context (and everything it owns) with a new one.
    void replaceContext(ContactResolver *contactResolver = nullptr, SongGenerationQueue *songQueue = nullptr)
    {
        dropContext();
        m_backend = new FakeBackend;
        m_context = new AppContext(m_backend, contactResolver, songQueue, nullptr);
    }

    void dropContext()
    {
        delete m_context;
        m_context = nullptr;
        m_backend = nullptr;
    }

    // Lets the backend read a status: it is connected afterwards.
    void connectBackend(bool hasData = false, const QString &provider = u"ollama"_s)
    {
        m_backend->failures.remove(u"status"_s);
        m_backend->results.insert(u"status"_s, statusJson(hasData, provider));
        QVERIFY(run(m_backend->fetchStatus()));
        QVERIFY(m_backend->isConnected());
    }
};

// The widgets under root whose accessible name is `name`.
template <typename T = QWidget>
QList<T *> findAllByAccessibleName(const QWidget *root, const QString &name)
{
    QList<T *> found;
    for (T *widget : root->findChildren<T *>()) {
        if (widget->accessibleName() == name)
            found.append(widget);
    }
    return found;
}

template <typename T = QWidget>
T *findByAccessibleName(const QWidget *root, const QString &name)
{
    const QList<T *> found = findAllByAccessibleName<T>(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// A visible widget (every ancestor up to root shown) with the accessible name.
template <typename T = QWidget>
T *findShownByAccessibleName(const QWidget *root, const QString &name)
{
    for (T *widget : findAllByAccessibleName<T>(root, name)) {
        if (widget->isVisibleTo(const_cast<QWidget *>(root)))
            return widget;
    }
    return nullptr;
}

} // namespace ShellTest

// A test main with the environment isolated before the application exists.
#define SHELL_TEST_MAIN(TestObject)                                                                                    \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ShellTest::isolateEnvironment();                                                                               \
        QApplication app(argc, argv);                                                                                  \
        QCoreApplication::setOrganizationName(u"Zarvella"_s);                                                          \
        QCoreApplication::setApplicationName(u"Lyrantis"_s);                                                           \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
