// Loads the graph page in a web view, hands it a synthetic graph and reads the frame times
// the page reports through its test hook while the layout settles, and how many pairs of
// circles still overlap once it rests. A 200-node graph measured in the same run is the
// baseline. Targets at 2,000 nodes: the page's own work per frame (layout tick and drawing)
// p95 at most 16 ms, the interval between frames p95 at most 33 ms, and no overlapping
// circles. On a busy machine the figures of one pass vary: give several passes and read the
// medians.
//
// Run: QT_QPA_PLATFORM=offscreen bench_graph [seconds per graph, default 8] [passes, default 1]

#include "graph/ForceGraphWebView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

ForceGraphData syntheticGraph(int nodeCount)
{
    QRandomGenerator random(42);
    static const QStringList types{u"Person"_s, u"Theme"_s, u"Emotion"_s};
    ForceGraphData data;
    for (int i = 0; i < nodeCount; ++i) {
        ForceGraphNode node;
        node.id = u"n%1"_s.arg(i);
        node.type = types.at(i % 3);
        node.name = u"%1 %2"_s.arg(node.type).arg(i);
        node.val = 1 + random.bounded(20);
        data.nodes.append(node);
    }
    // About two links per node, to earlier nodes (a connected, clustered graph).
    for (int i = 1; i < nodeCount; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int target = random.bounded(std::max(1, i));
            data.links.append({data.nodes[i].id, data.nodes[target].id, u"link"_s, 1.0});
        }
    }
    return data;
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    auto out = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [out](const QVariant &value) { *out = value; });
    (void)QTest::qWaitFor([out] { return out->has_value(); }, 10000);
    return out->value_or(QVariant());
}

struct Figures
{
    int frames = 0;
    double p50 = 0, p95 = 0, max = 0; // frame intervals (ms)
    double workP50 = 0, workP95 = 0, workMax = 0; // layout tick + drawing per frame (ms)
    double drawP50 = 0, drawP95 = 0; // the drawing alone (ms)
    double settleMs = 0;
    bool inWorker = false;
    int overlaps = -1; // pairs of circles overlapping at rest, -1 when it did not rest
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5)));
}

Figures measure(ForceGraphWebView &view, int nodeCount, int seconds)
{
    QWebEnginePage *page = view.webView()->page();
    evaluate(page, u"window._graphTestHook = {frames: []}; 1"_s);
    QElapsedTimer clock;
    clock.start();
    view.setGraph(syntheticGraph(nodeCount), 180);
    (void)QTest::qWaitFor([&] { return view.bridge()->hasInjected(); }, 15000);
    double settled = -1;
    while (clock.elapsed() < seconds * 1000) {
        QTest::qWait(100);
        if (settled < 0 && evaluate(page, u"window._graphTestHook.settled === true"_s).toBool())
            settled = clock.elapsed();
    }
    const QJsonArray frames =
        QJsonDocument::fromJson(evaluate(page, u"JSON.stringify(window._graphTestHook.frames)"_s).toString().toUtf8())
            .array();
    QList<double> intervals, work, draw;
    for (const QJsonValue &frame : frames) {
        if (frame[u"interval"_s].toDouble() > 0)
            intervals.append(frame[u"interval"_s].toDouble());
        work.append(frame[u"work"_s].toDouble());
        draw.append(frame[u"draw"_s].toDouble());
    }
    Figures f;
    f.inWorker = evaluate(page, u"window._graphTestHook.layoutInWorker === true"_s).toBool();
    f.frames = int(frames.size());
    f.p50 = percentile(intervals, 0.5);
    f.p95 = percentile(intervals, 0.95);
    f.max = intervals.isEmpty() ? 0 : *std::max_element(intervals.cbegin(), intervals.cend());
    f.workP50 = percentile(work, 0.5);
    f.workP95 = percentile(work, 0.95);
    f.workMax = work.isEmpty() ? 0 : *std::max_element(work.cbegin(), work.cend());
    f.drawP50 = percentile(draw, 0.5);
    f.drawP95 = percentile(draw, 0.95);
    f.settleMs = settled;
    if (settled >= 0)
        f.overlaps = evaluate(page, u"window._graphTestHook.overlaps ? window._graphTestHook.overlaps() : -1"_s).toInt();
    return f;
}

void print(const char *name, int nodes, const Figures &f)
{
    std::printf("%-9s %5d nodes: %4d frames; interval p50 %6.1f ms p95 %6.1f ms max %6.1f ms; "
                "work p50 %5.1f ms p95 %5.1f ms max %6.1f ms (drawing p50 %4.1f p95 %4.1f); layout %s; settled %s; "
                "overlapping circles %d\n",
                name, nodes, f.frames, f.p50, f.p95, f.max, f.workP50, f.workP95, f.workMax, f.drawP50, f.drawP95,
                f.inWorker ? "in a worker" : "on the page",
                f.settleMs < 0 ? "no (still moving)"
                               : qPrintable(QString::number(f.settleMs / 1000, 'f', 1) + u" s"_s),
                f.overlaps);
}

} // namespace

int main(int argc, char *argv[])
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    ForceGraphWebView view([](const ForceGraphNode &, bool) {});
    view.resize(1200, 800);
    QSignalSpy loaded(&view, &ForceGraphWebView::pageLoaded);
    view.show();
    if (!loaded.wait(60000) || !loaded.first().first().toBool()) {
        std::fprintf(stderr, "the graph page did not load\n");
        return 1;
    }
    QList<double> intervals, works, overlaps;
    for (int pass = 0; pass < passes; ++pass) {
        const Figures baseline = measure(view, 200, seconds);
        const Figures large = measure(view, 2000, seconds);
        print("baseline", 200, baseline);
        print("graph", 2000, large);
        std::printf("ratio 2000/200: interval p95 %.2f, work p95 %.2f\n",
                    baseline.p95 > 0 ? large.p95 / baseline.p95 : 0,
                    baseline.workP95 > 0 ? large.workP95 / baseline.workP95 : 0);
        intervals.append(large.p95);
        works.append(large.workP95);
        overlaps.append(large.overlaps);
    }
    const double interval = percentile(intervals, 0.5);
    const double work = percentile(works, 0.5);
    // A pass whose layout did not rest counts as failing the overlap target.
    const bool allRested = percentile(overlaps, 0.0) >= 0;
    const int overlapping = allRested ? int(percentile(overlaps, 1.0)) : -1;
    std::printf("%s of %d passes at 2000 nodes:\n", passes > 1 ? "median" : "figure", passes);
    std::printf("target: work p95 %.1f ms <= 16 ms -> %s; interval p95 %.1f ms <= 33 ms -> %s; "
                "overlapping circles at rest %d (most of any pass) == 0 -> %s\n",
                work, work <= 16 ? "met" : "NOT met", interval, interval <= 33 ? "met" : "NOT met", overlapping,
                overlapping == 0 ? "met" : allRested ? "NOT met" : "NOT met (a layout did not rest)");
    return 0;
}
