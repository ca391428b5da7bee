// Starting, polling, restarting and stopping the backend, through the real launch path:
// LYRANTIS_AGENT_ROOT names a temporary project whose .venv/bin/python runs a scripted
// server (or the stand-in backend).

#include "bridge/WritePolicy.h"
#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/ScriptedProject.h"
#include "support/StandIn.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"

#include "generation/core/SongGenerationQueue.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>

using namespace TestKit;

namespace {

using Wait = BackendViewModel::Wait;

const QByteArray statusOk = R"({"result": {"chunk_count": 10, "graph_node_count": 4, "graph_edge_count": 3,
                                            "has_data": true, "has_graph": true, "provider": "ollama"}})";
const QByteArray statusNotReady = R"({"error": {"code": -32000, "message": "warming up"}})";

// A table whose start-up methods all answer.
QByteArray readyTable(const QByteArray &extra = {})
{
    return "{\"status\": [" + statusOk
        + "],"
          R"( "auto_ingest": [{"result": {"messages_found": 5, "chunks_created": 2, "total_chunks": 10}}],
               "list_contacts": [{"result": [{"name": "+15550001", "chunk_count": 3}]}],
               "list_strategies": [{"result": [{"name": "s", "label": "S", "description": "d",
                                                "requires_graph": false, "available": true}]}])"
        + (extra.isEmpty() ? QByteArray() : ", " + extra) + "}";
}

bool waitForStartup(FakeBackend &model, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return !model.availableStrategies().isEmpty(); }, timeoutMs);
}

bool processGone(qint64 pid)
{
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const char state = text.at(text.lastIndexOf(')') + 2);
    return state == 'Z' || state == 'X';
}

class TestQueue : public SongGenerationQueue
{
public:
    using SongGenerationQueue::setJobs;
};

} // namespace

class BackendSupervisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startupFirstAnswersAtThirdPoll();
    void startupNeverAnswers();
    void failedAutomaticImport();
    void missingInterpreter();
    void interpreterThatCannotRun();
    void startWhileRunningBuildsNothing();
    void callsBeforeStartWaitForIt();
    void callBeforeStartWithinItsTimeOut();
    void callAfterStop();
    void stopWhileCallWaits();
    void destroyedModelStopsItsChild();
    void destroyedModelEndsItsWorkWhileWhole();
    void closedOutputWithCallsWaiting();
    void closedOutputWhileIdle();
    void failedWriteChildIsStopped();
    void crashWithThreeCallsWaiting();
    void writeIsNeverSentTwice_data();
    void writeIsNeverSentTwice();
    void timeoutDoesNotRestart();
    void fourthAttemptIsRefused();
    void firstStatusAfterRestartResetsCount();
    void progressAndStreamedText();
    void shutdownEndsStubbornChild();
    void quitDuringStartUpCalls();
    void bootClockSleep();
    void standInBackend();
};

void BackendSupervisionTest::startupFirstAnswersAtThirdPoll()
{
    ScriptedProject project;
    const QByteArray notReadyTwice = "\"status\": [" + statusNotReady + ", " + statusNotReady + ", ";
    project.setTable(readyTable().replace("\"status\": [", notReadyTwice));
    project.writeEnvFile("SCRIPTED_FROM_ENV_FILE = yes\nPYTHONDONTWRITEBYTECODE=0\n");
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    QSignalSpy connected(&model, &BackendViewModel::isConnectedChanged);
    model.start();
    QVERIFY(waitForStartup(model));

    QCOMPARE(model.waitsOf(Wait::startupPoll), (QList<double>{1, 2, 3}));
    const QStringList info = log.linesStartingWith(u"[INFO] "_s);
    QCOMPARE(info,
             (QStringList{u"[INFO] Backend started"_s, u"[INFO] Backend not ready yet, retrying in 2.0s..."_s,
                          u"[INFO] Backend not ready yet, retrying in 3.0s..."_s,
                          u"[INFO] Auto-ingest: 2 new chunks (total: 10)"_s}));
    // Import, its status refresh, then contacts and strategies, in that order.
    QCOMPARE(project.methods(),
             (QStringList{u"status"_s, u"status"_s, u"status"_s, u"auto_ingest"_s, u"status"_s, u"list_contacts"_s,
                          u"list_strategies"_s}));
    QCOMPARE(model.calls.at(0).timeout, 10.0);
    QCOMPARE(model.calls.at(3).timeout, 600.0);
    QCOMPARE(model.calls.at(5).timeout, 15.0);
    QCOMPARE(model.calls.at(6).timeout, 10.0);
    for (const QJsonObject &request : project.requests())
        QVERIFY(!request.contains(u"params"_s));

    QVERIFY(model.isConnected());
    QCOMPARE(connected.count(), 1); // announced once, only when it changed
    QCOMPARE(model.errorMessage(), std::nullopt);
    QVERIFY(model.status());
    QCOMPARE(model.status()->provider, u"ollama"_s);
    QCOMPARE(model.contacts().size(), 1);
    QVERIFY(!model.isAutoIngesting());

    // The child got the project's environment and .env; bytecode writing stays off.
    const QJsonObject env = project.starts().at(0).value(u"env"_s).toObject();
    QCOMPARE(env.value(u"PYTHONPATH"_s).toString(), project.root() + u"/src"_s);
    QCOMPARE(env.value(u"DATA_DIR"_s).toString(), project.root() + u"/data"_s);
    QCOMPARE(env.value(u"PYTHONDONTWRITEBYTECODE"_s).toString(), u"1"_s);
    QCOMPARE(env.value(u"SCRIPTED_FROM_ENV_FILE"_s).toString(), u"yes"_s);
    QVERIFY(!env.contains(u"PYTHONHOME"_s));
    QVERIFY(!log.text().contains(u"yes"_s)); // .env values never reach the log
}

