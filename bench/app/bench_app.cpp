// The application's start-up, memory and tab switches.
//
// Start: the application (lyrantis) and an empty Qt Widgets main window (bench_app_empty) are
// started alternately as new processes with the same profile and environment, each until its
// first window is exposed and painted (both report it through LYRANTIS_REPORT_SHOWN). The
// medians are compared; target: application / empty <= 1.5. The empty window linked with the
// application's libraries is started too, to show what the loading of libraries costs.
//
// Memory and tab switches: the application is built in this process as its main() builds it
// (LyrantisApp) against the stand-in backend, with the sample messages imported and analysed.
// Resident memory of this process and of its child processes with the backend idle, and
// after the Graph tab has been opened once (the web engine's processes included); targets:
// the application <= 150 MB, the growth with the web engine's processes <= 250 MB (as sums of
// RSS and of PSS). Then every ordered pair of the nine tabs is switched three times, timed
// from the selection until the new screen has painted; target: under 100 ms (the slowest
// pair's median, and every single switch).
//
// Run: QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 bench_app [start runs, default 10] [start]
// ("start" measures the start only).

#include "support/TaskRunner.h"

#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "bridge/JSONValue.h"
#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/Song.h"
#include "shell/AppContext.h"
#include "shell/AppTab.h"
#include "shell/ContentView.h"
#include "shell/LyrantisApp.h"
#include "shell/MainWindow.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShownReporter.h"
#include "graph/ForceGraphWebView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double startRatioTarget = 1.5;
constexpr double appMemoryTargetMb = 150;
constexpr double graphGrowthTargetMb = 250;
constexpr double switchTargetMs = 100;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// ---- start -------------------------------------------------------------------------------

