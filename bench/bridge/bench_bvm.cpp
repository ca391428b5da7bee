// list_songs of 10,000 song summaries: from the response line arriving to librarySongs
// published, against QJsonDocument::fromJson of the same bytes, measured in the same run.
//
// The round trip of a one-entry reply (measured first) is taken off the round trip of a
// 10,000-entry reply, which leaves the transfer, line splitting, response reading, record
// reading and publishing of the line. Successive replies differ in their last entry, so each
// is compared in full with the list it replaces, published, and the old list freed: the cost
// of a real refresh of a large library.

#include "bridge/BackendViewModel.h"
#include "bridge/JSONDocument.h"
#include "bridge/records/RecordCoding.h"
#include "bridge/records/SongSummary.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 10000;
// Every timed phase keeps this many samples; the two listSongs loops run one call more and drop
// the first as a warm-up.
constexpr int rounds = 15;

// Builds a compact JSON array of songCount summaries in which only the last entry's title depends
// on lastTitle, so lists made with different titles first differ at their final element. The other
// fields cycle with i: for i = 61 the person is "+15550061", the timestamp
// "2024-05-06T21:01:07.123456" (day 61 % 28 + 1, minute 61 % 60, second 427 % 60), and it is not
// favorited, since 61 % 7 != 0.
QByteArray summaries(const QString &lastTitle)
{
    QJsonArray songs;
    for (int i = 0; i < songCount; ++i) {
        QJsonObject song{
            {u"id"_s, u"song-%1-4f1c-9a7e-2b3d5c6e7f80"_s.arg(i, 6, 10, QChar(u'0'))},
            {u"title"_s, i == songCount - 1 ? lastTitle : u"Late Train Home, Take %1"_s.arg(i)},
            {u"genre"_s, u"indie folk"_s},
            {u"mood"_s, u"wistful"_s},
            {u"person"_s, u"+15550%1"_s.arg(i % 500, 3, 10, QChar(u'0'))},
            {u"favorited"_s, i % 7 == 0},
            {u"tags"_s, QJsonArray{u"night"_s, u"travel"_s, u"memory"_s, u"draft-%1"_s.arg(i % 13)}},
            {u"provider"_s, u"openrouter"_s},
            {u"created_at"_s,
             u"2024-05-%1T21:%2:%3.123456"_s.arg(i % 28 + 1, 2, 10, QChar(u'0'))
                 .arg(i % 60, 2, 10, QChar(u'0'))
                 .arg(i * 7 % 60, 2, 10, QChar(u'0'))},
            {u"content_type"_s, i % 3 ? u"conversation"_s : u"article"_s},
            {u"audio_file"_s, u"/home/user/.local/share/LyrantisAgent/audio/song-%1.wav"_s.arg(i)},
        };
        // The same entries (i % 3 == 0) are the ones marked "article" above, so every article
        // carries source_info and no conversation does.
        if (i % 3 == 0)
            song.insert(u"source_info"_s,
                        QJsonObject{{u"source_name"_s, u"Weekend Reads"_s},
                                    {u"article_title"_s, u"What the river remembers"_s},
                                    {u"category"_s, u"culture"_s}});
        songs.append(song);
    }
    return QJsonDocument(songs).toJson(QJsonDocument::Compact);
}