void BackendSupervisionTest::startupNeverAnswers()
{
    ScriptedProject project;
    project.setTable(QByteArray("{\"status\": [" + statusNotReady + "]}"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(QTest::qWaitFor([&] { return model.errorMessage() == u"Backend timed out during startup"_s; }, 10000));

    QCOMPARE(model.waitsOf(Wait::startupPoll), (QList<double>{1, 2, 3, 5, 8, 10, 15}));
    QStringList expected;
    for (const char *wait : {"2.0", "3.0", "5.0", "8.0", "10.0", "15.0"})
        expected << u"[INFO] Backend not ready yet, retrying in "_s + QLatin1String(wait) + u"s..."_s;
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend not ready"_s), expected);
    QCOMPARE(project.methods(), QStringList(7, u"status"_s));
    QVERIFY(!model.isConnected());
    QVERIFY(log.linesStartingWith(u"[ERROR] "_s).isEmpty());
}

void BackendSupervisionTest::failedAutomaticImport()
{
    ScriptedProject project;
    project.setTable(readyTable().replace(
        "\"auto_ingest\": [", "\"auto_ingest\": [{\"error\": {\"code\": 7, \"message\": \"no archive\"}}, "));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    QSignalSpy ingesting(&model, &BackendViewModel::isAutoIngestingChanged);
    model.start();
    QVERIFY(waitForStartup(model));

    QCOMPARE(project.methods(), (QStringList{u"status"_s, u"auto_ingest"_s, u"list_contacts"_s, u"list_strategies"_s}));
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(u"[ERROR] Auto-ingest failed: "_s) && errors[0].contains(u"no archive"_s),
             qPrintable(errors[0]));
    QCOMPARE(model.contacts().size(), 1);
    QVERIFY(!model.isAutoIngesting());
    QCOMPARE(ingesting.count(), 2); // on, then off
    QVERIFY(model.isConnected());
}

void BackendSupervisionTest::missingInterpreter()
{
    ScriptedProject project(false);
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    const QString text = u"Python venv not found at "_s + project.root() + u"/.venv/bin/python"_s;
    QCOMPARE(model.errorMessage(), text);
    QCOMPARE(log.lines(), QStringList{u"[ERROR] "_s + text});
    QTest::qWait(50);
    QVERIFY(project.starts().isEmpty());
}

// An interpreter that exists but cannot be run: the launch failure reaches the model's
// error text and the log, and no child is left.
void BackendSupervisionTest::interpreterThatCannotRun()
{
    ScriptedProject project(false);
    QVERIFY(QDir().mkpath(project.root() + u"/.venv/bin"_s));
    QFile plain(project.root() + u"/.venv/bin/python"_s);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a program\n");
    plain.close();
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    QElapsedTimer clock;
    clock.start();
    model.start();
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(model.errorMessage());
    QVERIFY2(model.errorMessage()->startsWith(u"Failed to start backend: "_s)
                 && model.errorMessage()->contains(u"Permission denied"_s),
             qPrintable(*model.errorMessage()));
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(u"[ERROR] Failed to start backend: "_s), qPrintable(errors[0]));
    QVERIFY(!model.isConnected());
    QVERIFY(log.linesStartingWith(u"[INFO] Backend started"_s).isEmpty());
}

