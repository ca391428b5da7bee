// The JSON-RPC client's reading of the backend's output: arbitrary bytes, split at arbitrary
// points, arrive on the client's pipe while calls wait for their responses.
//
// The line reader is part of JSONRPCClient and reads from the child's standard output, so the
// target drives the client through that seam: the child is this program, started by the client
// (with "-m idle-child") to sit idle, and the target writes to the child's standard output
// itself (through /proc/<pid>/fd/1), one chunk at a time, each read by the client before the
// next is written. It reads the request lines from the child's standard input the same way, to
// learn the ids of the waiting calls.
//
// Input: a header line, then the bytes of the output. The header's numbers, in order: how many
// calls wait (0-3), the longest line accepted (0: the default), then the offsets at which the
// output is split. In the output, "$0" to "$2" stand for the ids of the waiting calls.

#include "bridge/AppLog.h"
#include "bridge/JSONRPCClient.h"
#include "bridge/RPCClientError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int maximumCalls = 3;
constexpr int maximumSplits = 64;
constexpr auto childModule = "idle-child";

struct Harness
{
    std::unique_ptr<QCoreApplication> application;
    std::unique_ptr<JSONRPCClient> client;
    int outputWriter = -1; // the child's standard output, opened for writing
    int outputReader = -1; // the client's end of the same pipe
    int requestReader = -1; // the child's standard input, opened for reading
    QByteArray requests; // request bytes not yet split into lines
    int progressCount = 0;
    int textCount = 0;
    bool verbose = false; // LYRANTIS_FUZZ_VERBOSE: one line per input
};

Harness *harness = nullptr;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_rpc_lines: %s\n", what);
    std::abort();
}

struct Outcome
{
    int completions = 0;
};

QCoro::Task<> track(QCoro::Task<RPCResponse> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await task;
    } catch (...) { }
    ++outcome->completions;
}

qsizetype pending(int fd)
{
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0)
        fail("FIONREAD failed");
    return available;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The descriptor of ours that is the other end of `fd`'s pipe.
int otherEnd(int fd)
{
    struct stat wanted
    {
    };
    if (::fstat(fd, &wanted) != 0)
        return -1;
    const QStringList entries = QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System);
    for (const QString &entry : entries) {
        const int candidate = entry.toInt();
        struct stat found
        {
        };
        if (candidate != fd && ::fstat(candidate, &found) == 0 && S_ISFIFO(found.st_mode)
            && found.st_ino == wanted.st_ino && found.st_dev == wanted.st_dev)
            return candidate;
    }
    return -1;
}

// Waits until the child's standard output is the client's pipe and opens both ends we need.
void openChildPipes(qint64 pid)
{
    const QByteArray out = "/proc/" + QByteArray::number(pid) + "/fd/1";
    const QByteArray in = "/proc/" + QByteArray::number(pid) + "/fd/0";
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const int writer = ::open(out.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            const int reader = otherEnd(writer);
            if (reader >= 0) {
                harness->outputWriter = writer;
                harness->outputReader = reader;
                harness->requestReader = ::open(in.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (harness->requestReader < 0)
                    fail("cannot open the child's standard input");
                return;
            }
            ::close(writer);
        }
        ::usleep(1000);
    }
    fail("the child's standard output never became the client's pipe");
}

// The ids of the next `count` request lines the client writes.
QList<QByteArray> requestIds(int count)
{
    QList<QByteArray> ids;
    for (int round = 0; ids.size() < count; ++round) {
        if (round > 100000)
            fail("the client never wrote its requests");
        processEvents();
        char chunk[4096];
        const ssize_t read = ::read(harness->requestReader, chunk, sizeof chunk);
        if (read > 0)
            harness->requests.append(chunk, read);
        qsizetype lineFeed;
        while ((lineFeed = harness->requests.indexOf('\n')) >= 0) {
            const QByteArray line = harness->requests.left(lineFeed);
            harness->requests.remove(0, lineFeed + 1);
            ids.append(QJsonDocument::fromJson(line).object().value("id"_L1).toString().toUtf8());
        }
    }
    return ids;
}