// Takes the element at size / 2 of the sorted copy; with the 15 samples kept here that is index 7,
// the true middle.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from calling listSongs() to librarySongs published (or to its end when the
// reply changes nothing).
double timeListSongs(BackendViewModel &model)
{
    // The lambda captures clock and published by reference, so a librarySongsChanged emitted while
    // waitFor runs the event loop records the time since the start; published stays -1 if no
    // emission happens.
    QElapsedTimer clock;
    double published = -1;
    const QMetaObject::Connection connection = QObject::connect(
        &model, &BackendViewModel::librarySongsChanged, [&] { published = double(clock.nsecsElapsed()) / 1e6; });
    clock.start();
    QCoro::waitFor(model.listSongs()); // never throws
    const double ended = double(clock.nsecsElapsed()) / 1e6;
    // The lambda refers to this function's locals, so it must be disconnected before they go out
    // of scope; a later emission would otherwise write into a dead stack frame.
    QObject::disconnect(connection);
    return published >= 0 ? published : ended;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // The directory and everything under it are removed when main returns. Under root it holds a
    // package tree with the bench server copied in as rpc_server.py, and .venv/bin/python linked
    // to the system interpreter; LYRANTIS_AGENT_ROOT names this tree below.
    QTemporaryDir dir;
    const QString root = dir.path() + u"/project"_s;
    QDir().mkpath(root + u"/src/lyrantis"_s);
    QDir().mkpath(root + u"/data/songs"_s);
    QDir().mkpath(root + u"/.venv/bin"_s);
    QFile::copy(QString::fromUtf8(BENCH_SERVER_DIR "/bench_server.py"), root + u"/src/lyrantis/rpc_server.py"_s);
    // Opening a file for writing creates it empty; the temporary QFile closes it at once.
    QFile(root + u"/src/lyrantis/__init__.py"_s).open(QIODevice::WriteOnly);
    QFile::link(u"/usr/bin/python3"_s, root + u"/.venv/bin/python"_s);

    // Reply A's bytes are kept because the baseline and the in-process steps later parse exactly
    // this array wrapped in a response line.
    const QByteArray result = summaries(u"First"_s);
    // Reply A ends with "First" and reply B with "Second"; their paths go to the child through
    // BENCH_RESULT_A and BENCH_RESULT_B.
    for (const char *name : {"A", "B"}) {
        QFile file(dir.path() + u"/result"_s + QLatin1String(name) + u".json"_s);
        file.open(QIODevice::WriteOnly);
        file.write(*name == 'A' ? result : summaries(u"Second"_s));
        const QByteArray variable = QByteArray("BENCH_RESULT_") + name;
        qputenv(variable.constData(), QFile::encodeName(file.fileName()));
    }
    // The value is 16, the number of one-entry calls the first loop below makes.
    qputenv("BENCH_SMALL_REPLIES", QByteArray::number(rounds + 1));
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(root));

    BackendViewModel model;
    model.locator().setAppSupportDir(dir.path() + u"/appdata"_s);
    model.setWaitScale(0.001); // the start-up poll (answered with errors) is over at once
    model.start();
    QElapsedTimer settle;
    settle.start();
    // Runs the event loop for half a second so the backend's start-up traffic has ended before
    // anything is timed.
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QList<double> small;
    for (int i = 0; i < rounds + 1; ++i) {
        const double ms = timeListSongs(model);
        if (i > 0) // the first is a warm-up
            small.append(ms);
    }
    QList<double> big;
    int published = 0;
    QObject::connect(&model, &BackendViewModel::librarySongsChanged, [&] { ++published; });
    for (int i = 0; i < rounds + 1; ++i) {
        const double ms = timeListSongs(model);
        if (i > 0)
            big.append(ms);
    }
    if (model.librarySongs().size() != songCount || published != rounds + 1) {
        std::fprintf(stderr, "list_songs did not publish %d summaries each time\n", songCount);
        return 1;
    }

    // The client alone: the same reply read and parsed, nothing decoded.
    QList<double> client;
    // Calls send directly rather than listSongs, so the timing covers reading, splitting and
    // parsing the reply, with no record decoding or publishing.
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const RPCResponse response = QCoro::waitFor(model.send(u"list_songs"_s, std::nullopt, 60));
        client.append(double(clock.nsecsElapsed()) / 1e6);
        if (!response.result || response.result->size() != songCount)
            return 1;
    }

    // Wraps reply A in a response envelope with a fixed id, so fromJson parses a line of the same
    // shape and nearly the same size as the one the client receives.
    const QByteArray line =
        "{\"jsonrpc\":\"2.0\",\"id\":\"00000000-0000-0000-0000-000000000000\",\"result\":" + result + "}";
    QList<double> baseline;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonDocument document = QJsonDocument::fromJson(line);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!document.isObject())
            return 1;
        baseline.append(ms);
    }
    model.shutdown();

    // Where the time goes, step by step, in this process, with either reader.
    QList<double> parseSteps, responseSteps, recordSteps, publishSteps;
    QList<double> fastParseSteps, fastResponseSteps, fastRecordSteps;
    QList<SongSummary> previous = RecordCoding::decodeList<SongSummary>(JSONText::parse(summaries(u"Other"_s)));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonValue document = JSONText::parse(line);
        parseSteps.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const RPCResponse response = RPCResponse::fromJson(document);
        responseSteps.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        QList<SongSummary> songs = RecordCoding::decodeList<SongSummary>(*response.result);
        recordSteps.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        if (!(previous == songs)) // what publishing does first: compare with the list it replaces
            std::swap(previous, songs);
        publishSteps.append(double(clock.nsecsElapsed()) / 1e6);
        previous = RecordCoding::decodeList<SongSummary>(JSONText::parse(summaries(u"Other"_s)));

        clock.restart();
        const std::shared_ptr<const JSONDocument> parsed = JSONDocument::parse(line);
        fastParseSteps.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const RPCResponse fastResponse = RPCResponse::fromJson(parsed->root());
        fastResponseSteps.append(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const QList<SongSummary> fastSongs = RecordCoding::decodeList<SongSummary>(*fastResponse.result);
        fastRecordSteps.append(double(clock.nsecsElapsed()) / 1e6);
        if (fastSongs.size() != songCount)
            return 1;
    }

    const double roundTrip = median(big);
    const double latency = median(small);
    // The one-entry round trip is subtracted from the full round trip: for example, 42 ms minus 2
    // ms leaves 40 ms for the line itself.
    const double viewModel = roundTrip - latency;
    const double parse = median(baseline);
    std::printf("line of %.2f MB with %d summaries\n", double(line.size()) / 1e6, songCount);
    std::printf("list_songs round trip: %.2f ms (one-entry reply: %.2f ms)\n", roundTrip, latency);
    std::printf("line arriving to librarySongs published: %.2f ms\n", viewModel);
    std::printf("QJsonDocument::fromJson of the same bytes: %.2f ms\n", parse);
    std::printf("of which the client's round trip (read, split, parse): %.2f ms\n", median(client) - latency);
    std::printf("in process, Qt's reader: JSONText::parse %.2f ms, RPCResponse::fromJson %.2f ms, records %.2f ms, "
                "comparing with the previous list %.2f ms\n",
                median(parseSteps), median(responseSteps), median(recordSteps), median(publishSteps));
    std::printf("in process, simdjson: JSONDocument::parse %.2f ms, RPCResponse::fromJson %.2f ms, records %.2f ms "
                "(one thread)\n",
                median(fastParseSteps), median(fastResponseSteps), median(fastRecordSteps));
    // The target requires the view-model path to take at most half of fromJson's time; 40 ms
    // against 25 ms gives 1.60. Only the figure is printed, with no verdict.
    std::printf("ratio: %.2f (target <= 0.50)\n", viewModel / parse);
    return 0;
}