void BackendSupervisionTest::startWhileRunningBuildsNothing()
{
    ScriptedProject project;
    project.setTable(readyTable());
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));
    model.start(); // a second window
    QTest::qWait(100);
    QCOMPARE(project.starts().size(), 1);
    QCOMPARE(log.count(u"[INFO] Backend started"_s), 1);
    QCOMPARE(project.methods().count(u"status"_s), 2); // no second start-up poll
}

// Calls made before the backend is first started (screens loading as their window appears)
// wait for the start: they are sent to the backend it starts, and nothing counts as a lost
// backend or starts one of its own.
void BackendSupervisionTest::callsBeforeStartWaitForIt()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("ping": [{"result": "pong"}, {"result": "pong"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    auto first = launch(model.send(u"ping"_s, std::nullopt, 10));
    auto second = launch(model.send(u"ping"_s, std::nullopt, 10));
    QTest::qWait(300);
    QVERIFY(!first->done && !second->done);
    QVERIFY(project.starts().isEmpty());

    model.start();
    QVERIFY(QTest::qWaitFor([&] { return first->done && second->done; }, 10000));
    for (const auto &call : {first, second}) {
        QCOMPARE(call->error, QString());
        QCOMPARE(call->value->result, JSONValue(u"pong"_s));
    }
    QVERIFY(waitForStartup(model));
    QCOMPARE(project.starts().size(), 1);
    QCOMPARE(model.reconnectAttempts(), 0);
    QVERIFY(log.linesStartingWith(u"[INFO] Backend disconnected"_s).isEmpty());
    QVERIFY(model.waitsOf(Wait::reconnectBackoff).isEmpty());
    QCOMPARE(model.errorMessage(), std::nullopt);
}

// The wait counts toward the call's own time-out; a model that goes away ends it.
void BackendSupervisionTest::callBeforeStartWithinItsTimeOut()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("ping": [{"delay": 0.5, "result": "late"}])"));
    StderrCapture log;
    {
        FakeBackend model{FakeBackend::Mode::passThrough};
        QElapsedTimer clock;
        clock.start();
        const auto never = finish(model.send(u"ping"_s, std::nullopt, 0.3));
        QCOMPARE(never.error, u"RPCClientError.timeout"_s);
        QCOMPARE(never.errorText, u"Backend request timed out."_s);
        QVERIFY(clock.elapsed() >= 250);

        // Started after 0.3 s of a 0.6 s time-out: the backend's 0.5 s answer comes too late.
        auto late = launch(model.send(u"ping"_s, std::nullopt, 0.6));
        QTest::qWait(300);
        model.start();
        QVERIFY(QTest::qWaitFor([&] { return late->done; }, 5000));
        QCOMPARE(late->error, u"RPCClientError.timeout"_s);
        QVERIFY(waitForStartup(model));
        QCOMPARE(project.starts().size(), 1);
    }
    {
        auto model = std::make_unique<FakeBackend>(FakeBackend::Mode::passThrough);
        auto orphan = launch(model->send(u"ping"_s, std::nullopt, 10));
        model.reset();
        QVERIFY(QTest::qWaitFor([&] { return orphan->done; }, 5000));
        QCOMPARE(orphan->error, u"RPCClientError.processNotRunning"_s);
    }
    QVERIFY(log.linesStartingWith(u"[INFO] Backend disconnected"_s).isEmpty());
}

void BackendSupervisionTest::callAfterStop()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("ping": [{"result": "pong"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    model.stop();
    QVERIFY(!model.isConnected());
    QTRY_VERIFY(processGone(project.starts().at(0).value(u"pid"_s).toInteger()));

    const auto answer = finish(model.send(u"ping"_s, std::nullopt, 5));
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.value->result, JSONValue(u"pong"_s));
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s),
             QStringList{u"[INFO] Backend disconnected — reconnect attempt 1/3"_s});
    QCOMPARE(model.waitsOf(Wait::reconnectBackoff), QList<double>{0.5});
    QCOMPARE(model.waitsOf(Wait::reconnectSettle), QList<double>{1.0});
    QCOMPARE(project.starts().size(), 2);

    // The restarted backend's first status confirms the restart.
    QTRY_COMPARE(model.reconnectAttempts(), 0);
    QCOMPARE(log.count(u"[INFO] Backend reconnected successfully"_s), 1);
    QCOMPARE(model.errorMessage(), std::nullopt);
}

