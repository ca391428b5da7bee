/*
 * Tests JSONRPCClient against a scripted Python child from the fixtures folder, once with each
 * response reader. Each test starts a client through startClient and sends through call, which
 * awaits the send in the track coroutine and records its end in a shared CallOutcome that the test
 * polls. Most tests have the child emit chosen text on its output or error stream with emitChunks,
 * so line splitting, decoding, notifications and failure paths see exactly that text. The sink
 * gathers every AppLog line into m_log, compared with what should be logged, often nothing.
 * cleanup stops the client and waits for its child to die.
 */
#include "bridge/AppLog.h"
#include "bridge/BackendChildStop.h"
#include "bridge/JSONCodingError.h"
#include "bridge/JSONRPCClient.h"
#include "bridge/ProcessLaunchError.h"
#include "support/StandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The interpreter that runs the scripted child, and the program whenever a test names no other.
const QString python = TestKit::python();
// Folder of the scripted child, put on PYTHONPATH for every client started through startClient.
const QString fixtures = QString::fromUtf8(LYRANTIS_TEST_DIR "/bridge/fixtures");

// What one call ended with; shared between the test and the coroutine awaiting it, so it outlives
// either.
struct CallOutcome
{
    // A count rather than a flag, so a test can check that no call completes twice.
    int completions = 0;
    std::optional<RPCResponse> response;
    std::optional<RPCClientError> error;
    std::optional<JSONCodingError> codingError;
    bool done() const { return completions > 0; }
    // Empty when the call succeeded, failed with a coding error, or has not ended yet.
    std::optional<RPCClientError::Case> errorCase() const
    {
        return error ? std::optional(error->errorCase()) : std::nullopt;
    }
};

// Awaits the call and sorts its end into outcome; events gets "done:" plus the label, so tests can
// check the order of completions against notifications.
QCoro::Task<> track(QCoro::Task<RPCResponse> task, std::shared_ptr<CallOutcome> outcome,
                    std::shared_ptr<QStringList> events, QString label)
{
    try {
        RPCResponse response = co_await task;
        outcome->response = std::move(response);
    } catch (const RPCClientError &error) {
        outcome->error = error;
    } catch (const JSONCodingError &error) {
        outcome->codingError = error;
    } catch (...) { }
    ++outcome->completions;
    if (events)
        events->append(u"done:"_s + label);
}

// Awaits the call, then runs `then` right in the continuation.
QCoro::Task<> awaitThen(QCoro::Task<RPCResponse> task, std::shared_ptr<CallOutcome> outcome, std::function<void()> then)
{
    // Unlike track, a JSONCodingError lands in the catch-all, and nothing is added to the events.
    try {
        RPCResponse response = co_await task;
        outcome->response = std::move(response);
    } catch (const RPCClientError &error) {
        outcome->error = error;
    } catch (...) { }
    ++outcome->completions;
    // then runs inside the continuation of the send, so whatever it does happens while the client
    // is delivering that response.
    then();
}

// Builds the JSON array of texts that the emit method takes as chunks.
JSONValue stringArray(const QStringList &items)
{
    JSONValue array = JSONValue::array();
    for (const QString &item : items)
        array.append(JSONValue(item));
    return array;
}

// One response line for the child to emit; idPlaceholder such as {held0} or {held1} addresses the
// first or second held call, in the order the holds were sent.
QString response(const QString &idPlaceholder, const QString &resultJson)
{
    return uR"j({"jsonrpc":"2.0","id":"%1","result":%2})j"_s.arg(idPlaceholder, resultJson);
}