// Milliseconds from starting the program until it reports its first window shown; -1 when it
// never does within a minute.
double startToShown(const QString &program)
{
    QProcess process;
    process.setProgram(program);
    process.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = steadyNs();
    process.start();
    QByteArray output;
    qint64 shown = -1;
    QElapsedTimer waited;
    waited.start();
    while (shown < 0 && waited.elapsed() < 60000) {
        if (!process.waitForReadyRead(1000)) {
            if (process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        output += process.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("shown "))
                shown = line.mid(6).trimmed().toLongLong();
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return shown < 0 ? -1 : double(shown - started) / 1e6;
}

bool measureStart(int runs)
{
    // The application, the empty window, and the empty window with the application's libraries.
    const QStringList programs{QString::fromUtf8(LYRANTIS_APP_BINARY), QString::fromUtf8(LYRANTIS_EMPTY_BINARY),
                               QString::fromUtf8(LYRANTIS_EMPTY_LINKED_BINARY)};
    // One unmeasured start of each: the first import of the sample messages, the page cache.
    for (const QString &program : programs) {
        if (startToShown(program) < 0) {
            std::fprintf(stderr, "%s never reported its window shown\n", qPrintable(program));
            return false;
        }
    }
    QList<QList<double>> times(programs.size());
    for (int run = 0; run < runs; ++run) {
        // Alternated, each program first in turn.
        for (qsizetype k = 0; k < programs.size(); ++k) {
            const qsizetype which = (run + k) % programs.size();
            const double ms = startToShown(programs.at(which));
            if (ms < 0) {
                std::fprintf(stderr, "%s never reported its window shown\n", qPrintable(programs.at(which)));
                return false;
            }
            times[which].append(ms);
            QTest::qWait(300); // the backend of the last start ends
        }
    }
    static const char *const names[] = {"application", "empty main window", "empty window, application's libraries"};
    std::printf("start to first window shown, median of %d:\n", runs);
    for (qsizetype k = 0; k < programs.size(); ++k)
        std::printf("    %-38s %7.1f ms (min %.1f, max %.1f)\n", names[k], median(times.at(k)),
                    *std::min_element(times.at(k).cbegin(), times.at(k).cend()),
                    *std::max_element(times.at(k).cbegin(), times.at(k).cend()));
    const double ratio = median(times.at(0)) / median(times.at(1));
    std::printf("  start ratio application/empty %.2f (with the libraries alone %.2f); target <= %.1f -> %s\n", ratio,
                median(times.at(2)) / median(times.at(1)), startRatioTarget, verdict(ratio <= startRatioTarget));
    std::fflush(stdout);
    return true;
}

// ---- memory ------------------------------------------------------------------------------

// A "Key:   1234 kB" line of a /proc file, in kB.
qint64 procField(const QString &path, QByteArrayView key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key) && line.size() > key.size() && line.at(key.size()) == ':')
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct ProcessMemory
{
    qint64 pid = 0;
    QString name;
    qint64 rssKb = 0;
    qint64 pssKb = 0;
};

ProcessMemory memoryOf(qint64 pid)
{
    const QString dir = u"/proc/%1/"_s.arg(pid);
    QFile comm(dir + u"comm"_s);
    ProcessMemory memory;
    memory.pid = pid;
    if (comm.open(QIODevice::ReadOnly))
        memory.name = QString::fromUtf8(comm.readAll().trimmed());
    memory.rssKb = procField(dir + u"status"_s, "VmRSS");
    memory.pssKb = procField(dir + u"smaps_rollup"_s, "Pss");
    return memory;
}

// Every process below `root`, children before grandchildren.
QList<qint64> descendants(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QList<qint64> found;
    QList<qint64> queue{root};
    while (!queue.isEmpty()) {
        const qint64 pid = queue.takeFirst();
        const QList<qint64> direct = children.values(pid);
        found.append(direct);
        queue.append(direct);
    }
    return found;
}

struct MemorySample
{
    ProcessMemory app;
    QList<ProcessMemory> children;

    qint64 childrenRssKb() const
    {
        qint64 sum = 0;
        for (const ProcessMemory &child : children)
            sum += child.rssKb;
        return sum;
    }
    qint64 childrenPssKb() const
    {
        qint64 sum = 0;
        for (const ProcessMemory &child : children)
            sum += child.pssKb;
        return sum;
    }
};

MemorySample sampleMemory()
{
    MemorySample sample;
    sample.app = memoryOf(::getpid());
    for (qint64 pid : descendants(::getpid()))
        sample.children.append(memoryOf(pid));
    return sample;
}

double mb(qint64 kb)
{
    return double(kb) / 1024.0;
}

void printSample(const char *title, const MemorySample &sample)
{
    std::printf("%s: application RSS %.1f MB (PSS %.1f MB); child processes RSS %.1f MB (PSS %.1f MB)\n", title,
                mb(sample.app.rssKb), mb(sample.app.pssKb), mb(sample.childrenRssKb()), mb(sample.childrenPssKb()));
    for (const ProcessMemory &child : sample.children)
        std::printf("    %-18s pid %-7lld RSS %7.1f MB  PSS %7.1f MB\n", qPrintable(child.name), child.pid,
                    mb(child.rssKb), mb(child.pssKb));
}

// ---- tab switches ------------------------------------------------------------------------

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Milliseconds from selecting the tab until its screen has painted.
double switchTo(ContentView *content, AppTab tab)
{
    QWidget *screen = content->screen(tab);
    PaintCounter counter;
    screen->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    content->setSelectedTab(AppTabs::rawValue(tab));
    QCoreApplication::sendPostedEvents();
    while (counter.paints == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    screen->removeEventFilter(&counter);
    return ms;
}

QString titleOf(AppTab tab)
{
    return ScreenRegistry::entry(tab).title;
}

struct Switch
{
    AppTab from;
    AppTab to;
    double ms;
};

bool measureInProcess()
{
    LyrantisApp app;
    app.start();
    MainWindow *window = app.mainWindows().value(0);
    ContentView *content = window ? window->contentView() : nullptr;
    BackendViewModel *backend = app.context()->backend();
    if (!content) {
        std::fprintf(stderr, "no main window with tabs\n");
        return false;
    }
    if (!QTest::qWaitFor([&] { return backend->isConnected() && !backend->isAutoIngesting(); }, 60000)) {
        std::fprintf(stderr, "the stand-in backend did not start\n");
        return false;
    }
    // A knowledge graph and a few songs, as after a first session.
    TestKit::finish(backend->analyze(false, std::nullopt), 120000);
    for (int i = 0; i < 3; ++i)
        TestKit::finish(backend->explore(JSONValue::object()), 60000);

    switchTo(content, AppTab::chat);
    QTest::qWait(3000);
    const MemorySample idle = sampleMemory();
    printSample("memory, backend idle", idle);
    std::printf("  application %.1f MB; target <= %.0f MB -> %s\n", mb(idle.app.rssKb), appMemoryTargetMb,
                verdict(mb(idle.app.rssKb) <= appMemoryTargetMb));

    QList<std::pair<AppTab, double>> firstOpens;
    firstOpens.append({AppTab::graph, switchTo(content, AppTab::graph)});
    auto *graph = content->screen(AppTab::graph)->findChild<ForceGraphWebView *>();
    if (!graph || !QTest::qWaitFor([graph] { return graph->webView() && graph->bridge()->hasInjected(); }, 60000)) {
        std::fprintf(stderr, "the graph page never received its graph\n");
        return false;
    }
    QTest::qWait(3000);
    const MemorySample afterGraph = sampleMemory();
    printSample("memory, Graph tab opened", afterGraph);
    const double growth =
        mb(afterGraph.app.rssKb + afterGraph.childrenRssKb()) - mb(idle.app.rssKb + idle.childrenRssKb());
    const double growthPss =
        mb(afterGraph.app.pssKb + afterGraph.childrenPssKb()) - mb(idle.app.pssKb + idle.childrenPssKb());
    std::printf("  application %.1f MB; target <= %.0f MB -> %s\n", mb(afterGraph.app.rssKb), appMemoryTargetMb,
                verdict(mb(afterGraph.app.rssKb) <= appMemoryTargetMb));
    // A sum of resident sizes counts the pages the web engine's processes share once per
    // process; the proportional sizes count them once in all.
    std::printf("  growth with the web engine's processes: %+.1f MB as a sum of RSS -> %s; %+.1f MB as a sum of PSS "
                "-> %s; target <= +%.0f MB\n",
                growth, verdict(growth <= graphGrowthTargetMb), growthPss, verdict(growthPss <= graphGrowthTargetMb),
                graphGrowthTargetMb);

    // The first opening of every other tab, then every ordered pair three times.
    QList<AppTab> tabs;
    for (const ScreenRegistry::Entry &entry : ScreenRegistry::entries())
        tabs.append(entry.tab);
    for (AppTab tab : std::as_const(tabs)) {
        if (tab == AppTab::chat || tab == AppTab::graph)
            continue;
        switchTo(content, AppTab::chat);
        QTest::qWait(50);
        firstOpens.append({tab, switchTo(content, tab)});
        QTest::qWait(200);
    }
    QList<Switch> switches;
    for (int round = 0; round < 3; ++round) {
        for (AppTab from : std::as_const(tabs)) {
            for (AppTab to : std::as_const(tabs)) {
                if (from == to)
                    continue;
                switchTo(content, from);
                QTest::qWait(30);
                switches.append({from, to, switchTo(content, to)});
                QTest::qWait(30);
            }
        }
    }

    const auto slowestFirst = std::max_element(firstOpens.cbegin(), firstOpens.cend(),
                                               [](const auto &a, const auto &b) { return a.second < b.second; });
    std::printf("first opening of each tab:");
    for (const auto &[tab, ms] : std::as_const(firstOpens))
        std::printf(" %s %.1f ms;", qPrintable(titleOf(tab)), ms);
    std::printf("\n  slowest %s %.1f ms; target < %.0f ms -> %s\n", qPrintable(titleOf(slowestFirst->first)),
                slowestFirst->second, switchTargetMs, verdict(slowestFirst->second < switchTargetMs));

    QList<double> times;
    for (const Switch &s : std::as_const(switches))
        times.append(s.ms);
    const auto slowest = std::max_element(switches.cbegin(), switches.cend(),
                                          [](const Switch &a, const Switch &b) { return a.ms < b.ms; });
    std::printf("tab switches, %lld (every ordered pair of %lld tabs, 3 rounds): median %.1f ms, p95 %.1f ms, "
                "max %.1f ms (%s -> %s)\n",
                qlonglong(switches.size()), qlonglong(tabs.size()), median(times), percentile(times, 0.95), slowest->ms,
                qPrintable(titleOf(slowest->from)), qPrintable(titleOf(slowest->to)));
    // The slowest way into each tab.
    for (AppTab to : std::as_const(tabs)) {
        double worst = 0;
        QList<double> into;
        for (const Switch &s : std::as_const(switches)) {
            if (s.to == to) {
                into.append(s.ms);
                worst = std::max(worst, s.ms);
            }
        }
        std::printf("    into %-17s median %6.1f ms  max %6.1f ms\n", qPrintable(titleOf(to)), median(into), worst);
    }
    // Each pair's median over the rounds: a pause of the machine in one round is not the pair's.
    double worstPair = 0;
    const Switch *worst = nullptr;
    for (const Switch &s : std::as_const(switches)) {
        QList<double> rounds;
        for (const Switch &other : std::as_const(switches)) {
            if (other.from == s.from && other.to == s.to)
                rounds.append(other.ms);
        }
        if (!worst || median(rounds) > worstPair) {
            worstPair = median(rounds);
            worst = &s;
        }
    }
    std::printf("  slowest pair (median of its rounds) %.1f ms (%s -> %s); target < %.0f ms -> %s\n", worstPair,
                qPrintable(titleOf(worst->from)), qPrintable(titleOf(worst->to)), switchTargetMs,
                verdict(worstPair < switchTargetMs));
    std::printf("  max single switch %.1f ms; target < %.0f ms -> %s\n", slowest->ms, switchTargetMs,
                verdict(slowest->ms < switchTargetMs));
    std::fflush(stdout);

    for (MainWindow *open : app.mainWindows())
        open->close();
    QTest::qWait(500);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool startOnly = argc > 2 && qstrcmp(argv[2], "start") == 0;

    // One fresh profile for every program started here and for this process: settings with
    // onboarding done and no update check, data of the stand-in, no address book.
    QTemporaryDir profile;
    if (!profile.isValid())
        return 1;
    for (const char *folder : {"config", "data", "cache", "contacts"})
        QDir(profile.path()).mkpath(QString::fromLatin1(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.filePath(u"config"_s)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.filePath(u"data"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(profile.filePath(u"cache"_s)));
    qputenv("LYRANTIS_CONTACTS_DIR", QFile::encodeName(profile.filePath(u"contacts"_s)));
    qputenv("LYRANTIS_AGENT_ROOT", LYRANTIS_BACKEND_DIR);
    qputenv(ShownReporter::variable(), "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    LyrantisApp::configureApplication();
    AppSettings *settings = AppSettings::instance();
    settings->setOnboardingComplete(true);
    settings->setUpdateAutoCheckOnStartup(false);
    settings->sync();

    QFile load(u"/proc/loadavg"_s);
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
    std::printf("platform %s, load average %s, %d processors\n", qPrintable(QGuiApplication::platformName()),
                loadAverage.constData(), QThread::idealThreadCount());
    if (!measureStart(runs))
        return 1;
    if (startOnly)
        return 0;
    return measureInProcess() ? 0 : 1;
}