void BackendSupervisionTest::stopWhileCallWaits()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("get_song": [{"hang": true}, {"result": "late"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    auto call = launch(model.send(u"get_song"_s, std::nullopt, 10));
    QTRY_COMPARE(project.methods().count(u"get_song"_s), 1);
    model.stop(); // the waiting call fails inside, restarts the backend and is sent again
    QVERIFY(QTest::qWaitFor([&] { return call->done; }, 5000));
    QCOMPARE(call->error, QString());
    QCOMPARE(call->value->result, JSONValue(u"late"_s));
    QCOMPARE(project.starts().size(), 2);
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s).size(), 1);
}

// Destroying the view model ends the child it started, the staged way; a call still waiting
// fails as not running and nothing is restarted.
void BackendSupervisionTest::destroyedModelStopsItsChild()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("slow": [{"hang": true}])")
                         .replace("\"status\": [", QByteArray("\"status\": [" + statusOk + ", " + statusOk + ", {\"hang\": true}, ")));
    qputenv("SCRIPTED_IGNORE_TERM", "1"); // the kill after the grace period ends it
    qputenv("SCRIPTED_IGNORE_EOF", "1");
    StderrCapture log;
    auto model = std::make_unique<FakeBackend>(FakeBackend::Mode::passThrough);
    model->start();
    QVERIFY(waitForStartup(*model));
    qunsetenv("SCRIPTED_IGNORE_TERM");
    qunsetenv("SCRIPTED_IGNORE_EOF");
    const qint64 pid = project.starts().at(0).value(u"pid"_s).toInteger();

    auto call = launch(model->send(u"slow"_s, std::nullopt, 30));
    QTRY_COMPARE(project.methods().count(u"slow"_s), 1);
    // A status refresh waiting too: its failure lands in the model while the model goes, and
    // must find its members still in place (under the sanitizers a write into a member
    // already destroyed shows as a leak).
    launch(model->fetchStatus());
    QTRY_COMPARE(project.methods().count(u"status"_s), 3);
    QElapsedTimer clock;
    clock.start();
    model.reset();
    QVERIFY2(clock.elapsed() < BackendViewModel::shutdownGraceMs + 1000, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 1000); // killed after the grace period
    QVERIFY(QTest::qWaitFor([&] { return call->done; }, 5000));
    QCOMPARE(call->error, u"RPCClientError.processNotRunning"_s);
    QTest::qWait(100);
    QCOMPARE(project.starts().size(), 1);
    QVERIFY(log.linesStartingWith(u"[INFO] Backend disconnected"_s).isEmpty());
}

// The model goes while all its kinds of work are under way: the start-up poll waiting, a call
// and a status refresh waiting on the child. Each ends while the model and its supervisor are
// still whole, whatever the order their members go in (under the sanitizers, a coroutine that
// reaches a member or the supervisor's host already gone fails the test).
void BackendSupervisionTest::destroyedModelEndsItsWorkWhileWhole()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("slow": [{"hang": true}])")
                         .replace("\"status\": [", QByteArray("\"status\": [{\"hang\": true}, ")));
    StderrCapture log;
    auto model = std::make_unique<FakeBackend>(FakeBackend::Mode::passThrough);
    model->pollScale = -1; // the start-up poll's first wait lasts past the model
    model->start();
    QTRY_COMPARE(model->waitsOf(Wait::startupPoll).size(), 1);
    auto call = launch(model->send(u"slow"_s, std::nullopt, 30));
    auto refresh = launch(model->fetchStatus());
    QTRY_COMPARE(project.methods().count(u"slow"_s), 1);
    QTRY_COMPARE(project.methods().count(u"status"_s), 1);
    const qint64 pid = project.starts().at(0).value(u"pid"_s).toInteger();

    model.reset();
    QTRY_VERIFY(call->done);
    QCOMPARE(call->error, u"RPCClientError.processNotRunning"_s);
    QTRY_VERIFY(refresh->done);
    QTRY_VERIFY(processGone(pid));
    QCOMPARE(project.starts().size(), 1); // nothing restarted
    QVERIFY(log.linesStartingWith(u"[INFO] Backend disconnected"_s).isEmpty());
}

