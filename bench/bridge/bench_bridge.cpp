// Measures the JSON-RPC client against plain baselines measured in the same run:
//  (a) round trips per second of small calls, against a raw QProcess write/read echo of the
//      same request line with the same child, event-driven the same way;
//  (b) the time to receive one response of 10,000 song summaries (about 5 MB) and read them
//      as records the way the view model reads a list (in slices on worker threads), against
//      QJsonDocument::fromJson of the same bytes.

#include "bridge/JSONRPCClient.h"
#include "bridge/records/ConcurrentListReader.h"
#include "bridge/records/SongSummary.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString python = u"/usr/bin/python3"_s;
const QString childModule = u"bench_child"_s;
const QString childDir = QString::fromUtf8(BENCH_CHILD_DIR);

constexpr int roundTripsPerRound = 3000;
constexpr int rounds = 5;
constexpr int bigResponseRuns = 15;

QHash<QString, QString> childEnvironment()
{
    return {{u"PYTHONPATH"_s, childDir}};
}

QByteArray requestLine(const QString &method)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return uR"j({"jsonrpc":"2.0","id":"%1","method":"%2"})j"_s.arg(id, method).toUtf8() + '\n';
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same child, driven by hand: write the line, wait in the event loop for a whole line back.
class RawChild
{
public:
    RawChild()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PYTHONPATH"_s, childDir);
        environment.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start(python, {u"-m"_s, childModule});
        m_process.waitForStarted();
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    }

    ~RawChild()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(5000);
    }

    // Seconds for `count` sequential exchanges of the line; the last answer in `answer`.
    double exchange(const QByteArray &line, int count, QByteArray *answer = nullptr)
    {
        m_line = line;
        m_remaining = count;
        QElapsedTimer clock;
        clock.start();
        m_process.write(m_line);
        m_loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (answer)
            *answer = m_lastAnswer;
        return seconds;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype lineFeed;
        while ((lineFeed = m_buffer.indexOf('\n')) >= 0) {
            m_lastAnswer = m_buffer.left(lineFeed);
            m_buffer.remove(0, lineFeed + 1);
            if (--m_remaining == 0)
                m_loop.quit();
            else
                m_process.write(m_line);
        }
    }

    QProcess m_process;
    QEventLoop m_loop;
    QByteArray m_line;
    QByteArray m_buffer;
    QByteArray m_lastAnswer;
    int m_remaining = 0;
};

QCoro::Task<double> clientRoundTrips(JSONRPCClient *client, int count)
{
    try {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i) {
            auto call = client->send(u"ping"_s, std::nullopt, 30);
            const RPCResponse response = co_await call;
            if (!response.result)
                co_return -1.0;
        }
        co_return double(clock.nsecsElapsed()) / 1e9;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "round trip failed: %s\n", error.what());
        co_return -1.0;
    }
}

// Seconds to the response of the last big call, its records not yet read.
double lastReceiveSeconds = 0;

QCoro::Task<double> clientBigResponse(JSONRPCClient *client)
{
    try {
        QElapsedTimer clock;
        clock.start();
        auto call = client->send(u"songs"_s, std::nullopt, 60);
        const RPCResponse response = co_await call;
        lastReceiveSeconds = double(clock.nsecsElapsed()) / 1e9;
        const std::optional<JSONValue> songs = response.result ? response.result->member(u"songs"_s) : std::nullopt;
        if (!songs)
            co_return -1.0;
        auto read = ConcurrentListReader<SongSummary>::read(*songs, {});
        const ConcurrentListReader<SongSummary>::Result records = co_await read;
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (records.records.size() != 10000)
            co_return -1.0;
        co_return seconds;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "big response failed: %s\n", error.what());
        co_return -1.0;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);

    JSONRPCClient client(python, childModule, childEnvironment());
    client.start();
    RawChild raw;

    // Warm up both paths (interpreter start-up, caches).
    QCoro::waitFor(clientRoundTrips(&client, 200));
    raw.exchange(requestLine(u"ping"_s), 200);

    // (a) Small calls, alternating rounds; the best round of each side counts.
    double bestClient = 1e9, bestRaw = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const double clientSeconds = QCoro::waitFor(clientRoundTrips(&client, roundTripsPerRound));
        const double rawSeconds = raw.exchange(requestLine(u"ping"_s), roundTripsPerRound);
        if (clientSeconds < 0)
            return 1;
        bestClient = std::min(bestClient, clientSeconds);
        bestRaw = std::min(bestRaw, rawSeconds);
    }
    const double clientRate = roundTripsPerRound / bestClient;
    const double rawRate = roundTripsPerRound / bestRaw;

    // (b) One response of 10,000 song summaries.
    QByteArray songsLine;
    raw.exchange(requestLine(u"songs"_s), 1, &songsLine);
    std::vector<double> clientTimes, receiveTimes, parseTimes;
    for (int run = 0; run < bigResponseRuns; ++run) {
        const double seconds = QCoro::waitFor(clientBigResponse(&client));
        if (seconds < 0)
            return 1;
        clientTimes.push_back(seconds);
        receiveTimes.push_back(lastReceiveSeconds);
        QElapsedTimer clock;
        clock.start();
        const QJsonDocument document = QJsonDocument::fromJson(songsLine);
        parseTimes.push_back(double(clock.nsecsElapsed()) / 1e9);
        if (!document.isObject())
            return 1;
    }
    const double clientMs = median(clientTimes) * 1000;
    const double parseMs = median(parseTimes) * 1000;

    client.stop();

    out << "bench_bridge: " << roundTripsPerRound << " small calls per round, best of " << rounds << " rounds; "
        << bigResponseRuns << " runs of one " << QString::number(songsLine.size() / 1e6, 'f', 2)
        << " MB response, median\n";
    out << "(a) round trips/s: JSONRPCClient " << QString::number(clientRate, 'f', 0) << ", raw QProcess echo "
        << QString::number(rawRate, 'f', 0) << ", ratio " << QString::number(rawRate / clientRate, 'f', 2)
        << " (target <= 1.2)\n";
    out << "(b) 10,000 song summaries: JSONRPCClient receive+decode " << QString::number(clientMs, 'f', 1)
        << " ms, QJsonDocument::fromJson " << QString::number(parseMs, 'f', 1) << " ms, ratio "
        << QString::number(clientMs / parseMs, 'f', 2) << " (target <= 0.5); of which receiving and parsing "
        << QString::number(median(receiveTimes) * 1000, 'f', 1) << " ms\n";
    out.flush();
    return 0;
}