bool processAlive(qint64 pid)
{
    // Signal 0 sends nothing and only checks that the process exists; a pid of 0 or less would
    // address a process group, so it counts as not alive.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

qsizetype openDescriptors()
{
    // Counts this process's open descriptors through Linux's /proc, to show that a client leaves
    // no pipes behind.
    return QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size();
}

// An executable shell script `body` in `folder`, called with the client's arguments ("$@").
QString shellScript(const QTemporaryDir &folder, const QString &body)
{
    // Always the same file name, so one folder holds one script.
    const QString path = folder.filePath(u"launcher.sh"_s);
    QFile file(path);
    // An empty path tells the caller the script could not be written.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write((u"#!/bin/sh\n"_s + body + u'\n').toUtf8());
    file.close();
    // Owner read, write and execute, so the client can run the script directly.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestJSONRPCClient : public QObject
{
    Q_OBJECT

private:
    // Everything AppLog wrote during the current test.
    QByteArray m_log;
    std::unique_ptr<JSONRPCClient> m_client;
    // Shared with the handlers and track coroutines, so their appends stay valid after m_client is
    // reset.
    std::shared_ptr<QStringList> m_events = std::make_shared<QStringList>();

    // Replaces any previous client; the given entries go to the child besides PYTHONPATH, which
    // always points at fixtures, and the reader comes from the global data row.
    JSONRPCClient &startClient(QHash<QString, QString> environment = {}, const QString &program = python)
    {
        environment.insert(u"PYTHONPATH"_s, fixtures);
        m_client = std::make_unique<JSONRPCClient>(program, u"scripted_child"_s, environment);
        QFETCH_GLOBAL(bool, simdjson);
        m_client->setResponseReader(simdjson ? JSONRPCClient::ResponseReader::Simdjson
                                             : JSONRPCClient::ResponseReader::Qt);
        // Each progress notification becomes "progress:stage:percent" and each text notification
        // "text:" plus its text, in m_events alongside the call completions.
        m_client->progressHandler = [events = m_events](LyrantisProgress progress) {
            events->append(u"progress:"_s + progress.stage + u':' + QString::number(progress.percent));
        };
        m_client->streamTextHandler = [events = m_events](QString text) { events->append(u"text:"_s + text); };
        // Throws ProcessLaunchError when the program cannot be run, as launchFailure checks.
        m_client->start();
        return *m_client;
    }

    std::shared_ptr<CallOutcome> call(const QString &method, std::optional<JSONValue> params = std::nullopt,
                                      double timeout = 10, JSONRPCClient *client = nullptr)
    {
        auto outcome = std::make_shared<CallOutcome>();
        // The given client, or m_client when none is given.
        JSONRPCClient &target = client ? *client : *m_client;
        // The outcome fills in later; a call that fails at once, such as on a client not running,
        // is already done when call returns.
        track(target.send(method, std::move(params), timeout), outcome, m_events, method);
        return outcome;
    }

    // Writes the chunks to the child's standard output (or error) and waits for "emitted".
    bool emitChunks(const QStringList &chunks, double delay = 0, const QString &stream = u"stdout"_s)
    {
        // The child writes each chunk separately, delay seconds apart, then answers "emitted".
        const auto outcome =
            call(u"emit"_s,
                 JSONValue::object({{u"chunks"_s, stringArray(chunks)}, {u"delay"_s, delay}, {u"stream"_s, stream}}));
        // At most ten seconds; a time-out or any other answer counts as failure.
        if (!QTest::qWaitFor([&] { return outcome->done(); }, 10000))
            return false;
        return outcome->response && outcome->response->result == JSONValue(u"emitted"_s);
    }

    // Only the lines with the prefix, by default the client's own error lines, leaving out the
    // relayed backend stderr.
    QList<QByteArray> logLines(const QByteArray &prefix = "[ERROR] [RPCClient] ") const
    {
        QList<QByteArray> lines;
        for (const QByteArray &line : m_log.split('\n'))
            if (line.startsWith(prefix))
                lines.append(line);
        return lines;
    }

private Q_SLOTS:
    // Every test runs with both response readers.
    void initTestCase_data()
    {
        // As global data, every test function runs once per row, and startClient reads the column
        // with QFETCH_GLOBAL.
        QTest::addColumn<bool>("simdjson");
        QTest::newRow("simdjson") << true;
        QTest::newRow("qt") << false;
    }

    void init()
    {
        // Each test starts with an empty log and event list, and the sink gathers all AppLog bytes
        // of that test.
        m_log.clear();
        m_events->clear();
        AppLog::setSink([this](const QByteArray &bytes) { m_log += bytes; });
    }

    void cleanup()
    {
        // Tests that reset the client themselves leave nothing to stop here.
        if (m_client) {
            const qint64 pid = m_client->processId();
            m_client->stop();
            m_client.reset();
            // Up to five seconds for stop() to end the child, so no child outlives its test.
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        }
        // An empty sink ends the capture, so later logging no longer writes into m_log.
        AppLog::setSink({});
    }

    void writesOneCompactRequestLine_data()
    {
        // params is what is sent; keys are the request members expected, sorted; paramsText is the
        // exact params text expected in the line, or empty to skip that check.
        QTest::addColumn<std::optional<JSONValue>>("params");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("paramsText");
        const QStringList bare{u"id"_s, u"jsonrpc"_s, u"method"_s};
        const QStringList withParams{u"id"_s, u"jsonrpc"_s, u"method"_s, u"params"_s};
        // Without params the request has no params member at all, while an explicit null is
        // written as "params":null.
        QTest::newRow("no params") << std::optional<JSONValue>() << bare << QByteArray();
        QTest::newRow("null params") << std::optional<JSONValue>(JSONValue()) << withParams << QByteArray("null");
        QTest::newRow("whole number") << std::optional(JSONValue::object({{u"limit"_s, 50}})) << withParams
                                      << QByteArray(R"j({"limit":50})j");
        // The line feed in the text must be written escaped, and the expected text has its keys
        // sorted although text was given before t.
        QTest::newRow("line feed in text")
            << std::optional(JSONValue::object({{u"text"_s, JSONValue(u"a\nb"_s)}, {u"t"_s, 0.5}})) << withParams
            << QByteArray(R"j({"t":0.5,"text":"a\nb"})j");
    }

    void writesOneCompactRequestLine()
    {
        QFETCH(std::optional<JSONValue>, params);
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, paramsText);
        startClient();
        // request_line answers with the raw request line the child read, as a string.
        const auto outcome = call(u"request_line"_s, params);
        QTRY_VERIFY(outcome->done());
        QVERIFY(outcome->response);
        const QString line = outcome->response->result->stringValue().value_or(QString());
        // One request is one line: no raw line feed anywhere in it.
        QVERIFY(!line.contains(u'\n'));
        const QJsonObject request = QJsonDocument::fromJson(line.toUtf8()).object();
        QStringList found = request.keys();
        found.sort();
        QCOMPARE(found, keys);
        QCOMPARE(request.value(u"jsonrpc"_s).toString(), u"2.0"_s);
        QCOMPARE(request.value(u"method"_s).toString(), u"request_line"_s);
        const QString id = request.value(u"id"_s).toString();
        // An upper-case UUID text: 8, 4, 4, 4 and 12 hex digits with four dashes, 36 characters in
        // all.
        QVERIFY(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(id)
                    .hasMatch());
        // The response matched to the call carries the same id.
        QCOMPARE(outcome->response->id, std::optional(id));
        if (!paramsText.isEmpty()) {
            const QByteArray written = line.toUtf8();
            QVERIFY2(written.contains(QByteArray(R"j("params":)j" + paramsText)), written.constData());
        }
    }

    void nonFiniteParamsWriteNothing()
    {
        startClient();
        // NaN cannot be written as JSON, so encoding fails.
        const auto refused = call(u"echo"_s, JSONValue::object({{u"x"_s, JSONValue::array({qQNaN()})}}));
        QVERIFY(refused->done()); // fails before anything is written
        QVERIFY(refused->codingError);
        QCOMPARE(refused->codingError->kind(), JSONCodingError::Kind::InvalidValue);
        // count answers 1, so only this request reached the child and the refused one put nothing
        // into the pipe.
        const auto count = call(u"count"_s);
        QTRY_VERIFY(count->done());
        QCOMPARE(count->response->result, JSONValue(1));
    }

    void splitsLinesWhateverTheReads_data()
    {
        QTest::addColumn<QStringList>("chunks");
        const QString first = response(u"{held0}"_s, uR"j("first")j"_s);
        const QString second = response(u"{held1}"_s, uR"j({"n":2})j"_s);
        QTest::newRow("two responses in one read") << QStringList{first + u'\n' + second + u'\n'};
        // The second response is cut at characters 10 and 30, so it spans three chunks and the
        // first chunk also carries the whole first response.
        QTest::newRow("one response over three reads")
            << QStringList{first + u'\n' + second.left(10), second.mid(10, 20), second.mid(30) + u'\n'};
        // The carriage return before each line feed must not spoil the JSON.
        QTest::newRow("carriage return before line feed") << QStringList{first + u"\r\n"_s + second + u"\r\n"_s};
        // Empty lines are skipped without a log line.
        QTest::newRow("empty lines") << QStringList{u"\n\n"_s + first + u"\n\n\n"_s + second + u'\n'};
        // The second response comes without its line feed and is answered only once the next chunk
        // ends its line.
        QTest::newRow("tail waits for its line feed") << QStringList{first + u'\n' + second, u"\n"_s};
    }

    void splitsLinesWhateverTheReads()
    {
        QFETCH(QStringList, chunks);
        startClient();
        const auto first = call(u"hold"_s);
        const auto second = call(u"hold"_s);
        // 0.05 s between chunks, so the client sees them as separate reads.
        QVERIFY(emitChunks(chunks, 0.05));
        QTRY_VERIFY(first->done() && second->done());
        QVERIFY(first->response && second->response);
        QCOMPARE(first->response->result, JSONValue(u"first"_s));
        QCOMPARE(second->response->result, JSONValue::object({{u"n"_s, 2}}));
        // None of these layouts may log anything.
        QCOMPARE(m_log, QByteArray());
    }

    void dropsStrayResponsesSilently()
    {
        startClient();
        // Times out after 0.2 s; as the first hold it is {held0}, and waiting is {held1}.
        const auto late = call(u"hold"_s, std::nullopt, 0.2);
        QTRY_VERIFY(late->done());
        QCOMPARE(late->errorCase(), RPCClientError::Case::timeout);
        const auto waiting = call(u"hold"_s);
        // After the first answer to held1 come a second one, a late answer to the timed-out held0
        // and a line without id; all are dropped without a log line.
        QVERIFY(
            emitChunks({response(u"00000000-0000-0000-0000-000000000000"_s, u"1"_s) + u'\n'
                        + response(u"{held1}"_s, uR"j("once")j"_s) + u'\n' + response(u"{held1}"_s, uR"j("twice")j"_s)
                        + u'\n' + response(u"{held0}"_s, uR"j("late")j"_s) + u'\n'
                        + uR"j({"jsonrpc":"2.0","result":"no id"})j"_s + u'\n'}));
        QTRY_VERIFY(waiting->done());
        QCOMPARE(waiting->response->result, JSONValue(u"once"_s));
        // Time for any late duplicate to arrive before checking that neither call completed twice.
        QTest::qWait(50);
        QCOMPARE(waiting->completions, 1);
        QCOMPARE(late->completions, 1);
        QCOMPARE(late->errorCase(), RPCClientError::Case::timeout);
        QCOMPARE(m_log, QByteArray());
    }

    void logsOneLinePerUnreadableLine_data()
    {
        // Each row holds one unreadable line; detail is a piece of the single log line it must
        // produce.
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not JSON") << QStringList{u"this is not json\n"_s} << u"not valid JSON"_s;
        QTest::newRow("object without jsonrpc")
            << QStringList{uR"j({"id":"{held0}","result":1})j"_s + u'\n'} << u"\"jsonrpc\""_s;
        // A numeric id is refused; the client's own ids are strings.
        QTest::newRow("id is a number") << QStringList{uR"j({"jsonrpc":"2.0","id":7,"result":1})j"_s + u'\n'}
                                        << u"\"id\""_s;
        // 1e400 lies beyond double's range and is refused with its own message.
        QTest::newRow("number beyond double range")
            << QStringList{response(u"{held0}"_s, u"1e400"_s) + u'\n'} << u"Unsupported JSON value"_s;
        // A JSON-RPC error code must be an integer, so 1.5 is refused.
        QTest::newRow("error code with a fraction")
            << QStringList{uR"j({"jsonrpc":"2.0","id":"{held0}","error":{"code":1.5,"message":"m"}})j"_s + u'\n'}
            << u"error.code"_s;
        // 100,000 opening brackets in one chunk and the closing ones in the next, so the nesting
        // limit is met on a line read in two parts.
        QTest::newRow("array nested 100,000 deep")
            << QStringList{QString(100000, u'['), QString(100000, u']') + u'\n'} << u"too deeply nested"_s;
        // A raw NUL between tokens makes the line invalid; nulInsideStringIsText covers one inside
        // a string.
        QTest::newRow("NUL byte between tokens")
            << QStringList{uR"j({"jsonrpc":"2.0",)j"_s + QChar(0) + uR"j("id":"{held0}","result":1})j"_s + u'\n'}
            << u"not valid JSON"_s;
        // Unlike the empty lines skipped in splitsLinesWhateverTheReads, a line holding only a
        // carriage return is logged as invalid.
        QTest::newRow("only a carriage return") << QStringList{u"\r\n"_s} << u"not valid JSON"_s;
    }

    void logsOneLinePerUnreadableLine()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, detail);
        startClient();
        const auto waiting = call(u"hold"_s);
        QVERIFY(emitChunks(chunks));
        const QList<QByteArray> lines = logLines();
        // Exactly one log line for the one bad line, and nothing else in the log.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("[ERROR] [RPCClient] Failed to decode response: "),
                 lines.first().constData());
        QVERIFY2(lines.first().contains(detail.toUtf8()), lines.first().constData());
        QCOMPARE(m_log, lines.first() + '\n');
        QVERIFY(!waiting->done()); // the call whose answer was unreadable still waits
        // The client keeps reading and answering after the bad line.
        const auto echo = call(u"echo"_s, JSONValue(u"still here"_s));
        QTRY_VERIFY(echo->done());
        QCOMPARE(echo->response->result, JSONValue(u"still here"_s));
    }

    void nulInsideStringIsText()
    {
        startClient();
        const auto waiting = call(u"hold"_s);
        // The NUL is written raw inside the result string.
        QVERIFY(emitChunks({uR"j({"jsonrpc":"2.0","id":"{held0}","result":"a)j"_s + QChar(0) + uR"j(b"})j"_s + u'\n'}));
        QTRY_VERIFY(waiting->done());
        // The NUL stays a character of the text.
        QCOMPARE(waiting->response->result, JSONValue(u"a"_s + QChar(0) + u"b"_s));
    }

    void notificationsReachHandlersInLineOrder()
    {
        startClient();
        const auto waiting = call(u"hold"_s);
        // Only well-formed notifications reach the handlers: progress needs a string stage, a
        // numeric percent and a message, and stream_text needs an object with string text. Extra
        // members such as id or extra are ignored; each malformed line and the unknown method are
        // dropped without a log line.
        const QStringList lines{
            uR"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"one","percent":10,"message":"m"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"stream_text","params":{"text":"Hel"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress"})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":null})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"x","percent":1}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"x","percent":"1","message":"m"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"x","message":"m"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":[1]})j"_s,
            uR"j({"jsonrpc":"2.0","method":"stream_text"})j"_s,
            uR"j({"jsonrpc":"2.0","method":"stream_text","params":{"text":5}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"stream_text","params":"lo"})j"_s,
            uR"j({"jsonrpc":"2.0","method":"other","params":{"text":"x"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"progress","params":{"id":"p","stage":"two","percent":99.5,"message":"m"}})j"_s,
            uR"j({"jsonrpc":"2.0","method":"stream_text","params":{"text":"lo","extra":1}})j"_s,
            response(u"{held0}"_s, u"true"_s),
        };
        QVERIFY(emitChunks({lines.join(u'\n') + u'\n'}));
        QTRY_VERIFY(waiting->done());
        // 99.5 keeps its fraction through QString::number; done:hold is last because the response
        // line is last.
        const QStringList expected{u"progress:one:10"_s, u"text:Hel"_s, u"progress:two:99.5"_s, u"text:lo"_s,
                                   u"done:hold"_s};
        // Only the first entries are compared, since done:emit follows once the child reports the
        // chunks emitted.
        QCOMPARE(m_events->mid(0, expected.size()), expected);
        QCOMPARE(m_log, QByteArray());
    }

    void notificationsWithoutHandlersAreDropped()
    {
        startClient();
        // With both handlers cleared the notifications must be dropped quietly, not logged.
        m_client->progressHandler = nullptr;
        m_client->streamTextHandler = nullptr;
        QVERIFY(
            emitChunks({uR"j({"jsonrpc":"2.0","method":"progress","params":{"stage":"s","percent":1,"message":"m"}})j"_s
                        + u'\n' + uR"j({"jsonrpc":"2.0","method":"stream_text","params":{"text":"t"}})j"_s + u'\n'}));
        QCOMPARE(*m_events, QStringList{u"done:emit"_s});
        QCOMPARE(m_log, QByteArray());
    }

    void errorMemberFailsTheCall_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<RPCErrorPayload>("payload");
        // An error member with code and message and no data.
        QTest::newRow("error only")
            << uR"j({"jsonrpc":"2.0","id":"{held0}","error":{"code":-32000,"message":"boom"}})j"_s
            << RPCErrorPayload{-32000, u"boom"_s, std::nullopt};
        // With both result and error present the error decides, and its data comes through as a
        // JSON value.
        QTest::newRow("result and error")
            << uR"j({"jsonrpc":"2.0","id":"{held0}","result":{"ok":true},"error":{"code":3,"message":"m","data":{"detail":"d","fix":"f"}}})j"_s
            << RPCErrorPayload{3, u"m"_s,
                               JSONValue::object({{u"detail"_s, JSONValue(u"d"_s)}, {u"fix"_s, JSONValue(u"f"_s)}})};
    }

    void errorMemberFailsTheCall()
    {
        QFETCH(QString, line);
        QFETCH(RPCErrorPayload, payload);
        startClient();
        const auto waiting = call(u"hold"_s);
        QVERIFY(emitChunks({line + u'\n'}));
        QTRY_VERIFY(waiting->done());
        QCOMPARE(waiting->errorCase(), RPCClientError::Case::serverError);
        // Compares the whole payload: code, message and data.
        QVERIFY(waiting->error->payload() == payload);
    }

    void successWithoutResult()
    {
        startClient();
        const auto waiting = call(u"hold"_s);
        // A null result still counts as success.
        QVERIFY(emitChunks({uR"j({"jsonrpc":"2.0","id":"{held0}","result":null})j"_s + u'\n'}));
        QTRY_VERIFY(waiting->done());
        QVERIFY(waiting->response);
        // The result optional is empty for a JSON null.
        QVERIFY(!waiting->response->result);
    }

    void childExitFailsEveryWaitingCall_data()
    {
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("killed");
        // The child exits with code 3 after the given delay, or the test kills it with SIGKILL;
        // either way it ends while three holds wait.
        QTest::newRow("exits after a pause") << 0.3 << false;
        QTest::newRow("exits right after its answer") << 0.0 << false;
        QTest::newRow("killed") << 0.0 << true;
    }

    void childExitFailsEveryWaitingCall()
    {
        QFETCH(double, delay);
        QFETCH(bool, killed);
        startClient();
        QSignalSpy closed(m_client.get(), &JSONRPCClient::outputClosed);
        // 30 s time-outs, so these calls can only end through the child's end within the 5 s wait.
        const auto a = call(u"hold"_s, std::nullopt, 30), b = call(u"hold"_s, std::nullopt, 30),
                   c = call(u"hold"_s, std::nullopt, 30);
        const auto exiting = killed ? call(u"echo"_s, JSONValue(u"before"_s))
                                    : call(u"exit"_s, JSONValue::object({{u"delay"_s, delay}, {u"code"_s, 3}}));
        QTRY_VERIFY(exiting->done());
        QVERIFY(exiting->response); // answered before the end
        // SIGKILL only after the echo was answered, so the child dies while the holds wait.
        if (killed)
            ::kill(pid_t(m_client->processId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(a->done() && b->done() && c->done(), 5000);
        for (const auto &outcome : {a, b, c})
            QCOMPARE(outcome->errorCase(), RPCClientError::Case::processNotRunning);
        QVERIFY(!m_client->isRunning());
        QTest::qWait(200); // the exit is seen twice (end of output, process finished): handled once
        // One log line in all, whichever way the child ended.
        QCOMPARE(m_log, QByteArray("[ERROR] [RPCClient] Backend stdout closed (EOF).\n"));
        QCOMPARE(closed.count(), 1);
        for (const auto &outcome : {a, b, c})
            QCOMPARE(outcome->completions, 1);
        const auto after = call(u"echo"_s);
        // After the end a call fails at once, without waiting.
        QVERIFY(after->done());
        QCOMPARE(after->errorCase(), RPCClientError::Case::processNotRunning);
    }

    void closedOutputEndsTheClientWhileTheChildLives()
    {
        // Counted before the client starts, so the end of the test can check that everything it
        // opened is closed.
        const qsizetype descriptors = openDescriptors();
        startClient();
        QSignalSpy closed(m_client.get(), &JSONRPCClient::outputClosed);
        // Records the signal in m_events, so its place among the completions can be checked.
        connect(m_client.get(), &JSONRPCClient::outputClosed, this,
                [events = m_events] { events->append(u"closed"_s); });
        const qint64 pid = m_client->processId();
        const auto a = call(u"hold"_s, std::nullopt, 30), b = call(u"hold"_s, std::nullopt, 30),
                   c = call(u"hold"_s, std::nullopt, 30);
        QElapsedTimer clock;
        clock.start();
        // The child closes its standard output but keeps running.
        const auto closing = call(u"close_stdout"_s, std::nullopt, 30);
        QTRY_VERIFY_WITH_TIMEOUT(a->done() && b->done() && c->done() && closing->done(), 5000);
        // Far below the 30 s time-outs: the calls ended because the output closed.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(closing->response->result, JSONValue(u"closed"_s));
        for (const auto &outcome : {a, b, c})
            QCOMPARE(outcome->errorCase(), RPCClientError::Case::processNotRunning);
        QVERIFY(!m_client->isRunning());
        QTRY_COMPARE(closed.count(), 1);
        // The answer written before the end first, then the failed calls, then the notification.
        QCOMPARE(*m_events,
                 (QStringList{u"done:close_stdout"_s, u"done:hold"_s, u"done:hold"_s, u"done:hold"_s, u"closed"_s}));
        QCOMPARE(m_log, QByteArray("[ERROR] [RPCClient] Backend stdout closed (EOF).\n"));
        QVERIFY(processAlive(pid)); // nothing ended the child

        const auto after = call(u"echo"_s);
        QVERIFY(after->done());
        QCOMPARE(after->errorCase(), RPCClientError::Case::processNotRunning);
        // Time for a second outputClosed to show before checking there is none.
        QTest::qWait(100);
        QCOMPARE(closed.count(), 1);
        for (const auto &outcome : {a, b, c})
            QCOMPARE(outcome->completions, 1);

        // stop() ends the child that closed its output; nothing of it stays open here.
        m_client->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        m_client.reset();
        // QTRY because the descriptors may close only once the event loop runs.
        QTRY_COMPARE(openDescriptors(), descriptors);
        QCOMPARE(closed.count(), 1);
    }

    void unansweredCallTimesOutAlone()
    {
        startClient();
        const qint64 pid = m_client->processId();
        QElapsedTimer clock;
        clock.start();
        // A 0.3 s time-out for silent and 30 s for patient; neither gets an answer.
        const auto silent = call(u"hold"_s, std::nullopt, 0.3);
        const auto patient = call(u"hold"_s, std::nullopt, 30);
        int echoes = 0;
        // Echoes keep being answered while silent waits, showing one unanswered call holds up
        // nothing.
        while (!silent->done() && clock.elapsed() < 5000) {
            const auto echo = call(u"echo"_s, JSONValue(echoes));
            QTRY_VERIFY(echo->done());
            QCOMPARE(echo->response->result, JSONValue(echoes));
            ++echoes;
        }
        QVERIFY(silent->done());
        QCOMPARE(silent->errorCase(), RPCClientError::Case::timeout);
        // 290 rather than 300 ms leaves room for timer slack.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(echoes > 0);
        QVERIFY(!patient->done());
        QVERIFY(m_client->isRunning());
        // The time-out neither restarts nor ends the child.
        QCOMPARE(m_client->processId(), pid);
        const auto after = call(u"echo"_s, JSONValue(u"after"_s));
        QTRY_VERIFY(after->done());
        QCOMPARE(after->response->result, JSONValue(u"after"_s));
    }

    void childEnvironment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<JSONValue>("expected");
        // The parent sets PYTHONDONTWRITEBYTECODE empty and the extra entries set it to 0, yet the
        // child sees 1.
        QTest::newRow("bytecode writing always off") << u"PYTHONDONTWRITEBYTECODE"_s << JSONValue(u"1"_s);
        QTest::newRow("extra entry") << u"LYRANTIS_TEST_EXTRA"_s << JSONValue(u"extra"_s);
        // An extra entry wins over the same name inherited from the parent.
        QTest::newRow("extra replaces inherited") << u"LYRANTIS_TEST_INHERITED"_s << JSONValue(u"replaced"_s);
        QTest::newRow("inherited kept") << u"LYRANTIS_TEST_KEPT"_s << JSONValue(u"kept"_s);
    }

    void childEnvironment()
    {
        QFETCH(QString, name);
        QFETCH(JSONValue, expected);
        // These variables exist only around startClient, so what the child reports shows what it
        // got at start.
        qputenv("LYRANTIS_TEST_INHERITED", "inherited");
        qputenv("LYRANTIS_TEST_KEPT", "kept");
        qputenv("PYTHONDONTWRITEBYTECODE", "");
        startClient({{u"PYTHONDONTWRITEBYTECODE"_s, u"0"_s},
                     {u"LYRANTIS_TEST_EXTRA"_s, u"extra"_s},
                     {u"LYRANTIS_TEST_INHERITED"_s, u"replaced"_s}});
        // Removed before the env call; the child still reports kept, so its environment was fixed
        // at start.
        qunsetenv("LYRANTIS_TEST_INHERITED");
        qunsetenv("LYRANTIS_TEST_KEPT");
        qunsetenv("PYTHONDONTWRITEBYTECODE");
        const auto outcome = call(u"env"_s, JSONValue::object({{u"name"_s, name}}));
        QTRY_VERIFY(outcome->done());
        QCOMPARE(outcome->response->result, std::optional(expected));
    }

    void relaysStandardErrorChunks()
    {
        startClient();
        // A chunk without a final line feed is logged as it is, with one line feed added.
        QVERIFY(emitChunks({u"first line\nsecond"_s}, 0, u"stderr"_s));
        QTRY_COMPARE(m_log, QByteArray("[ERROR] [Backend stderr] first line\nsecond\n"));
        // 0xFF and 0xFE never occur in UTF-8, and the expected log holds no line for this chunk.
        QVERIFY(emitChunks({u"bad \u00ff\u00fe bytes\n"_s}, 0, u"stderr"_s));
        QVERIFY(emitChunks({u"caf\u00c3\u00a9\n"_s}, 0, u"stderr"_s)); // "café" in UTF-8
        // The café chunk ends in its own line feed, so the relay adds a second one.
        QTRY_COMPARE(m_log,
                     QByteArray("[ERROR] [Backend stderr] first line\nsecond\n"
                                "[ERROR] [Backend stderr] caf\xc3\xa9\n\n"));
    }

    void hugeLineIsReadWhole()
    {
        startClient();
        // 64 MiB: 67,108,864 characters for the whole line, line feed included.
        const qsizetype length = 64 * 1024 * 1024;
        const QString prefix = u"{\"jsonrpc\":\"2.0\",\"id\":\"{held0}\",\"result\":\""_s;
        // Counts the 36-character id the child writes for {held0}, the prefix less the 7
        // characters of {held0} (42 − 7 = 35) and the closing quote, brace and line feed (3):
        // 67,108,864 − 36 − 35 − 3 = 67,108,790.
        const qsizetype filler = length - 36 - (prefix.size() - 7) - 3;
        const auto waiting = call(u"hold"_s, std::nullopt, 60);
        // An object chunk asks the child for its text repeated that many times, so the test never
        // builds the string itself.
        const auto emitted = call(
            u"emit"_s,
            JSONValue::object(
                {{u"chunks"_s,
                  JSONValue::array({JSONValue(prefix),
                                    JSONValue::object({{u"text"_s, JSONValue(u"x"_s)}, {u"repeat"_s, qint64(filler)}}),
                                    JSONValue(u"\"}\n"_s)})}}),
            60);
        // Up to 30 s for 64 MiB to pass through the pipe and be decoded.
        QTRY_VERIFY_WITH_TIMEOUT(waiting->done() && emitted->done(), 30000);
        QVERIFY(waiting->response);
        const std::optional<QString> text = waiting->response->result->stringValue();
        QVERIFY(text);
        QCOMPARE(text->size(), filler);
        QCOMPARE(m_log, QByteArray());
    }

    void overlongLineIsDroppedWithoutGrowing()
    {
        startClient();
        // A 1 MiB limit; the overlong result alone is 3 MiB of x.
        m_client->setMaximumLineLength(1024 * 1024);
        const auto waiting = call(u"hold"_s);
        const QString overlong = response(u"{held0}"_s, u"\""_s + QString(3 * 1024 * 1024, u'x') + u"\""_s);
        // Once as one whole line, once spread over reads without a line feed for a while.
        QVERIFY(emitChunks({overlong + u'\n' + response(u"{held0}"_s, u"1"_s) + u'\n'}));
        QTRY_VERIFY(waiting->done());
        QCOMPARE(waiting->response->result, JSONValue(1));
        const auto second = call(u"hold"_s);
        // The first chunk of 1,500,000 characters passes the limit before any line feed arrives;
        // the response after the line feed must still decode.
        QVERIFY(emitChunks(
            {overlong.left(1500000), overlong.mid(1500000), u"\n"_s + response(u"{held1}"_s, u"2"_s) + u'\n'}, 0.05));
        QTRY_VERIFY(second->done());
        QCOMPARE(second->response->result, JSONValue(2));
        const QList<QByteArray> lines = logLines();
        // One log line for each overlong line, each naming the length limit.
        QCOMPARE(lines.size(), 2);
        for (const QByteArray &line : lines)
            QVERIFY2(line.startsWith("[ERROR] [RPCClient] Failed to decode response: ") && line.contains("longer than"),
                     line.constData());
    }

    void notStartedOrStopped()
    {
        // Constructed but never started.
        JSONRPCClient idle(python, u"scripted_child"_s, {{u"PYTHONPATH"_s, fixtures}});
        // Fails at once: done without waiting.
        const auto early = call(u"echo"_s, std::nullopt, 10, &idle);
        QVERIFY(early->done());
        QCOMPARE(early->errorCase(), RPCClientError::Case::processNotRunning);
        // processId is 0 with no child.
        QCOMPARE(idle.processId(), 0);
        idle.stop(); // nothing to stop
        QVERIFY(!idle.isRunning());

        startClient();
        const qint64 pid = m_client->processId();
        QVERIFY(pid > 0);
        m_client->start(); // already running: nothing happens
        QCOMPARE(m_client->processId(), pid);
        const auto waiting = call(u"hold"_s);
        // stop() fails the waiting call and the client stops running at once; the child ends
        // afterwards.
        m_client->stop();
        QVERIFY(!m_client->isRunning());
        QTRY_VERIFY(waiting->done());
        QCOMPARE(waiting->errorCase(), RPCClientError::Case::processNotRunning);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000); // SIGTERM ended it
        m_client->stop(); // again: nothing happens
        const auto after = call(u"echo"_s);
        QVERIFY(after->done());
        QCOMPARE(after->errorCase(), RPCClientError::Case::processNotRunning);
        // Time for a second completion to show, if stop() delivered one.
        QTest::qWait(50);
        QCOMPARE(waiting->completions, 1);
    }

    void launchFailure_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("reason");
        // A path that does not exist, a file without execute permission, and a folder; reason is a
        // piece of the error text.
        QTest::newRow("no such program") << u"/nonexistent/lyrantis/python"_s << u"No such file"_s;
        QTest::newRow("not executable") << fixtures + u"/scripted_child.py"_s << u"Permission denied"_s;
        QTest::newRow("a folder") << fixtures << u"Permission denied"_s;
    }

    void launchFailure()
    {
        QFETCH(QString, program);
        QFETCH(QString, reason);
        // Qt itself may keep a descriptor after a failed start (6.4 does): measured, not ours.
        qsizetype descriptors = openDescriptors();
        {
            // A plain QProcess failing the same way measures what Qt keeps open for each failed
            // start.
            QProcess bare;
            bare.start(program, {});
            bare.waitForStarted();
        }
        const qsizetype platformKeeps = openDescriptors() - descriptors;
        // New baseline after the measurement.
        descriptors = openDescriptors();
        JSONRPCClient client(program, u"scripted_child"_s, {});
        QSignalSpy closed(&client, &JSONRPCClient::outputClosed);
        // A failed start leaves the client as it was: a second one fails the same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            // start() must throw, not report the failure later.
            try {
                client.start();
                QFAIL("start() should have failed");
            } catch (const ProcessLaunchError &error) {
                QVERIFY2(error.localizedDescription().contains(reason), qPrintable(error.localizedDescription()));
            }
            // The failure comes within a second.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!client.isRunning());
        }
        QCOMPARE(openDescriptors(), descriptors + 2 * platformKeeps); // no pipe of ours left behind
        const auto outcome = call(u"echo"_s, std::nullopt, 10, &client);
        // A client whose start failed refuses calls like one never started.
        QCOMPARE(outcome->errorCase(), RPCClientError::Case::processNotRunning);
        QTest::qWait(50);
        // A failed start emits no outputClosed and logs nothing.
        QCOMPARE(closed.count(), 0);
        QCOMPARE(m_log, QByteArray());
    }

    void startDoesNotWaitForTheChild_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("answers");
        // The launcher sleeps a second, then becomes the child through exec, passing the client's
        // arguments on.
        QTest::newRow("ready after a second") << u"sleep 1\nexec '%1' \"$@\""_s.arg(python) << true;
        // The launcher sleeps half a second, then its exec fails, so the shell exits and the
        // output closes.
        QTest::newRow("fails after half a second") << u"sleep 0.5\nexec /nonexistent/lyrantis/python \"$@\""_s << false;
    }

    void startDoesNotWaitForTheChild()
    {
        QFETCH(QString, body);
        QFETCH(bool, answers);
        QTemporaryDir folder;
        const QString launcher = shellScript(folder, body);
        QVERIFY(!launcher.isEmpty());
        QElapsedTimer clock;
        clock.start();
        startClient({}, launcher);
        // start() returns well before the launcher's sleep is over.
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        // The launcher itself counts as the running child.
        QVERIFY(m_client->isRunning());
        QSignalSpy closed(m_client.get(), &JSONRPCClient::outputClosed);
        const auto echo = call(u"echo"_s, JSONValue(u"late"_s), 30); // waits in the pipe meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(echo->done(), 10000);
        if (answers) {
            // The answer cannot come before the one-second sleep; 900 leaves room for slack.
            QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(echo->response->result, JSONValue(u"late"_s));
            QVERIFY(m_client->isRunning());
            QCOMPARE(closed.count(), 0);
        } else {
            // The queued call fails once the output closes.
            QCOMPARE(echo->errorCase(), RPCClientError::Case::processNotRunning);
            QVERIFY(!m_client->isRunning());
            QTRY_COMPARE(closed.count(), 1);
            QVERIFY(m_log.contains("[ERROR] [RPCClient] Backend stdout closed (EOF).\n"));
        }
    }

    void releasingTheClientLeavesTheChildRunning()
    {
        startClient();
        const qint64 pid = m_client->processId();
        // Two holds that nothing will answer.
        const auto a = call(u"hold"_s), b = call(u"hold"_s);
        // The child keeps writing after its client is gone; nothing may block or crash.
        const auto flood =
            call(u"emit"_s,
                 JSONValue::object(
                     {{u"chunks"_s,
                       JSONValue::array({JSONValue::object({{u"text"_s, JSONValue(u"x"_s)}, {u"repeat"_s, 1 << 20}})})},
                      {u"delay"_s, 0}}));
        // Its standard error is still relayed.
        call(u"emit"_s,
             JSONValue::object({{u"chunks"_s, stringArray({QString(), u"after release\n"_s})},
                                {u"delay"_s, 0.3},
                                {u"stream"_s, u"stderr"_s}}));
        // Destroying the client without stop(): its waiting calls fail and the child is left
        // running.
        m_client.reset();
        QTRY_VERIFY(a->done() && b->done() && flood->done());
        for (const auto &outcome : {a, b, flood})
            QCOMPARE(outcome->errorCase(), RPCClientError::Case::processNotRunning);
        // The empty first chunk gives no log line; only the text written 0.3 s later, after the
        // release, is relayed, with its extra line feed.
        QTRY_COMPARE(m_log, QByteArray("[ERROR] [Backend stderr] after release\n\n"));
        QCOMPARE(a->completions, 1);
        // Releasing sent no signal, so the test ends the child itself.
        QVERIFY(processAlive(pid));
        ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    }

    void continuationMayDeleteTheClient()
    {
        startClient();
        const qint64 pid = m_client->processId();
        const auto first = std::make_shared<CallOutcome>();
        // The first call's continuation destroys the client while it is delivering responses.
        awaitThen(m_client->send(u"hold"_s, std::nullopt, 10), first, [this] { m_client.reset(); });
        const auto second = call(u"hold"_s);
        // Both answers in one chunk, so the second is already read when the client goes away.
        call(u"emit"_s,
             JSONValue::object(
                 {{u"chunks"_s,
                   stringArray({response(u"{held0}"_s, u"1"_s) + u'\n' + response(u"{held1}"_s, u"2"_s) + u'\n'})}}));
        QTRY_VERIFY(first->done() && second->done());
        QVERIFY(!m_client);
        QCOMPARE(first->response->result, JSONValue(1));
        QVERIFY(second->response); // already read when the client went away
        QCOMPARE(second->response->result, JSONValue(2));
        QTest::qWait(50);
        QCOMPARE(second->completions, 1);
        // Deleting the client in a continuation does not end the child.
        QVERIFY(processAlive(pid));
        ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    }

    void nestedEventLoopInContinuationDoesNotStall()
    {
        startClient();
        const auto first = std::make_shared<CallOutcome>();
        const auto second = std::make_shared<CallOutcome>();
        bool secondSeenInside = false;
        // Inside the first call's continuation a nested event loop waits up to 3 s for the second
        // call.
        awaitThen(m_client->send(u"hold"_s, std::nullopt, 10), first, [second, &secondSeenInside] {
            // What a modal dialog does: the later response arrives meanwhile.
            secondSeenInside = QTest::qWaitFor([&] { return second->done(); }, 3000);
        });
        track(m_client->send(u"hold"_s, std::nullopt, 10), second, m_events, u"second"_s);
        QVERIFY(emitChunks({response(u"{held0}"_s, u"1"_s) + u'\n' + response(u"{held1}"_s, u"2"_s) + u'\n'}));
        QTRY_VERIFY(first->done() && second->done());
        // The second response was delivered during the nested loop, not only after the
        // continuation returned.
        QVERIFY(secondSeenInside);
        QCOMPARE(second->response->result, JSONValue(2));
        QCOMPARE(second->completions, 1);
    }

    // The staged end, released right after stop(): a child that ends at its input's end goes by
    // itself before the termination signal; one that no longer reads its input gets SIGTERM past
    // the time-out (never SIGKILL: its handler runs).
    void stopThenReleaseEndsTheChildStaged_data()
    {
        QTest::addColumn<bool>("readsInput");
        QTest::newRow("ends at its input's end") << true;
        QTest::newRow("input closed by itself") << false;
    }

    void stopThenReleaseEndsTheChildStaged()
    {
        QFETCH(bool, readsInput);
        QTemporaryDir folder;
        const QString marker = folder.filePath(u"terminated"_s);
        // Whether the marker file exists afterwards shows whether the child's SIGTERM handler ran.
        startClient({{u"SCRIPTED_CHILD_TERM_MARKER"_s, marker}});
        const qint64 pid = m_client->processId();
        // echo leaves the child reading its input; close_stdin stops that, so the end of its input
        // goes unseen.
        const auto ready = call(readsInput ? u"echo"_s : u"close_stdin"_s); // up, with its handler
        QTRY_VERIFY(ready->done());
        QElapsedTimer clock;
        clock.start();
        m_client->stop();
        // Released at once, so the rest of the staged end runs without any client.
        m_client.reset(); // right away: the staged end goes on without the client
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
        const qint64 took = clock.elapsed();
        if (readsInput) {
            // Ending at its input's end comes before terminateAfterMs, and with no SIGTERM no
            // marker appears.
            QVERIFY2(took < BackendChildStop::terminateAfterMs, qPrintable(QString::number(took)));
            QVERIFY(!QFile::exists(marker));
        } else {
            // 20 ms of slack under terminateAfterMs; the marker shows that SIGTERM reached the
            // handler.
            QVERIFY2(took >= BackendChildStop::terminateAfterMs - 20, qPrintable(QString::number(took)));
            QVERIFY(QFile::exists(marker));
        }
    }

    void writeFailure()
    {
        startClient();
        const auto waiting = call(u"hold"_s);
        // The child closes its standard input, so the next write fails.
        const auto closing = call(u"close_stdin"_s);
        QTRY_VERIFY(closing->done());
        const auto refused = call(u"echo"_s, JSONValue(u"into a closed pipe"_s));
        QTRY_VERIFY(refused->done() && waiting->done());
        // The write fails as pipeWriteFailure, with a sentence for the user.
        QCOMPARE(refused->errorCase(), RPCClientError::Case::pipeWriteFailure);
        QVERIFY(refused->error->localizedDescription().startsWith(u"Failed to write to backend pipe: "_s));
        // The write failure also ends the client, failing the waiting hold as not running.
        QCOMPARE(waiting->errorCase(), RPCClientError::Case::processNotRunning);
        QVERIFY(!m_client->isRunning());
        const auto after = call(u"echo"_s);
        QCOMPARE(after->errorCase(), RPCClientError::Case::processNotRunning);
        // The child outlived its input pipe: stop() still ends it.
        const qint64 pid = m_client->processId();
        // processId still gives the child's id after the client stopped running.
        QVERIFY(processAlive(pid));
        m_client->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 5000);
    }
};

// Runs with a QCoreApplication and no GUI; the client needs only the event loop.
QTEST_GUILESS_MAIN(TestJSONRPCClient)
#include "tst_jsonrpcclient.moc"