// A child that closes its output and lives on: the waiting calls fail at once inside, the
// request operation restarts the backend and sends them again, and the old child is ended.
void BackendSupervisionTest::closedOutputWithCallsWaiting()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("get_song": [{"hang": true}, {"hang": true}, {"result": "again"}],
                                   "list_songs": [{"hang": true, "closeout": true}, {"result": "reopened"}])"));
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));
    StderrCapture log;
    const qint64 first = project.starts().at(0).value(u"pid"_s).toInteger();

    auto a = launch(model.send(u"get_song"_s, std::nullopt, 30));
    auto b = launch(model.send(u"get_song"_s, std::nullopt, 30));
    QTRY_COMPARE(project.methods().count(u"get_song"_s), 2);
    QElapsedTimer clock;
    clock.start();
    auto closing = launch(model.send(u"list_songs"_s, std::nullopt, 30));
    QVERIFY(QTest::qWaitFor([&] { return a->done && b->done && closing->done; }, 10000));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));

    for (const auto &call : {a, b})
        QCOMPARE(call->error, QString());
    QCOMPARE(a->value->result, JSONValue(u"again"_s));
    QCOMPARE(b->value->result, JSONValue(u"again"_s));
    QCOMPARE(closing->error, QString());
    QCOMPARE(closing->value->result, JSONValue(u"reopened"_s));
    QCOMPARE(log.count(u"[ERROR] [RPCClient] Backend stdout closed (EOF)."_s), 1);
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s),
             QStringList{u"[INFO] Backend disconnected — reconnect attempt 1/3"_s});
    QCOMPARE(project.starts().size(), 2);
    QCOMPARE(project.methods().count(u"get_song"_s), 4);
    QCOMPARE(project.methods().count(u"list_songs"_s), 2);
    QTRY_VERIFY(processGone(first)); // it slept on: only our termination signal ends it
}

// The output closes while nothing waits: the client is let go at once, its child ended, the
// model disconnected; the next call restarts the backend and is sent to the new child.
void BackendSupervisionTest::closedOutputWhileIdle()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("bye": [{"result": "bye", "closeout": true}], "ping": [{"result": "pong"}])"));
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));
    StderrCapture log;
    const qint64 first = project.starts().at(0).value(u"pid"_s).toInteger();

    const auto bye = finish(model.send(u"bye"_s, std::nullopt, 5));
    QCOMPARE(bye.error, QString());
    QTRY_VERIFY(!model.isConnected());
    QTRY_VERIFY(processGone(first));
    QCOMPARE(log.count(u"[ERROR] [RPCClient] Backend stdout closed (EOF)."_s), 1);
    QCOMPARE(project.starts().size(), 1); // nothing restarts before a call needs it

    const auto ping = finish(model.send(u"ping"_s, std::nullopt, 5));
    QCOMPARE(ping.error, QString());
    QCOMPARE(ping.value->result, JSONValue(u"pong"_s));
    QCOMPARE(project.starts().size(), 2);
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s).size(), 1);
}

// A child that stopped reading: the write fails, and when the model lets that client go its
// child is ended although the client no longer counts it as running.
void BackendSupervisionTest::failedWriteChildIsStopped()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("deaf": [{"result": "deaf", "closein": true}], "ping": [{"result": "pong"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));
    const qint64 first = project.starts().at(0).value(u"pid"_s).toInteger();

    QCOMPARE(finish(model.send(u"deaf"_s, std::nullopt, 5)).error, QString());
    // Calls fail until one is refused by the pipe (or finds the client ended) and restarts it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto ping = finish(model.send(u"ping"_s, std::nullopt, 2));
            return ping.error.isEmpty() && project.starts().size() == 2;
        },
        15000));
    QTRY_VERIFY(processGone(first));
}

void BackendSupervisionTest::crashWithThreeCallsWaiting()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("search_songs": [{"hang": true}, {"hang": true}, {"delay": 0.3, "exit": 1},
                                            {"result": 1}, {"result": 2}, {"result": 3}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    auto first = launch(model.send(u"search_songs"_s, std::nullopt, 20));
    auto second = launch(model.send(u"search_songs"_s, std::nullopt, 20));
    auto third = launch(model.send(u"search_songs"_s, std::nullopt, 20));
    QVERIFY(QTest::qWaitFor([&] { return first->done && second->done && third->done; }, 15000));

    QList<double> results;
    for (const auto &call : {first, second, third}) {
        QCOMPARE(call->error, QString());
        results.append(call->value->result->numberValue().value_or(-1));
    }
    std::sort(results.begin(), results.end());
    QCOMPARE(results, (QList<double>{1, 2, 3}));
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s).size(), 1); // one restart for all three
    QCOMPARE(project.starts().size(), 2);
    QCOMPARE(project.methods().count(u"search_songs"_s), 6);
    QTRY_COMPARE(model.reconnectAttempts(), 0);
}