// Writes one chunk to the client's pipe and lets the client read all of it.
void feed(QByteArrayView chunk)
{
    qsizetype written = 0;
    while (written < chunk.size()) {
        const ssize_t n = ::write(harness->outputWriter, chunk.data() + written, size_t(chunk.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            fail("cannot write to the client's pipe");
        // One read of the client takes what the pipe holds: a chunk that fits arrives whole.
        for (int round = 0; pending(harness->outputReader) > 0; ++round) {
            if (round > 100000)
                fail("the client stopped reading its output");
            processEvents();
        }
    }
    processEvents();
}

struct Input
{
    int calls = 0;
    qsizetype maximumLineLength = 0;
    std::vector<qsizetype> splits;
    QByteArray output;
};

Input readInput(const uint8_t *data, size_t size)
{
    Input input;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineFeed = bytes.indexOf('\n');
    const QByteArray header = lineFeed < 0 ? QByteArray() : bytes.left(lineFeed);
    input.output = lineFeed < 0 ? bytes : bytes.mid(lineFeed + 1);

    std::vector<qint64> numbers;
    qint64 number = -1;
    QByteArray padded = header;
    padded.append(' ');
    for (const char c : std::as_const(padded)) {
        if (c >= '0' && c <= '9') {
            number = std::min<qint64>((number < 0 ? 0 : number * 10) + (c - '0'), qint64(1) << 40);
        } else if (number >= 0) {
            numbers.push_back(number);
            number = -1;
        }
    }
    if (!numbers.empty())
        input.calls = int(numbers[0] % (maximumCalls + 1));
    if (numbers.size() > 1)
        input.maximumLineLength = qsizetype(numbers[1]);
    for (size_t i = 2; i < numbers.size() && input.splits.size() < maximumSplits; ++i)
        input.splits.push_back(qsizetype(numbers[i]));
    return input;
}

void startHarness(const char *self)
{
    static int argc = 1;
    static char name[] = "fuzz_rpc_lines";
    static char *argv[] = {name, nullptr};
    harness = new Harness;
    harness->verbose = qEnvironmentVariableIsSet("LYRANTIS_FUZZ_VERBOSE");
    harness->application = std::make_unique<QCoreApplication>(argc, argv);
    // The client reports every undecodable line; that is expected here.
    AppLog::setSink([](const QByteArray &) {});

    const QString program = QFileInfo(QString::fromLocal8Bit(self)).absoluteFilePath();
    harness->client =
        std::make_unique<JSONRPCClient>(program, QString::fromLatin1(childModule), QHash<QString, QString>{});
    harness->client->progressHandler = [](LyrantisProgress) { ++harness->progressCount; };
    harness->client->streamTextHandler = [](QString) { ++harness->textCount; };
    harness->client->start();
    openChildPipes(harness->client->processId());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The child: waits, without reading or writing, until the client ends it (or we exit).
    if (*argc >= 3 && std::strcmp((*argv)[1], "-m") == 0 && std::strcmp((*argv)[2], childModule) == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;)
            ::pause();
    }
    startHarness((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Input input = readInput(data, size);
    JSONRPCClient &client = *harness->client;
    client.setMaximumLineLength(input.maximumLineLength > 0 ? input.maximumLineLength : qsizetype(256) << 20);

    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < input.calls; ++i) {
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<RPCResponse> call = client.send(u"call"_s, std::nullopt, 3600);
        track(std::move(call), outcome);
        outcomes.push_back(outcome);
    }
    const QList<QByteArray> ids = requestIds(input.calls);

    QByteArray output = input.output;
    for (int i = 0; i < maximumCalls; ++i) {
        QByteArray token("$");
        token.append(QByteArray::number(i));
        output.replace(token, i < ids.size() ? ids[i] : QByteArray("unknown"));
    }

    std::vector<qsizetype> splits;
    for (const qsizetype split : input.splits)
        splits.push_back(split % (output.size() + 1));
    splits.push_back(output.size());
    std::sort(splits.begin(), splits.end());
    qsizetype start = 0;
    for (const qsizetype split : splits) {
        if (split > start)
            feed(QByteArrayView(output).sliced(start, split - start));
        start = std::max(start, split);
    }
    // Ends a partial or skipped line, so that the next input starts afresh.
    feed("\n");

    if (!client.isRunning())
        fail("the client stopped running on its own output");
    if (harness->verbose) {
        const auto answered =
            std::count_if(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->completions > 0; });
        std::fprintf(stderr, "calls %d, answered %d, progress %d, text %d\n", input.calls, int(answered),
                     harness->progressCount, harness->textCount);
    }
    client.failAllPendingRequests(RPCClientError::processNotRunning());
    for (int round = 0; round < 1000; ++round) {
        if (std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->completions > 0; }))
            break;
        processEvents();
    }
    for (const auto &outcome : outcomes)
        if (outcome->completions != 1)
            fail("a call did not complete exactly once");
    return 0;
}