// A call that creates or changes data, written to a backend that then goes away, is not
// sent again: the backend may have done it. The backend is restarted; this scripted one
// cannot list its songs, so the call ends telling the user to look in the library, and the
// next call (the user's Retry) reaches the new backend once.
void BackendSupervisionTest::writeIsNeverSentTwice_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("stopWhileWaiting");
    QTest::newRow("create_song, the child exits after it")
        << u"create_song"_s << QByteArray(R"("create_song": [{"delay": 0.2, "exit": 1}, {"result": "made"}])") << false;
    QTest::newRow("chat_lyrantis, the backend stopped under it")
        << u"chat_lyrantis"_s << QByteArray(R"("chat_lyrantis": [{"hang": true}, {"result": "made"}])") << true;
    QTest::newRow("explore, the output closed under it")
        << u"explore"_s << QByteArray(R"("explore": [{"hang": true, "closeout": true}, {"result": "made"}])") << false;
}

void BackendSupervisionTest::writeIsNeverSentTwice()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, table);
    QFETCH(bool, stopWhileWaiting);
    ScriptedProject project;
    project.setTable(readyTable(table));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    auto call = launch(model.send(method, std::nullopt, 10));
    QTRY_COMPARE(project.methods().count(method), 1);
    if (stopWhileWaiting)
        model.stop();
    QVERIFY(QTest::qWaitFor([&] { return call->done; }, 10000));
    QCOMPARE(call->errorText, WritePolicy::checkLibraryText());
    QCOMPARE(project.methods().count(method), 1);
    QTRY_COMPARE(project.starts().size(), 2); // restarted for the next call all the same
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s).size(), 1);

    const auto retry = finish(model.send(method, std::nullopt, 5));
    QCOMPARE(retry.error, QString());
    QCOMPARE(retry.value->result, JSONValue(u"made"_s));
    QCOMPARE(project.methods().count(method), 2);
    QCOMPARE(project.starts().size(), 2);
}

void BackendSupervisionTest::timeoutDoesNotRestart()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("slow": [{"hang": true}], "ping": [{"result": "pong"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    QElapsedTimer clock;
    clock.start();
    const auto slow = finish(model.send(u"slow"_s, std::nullopt, 0.3));
    QCOMPARE(slow.error, u"RPCClientError.timeout"_s);
    QCOMPARE(slow.errorText, u"Backend request timed out."_s);
    QVERIFY(clock.elapsed() >= 250);

    const auto ping = finish(model.send(u"ping"_s, std::nullopt, 5));
    QCOMPARE(ping.error, QString());
    QCOMPARE(project.starts().size(), 1);
    QVERIFY(log.linesStartingWith(u"[INFO] Backend disconnected"_s).isEmpty());
    QVERIFY(model.isConnected());
}

void BackendSupervisionTest::fourthAttemptIsRefused()
{
    ScriptedProject project;
    project.setTable(R"({"get_song": [{"exit": 3}]})");
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.pollScale = -1; // no start-up poll gets in the way
    model.start();
    QTRY_COMPARE(project.starts().size(), 1);

    for (int attempt = 1; attempt <= 3; ++attempt) {
        const auto call = finish(model.send(u"get_song"_s, std::nullopt, 5));
        QCOMPARE(call.error, u"RPCClientError.processNotRunning"_s); // the resend died too
        // The backend was restarted for it: the text says so, and that the action can be retried.
        QCOMPARE(call.errorText, u"Python backend is not running. The backend was restarted; try again."_s);
        QCOMPARE(model.reconnectAttempts(), attempt);
        QCOMPARE(model.errorMessage(), u"Reconnecting to backend ("_s + QString::number(attempt) + u"/3)..."_s);
    }
    const auto refused = finish(model.send(u"get_song"_s, std::nullopt, 5));
    QCOMPARE(refused.error, u"RPCClientError.processNotRunning"_s);
    QCOMPARE(refused.errorText, u"Python backend is not running."_s);
    QCOMPARE(model.errorMessage(), u"Backend crashed and could not be restarted. Please relaunch the app."_s);
    QCOMPARE(model.reconnectAttempts(), 3);
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s),
             (QStringList{u"[INFO] Backend disconnected — reconnect attempt 1/3"_s,
                          u"[INFO] Backend disconnected — reconnect attempt 2/3"_s,
                          u"[INFO] Backend disconnected — reconnect attempt 3/3"_s}));
    QCOMPARE(model.waitsOf(Wait::reconnectBackoff), (QList<double>{0.5, 1.0, 1.5}));
    QCOMPARE(project.starts().size(), 4);
    // Each call after the first finds the dead client at once; only the resends reach a child.
    QCOMPARE(project.methods().count(u"get_song"_s), 4);
    QVERIFY(!model.isConnected());
}

void BackendSupervisionTest::firstStatusAfterRestartResetsCount()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("get_song": [{"exit": 3}, {"result": "fine"}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));

    // The settle wait ends before the restarted backend is polled: the count stays at first...
    model.settleScale = 0.0001;
    model.pollScale = 1.0; // the restarted backend is polled after 1 s
    const auto call = finish(model.send(u"get_song"_s, std::nullopt, 5));
    QCOMPARE(call.error, QString());
    QCOMPARE(model.reconnectAttempts(), 1);
    QVERIFY(!model.isConnected());
    // ...and goes back to 0 with the first successful status.
    QTRY_VERIFY_WITH_TIMEOUT(model.isConnected(), 5000);
    QCOMPARE(model.reconnectAttempts(), 0);
    QCOMPARE(log.count(u"[INFO] Backend reconnected successfully"_s), 1);
}

void BackendSupervisionTest::progressAndStreamedText()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("work": [{"progress": [["writing", 45, "Writing lyrics"], ["polish", 150, ""]],
                                              "stream": ["Hel", "lo"], "result": true}])"));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    TestQueue queue;
    SongGenerationJob queued;
    SongGenerationJob running;
    running.status = SongJobStatus::generating(0);
    running.progressMessage = u"Starting..."_s;
    SongGenerationJob later = running;
    later.id = QUuid::createUuid();
    queue.setJobs({queued, running, later});
    model.setSongQueue(&queue);
    model.start();
    QVERIFY(waitForStartup(model));

    QSignalSpy stage(&model, &BackendViewModel::progressStageChanged);
    QSignalSpy message(&model, &BackendViewModel::progressMessageChanged);
    const auto call = finish(model.send(u"work"_s, std::nullopt, 5));
    QCOMPARE(call.error, QString());

    QCOMPARE(model.progressStage(), u"polish"_s);
    QCOMPARE(model.progressPercent(), 150.0);
    QCOMPARE(model.progressMessage(), QString());
    QCOMPARE(stage.count(), 2);
    QCOMPARE(message.count(), 2);
    // Only the first generating job follows, as a fraction; an empty message keeps its text.
    QCOMPARE(queue.jobs().at(1).status, SongJobStatus::generating(1.0));
    QCOMPARE(queue.jobs().at(1).progressMessage, u"Writing lyrics"_s);
    QCOMPARE(queue.jobs().at(0), queued);
    QCOMPARE(queue.jobs().at(2), later);
    QCOMPARE(model.streamingText(), u"Hello"_s);
    QVERIFY(model.isStreaming());

    // Without a linked queue only the published progress changes.
    model.setSongQueue(nullptr);
    model.clearProgress();
    QCOMPARE(model.progressStage(), QString());
    QCOMPARE(model.progressPercent(), 0.0);
    const auto again = finish(model.send(u"work"_s, std::nullopt, 5));
    QCOMPARE(again.error, QString());
    QCOMPARE(model.progressStage(), u"polish"_s);
    // A queue is held weakly: once it is gone, progress no longer reaches it.
    auto *gone = new TestQueue;
    model.setSongQueue(gone);
    QCOMPARE(model.songQueue(), gone);
    delete gone;
    QCOMPARE(model.songQueue(), nullptr);
    const auto afterQueue = finish(model.send(u"work"_s, std::nullopt, 5));
    QCOMPARE(afterQueue.error, QString());
}

void BackendSupervisionTest::shutdownEndsStubbornChild()
{
    ScriptedProject project;
    project.setTable(readyTable(R"("ping": [{"result": "pong"}])"));
    qputenv("SCRIPTED_IGNORE_TERM", "1");
    qputenv("SCRIPTED_IGNORE_EOF", "1");
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(waitForStartup(model));
    qunsetenv("SCRIPTED_IGNORE_TERM");
    qunsetenv("SCRIPTED_IGNORE_EOF");
    const qint64 pid = project.starts().at(0).value(u"pid"_s).toInteger();

    QElapsedTimer clock;
    clock.start();
    model.shutdown();
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= BackendViewModel::shutdownGraceMs - 50 && took < BackendViewModel::shutdownGraceMs + 1000,
             qPrintable(QString::number(took)));
    QTRY_VERIFY(processGone(pid));
    QVERIFY(!model.isConnected());

    // After shutdown nothing restarts the backend.
    const auto call = finish(model.send(u"ping"_s, std::nullopt, 5));
    QCOMPARE(call.error, u"RPCClientError.processNotRunning"_s);
    QCOMPARE(project.starts().size(), 1);
}

// A quit while the start-up lists are loading cuts their calls short: that is no failure to
// log, and the lists still to come are not asked for.
void BackendSupervisionTest::quitDuringStartUpCalls()
{
    ScriptedProject project;
    project.setTable(readyTable().replace("\"list_contacts\": [", "\"list_contacts\": [{\"hang\": true}, "));
    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QTRY_COMPARE_WITH_TIMEOUT(project.methods().count(u"list_contacts"_s), 1, 10000);

    model.shutdown();
    QTest::qWait(200);
    QCOMPARE(log.linesStartingWith(u"[ERROR] "_s), QStringList());
    QVERIFY(!project.methods().contains(u"list_strategies"_s));
    QCOMPARE(project.starts().size(), 1);
    QVERIFY(model.availableStrategies().isEmpty());
}

// The boot-clock wait ends after its time, not much later.
void BackendSupervisionTest::bootClockSleep()
{
    for (const int ms : {0, 150, 400}) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run(BackendSupervisor::sleepOnBootClock(std::chrono::milliseconds(ms)), 5000));
        QVERIFY2(clock.elapsed() >= ms - 5 && clock.elapsed() < ms + 500, qPrintable(QString::number(clock.elapsed())));
    }
}

void BackendSupervisionTest::standInBackend()
{
    TESTKIT_REQUIRE_STAND_IN();
    const QString standIn = TestKit::standInPackage();
    QTemporaryDir dir;
    const QString root = dir.path() + u"/project"_s;
    QVERIFY(QDir().mkpath(root + u"/src"_s));
    QVERIFY(QDir().mkpath(root + u"/data/songs"_s));
    QVERIFY(QDir().mkpath(root + u"/.venv/bin"_s));
    QVERIFY(QFile::link(standIn, root + u"/src/lyrantis"_s));
    QVERIFY(QFile::link(TestKit::python(), root + u"/.venv/bin/python"_s));
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(root));
    qputenv("LYRANTIS_TEST_FAST", "1");
    qputenv("LYRANTIS_TEST_CRASH", "get_config");

    StderrCapture log;
    FakeBackend model{FakeBackend::Mode::passThrough};
    model.start();
    QVERIFY(QTest::qWaitFor([&] { return model.isConnected(); }, 20000));
    QVERIFY(model.status());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !model.isAutoIngesting() && !model.methods().isEmpty()
                && model.methods().last() == u"list_strategies"_s;
        },
        20000));
    QTest::qWait(100);

    const auto songs = finish(model.listSongs());
    QCOMPARE(songs.error, QString());

    // A backend that dies on a method is restarted once and the call sent again; the call then
    // fails. The restarted backend died too: the next start-up poll (or its status call that
    // died with it) restarts it again, and its first status gives the attempts back.
    model.pollScale = 0.3;
    const auto config = finish(model.getConfig(), 20000);
    QCOMPARE(config.error, u"RPCClientError.processNotRunning"_s);
    const QStringList restarts = log.linesStartingWith(u"[INFO] Backend disconnected"_s);
    QVERIFY(!restarts.isEmpty());
    QCOMPARE(restarts.first(), u"[INFO] Backend disconnected — reconnect attempt 1/3"_s);
    QVERIFY(QTest::qWaitFor([&] { return model.isConnected(); }, 20000));
    QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s).size(), 2);
    QCOMPARE(model.reconnectAttempts(), 0);

    qunsetenv("LYRANTIS_AGENT_ROOT");
    qunsetenv("LYRANTIS_TEST_FAST");
    qunsetenv("LYRANTIS_TEST_CRASH");
    model.shutdown();
}

QTEST_GUILESS_MAIN(BackendSupervisionTest)
#include "tst_backend_supervision.moc"
