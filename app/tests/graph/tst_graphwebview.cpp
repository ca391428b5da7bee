// The graph page in a real, headless web view: it loads from the resources, takes a graph
// through the bridge, draws names as canvas text without running anything in them, reports
// clicks over the web channel, and never leaves its page or reaches the network.

#include "support/TestEnvironment.h"

#include "bridge/AppLog.h"
#include "graph/ForceGraphWebView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cmath>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString hostileName = u"<img src=x onerror=\"window.__ran=(window.__ran||0)+1\">"_s;
const QString scriptName = u"</script><script>window.__ran=(window.__ran||0)+1</script>"_s;

ForceGraphNode node(const QString &id, const QString &name, const QString &type, qint64 val)
{
    ForceGraphNode n;
    n.id = id;
    n.name = name;
    n.type = type;
    n.val = val;
    return n;
}

ForceGraphData hostileGraph()
{
    ForceGraphData data;
    data.nodes = {node(u"a"_s, hostileName, u"Person"_s, 8), node(u"b"_s, scriptName, u"Theme"_s, 4),
                  node(u"c"_s, u"Zoë Ωmega"_s, u"Emotion"_s, 2)};
    data.links = {{u"a"_s, u"b"_s, u"discusses"_s, 1.0},
                  {u"a"_s, u"c"_s, u"evokes"_s, std::nullopt},
                  {u"a"_s, u"missing"_s, u"evokes"_s, std::nullopt}};
    return data;
}

// A name as the page labels it: blanks folded, at most 22 characters, the last an ellipsis
// when it was cut.
QString labelOf(const QString &name)
{
    const QList<uint> chars = name.simplified().toUcs4();
    if (chars.size() <= 22)
        return name.simplified();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), 21) + u"…"_s;
}

// Two groups that share no link, with nodes large enough to overlap if nothing kept them apart.
ForceGraphData twoGroups()
{
    ForceGraphData data;
    for (int i = 0; i < 24; ++i)
        data.nodes.append(node(u"a%1"_s.arg(i), i == 0 ? u"A node with a very long name that runs on and on"_s
                                                          : u"a%1"_s.arg(i),
                               u"Person"_s, 10 + (i % 5) * 20));
    for (int i = 0; i < 8; ++i)
        data.nodes.append(node(u"b%1"_s.arg(i), u"b%1"_s.arg(i), u"Theme"_s, 30));
    for (int i = 1; i < 24; ++i)
        data.links.append({u"a%1"_s.arg(i), u"a%1"_s.arg(i / 3), u"link"_s, std::nullopt});
    for (int i = 1; i < 8; ++i)
        data.links.append({u"b%1"_s.arg(i), u"b0"_s, u"link"_s, std::nullopt});
    return data;
}

// The stand-in's graph of its sample messages (25 nodes, 127 links).
ForceGraphData sampleGraph()
{
    QFile file(QStringLiteral(LYRANTIS_TEST_DIR "/graph/fixtures/sample_graph.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample graph");
    return ForceGraphData::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

// `count` nodes of every size in chains of five, named as people, themes and feelings are.
ForceGraphData manyNodes(int count)
{
    static const QStringList types{u"Person"_s, u"Theme"_s, u"Emotion"_s};
    ForceGraphData data;
    for (int i = 0; i < count; ++i)
        data.nodes.append(node(u"n%1"_s.arg(i), i % 4 == 0 ? u"+1555%1"_s.arg(1000000 + i) : u"%1 %2"_s.arg(types.at(i % 3)).arg(i),
                               types.at(i % 3), 1 + (i * 37) % 60));
    for (int i = 1; i < count; ++i)
        data.links.append({u"n%1"_s.arg(i), u"n%1"_s.arg(i % 5 ? i - 1 : (i * 7) % i), u"link"_s, std::nullopt});
    return data;
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    auto out = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [out](const QVariant &value) { *out = value; });
    (void)QTest::qWaitFor([out] { return out->has_value(); }, 10000);
    return out->value_or(QVariant(u"<no answer>"_s));
}

} // namespace

Q_DECLARE_METATYPE(ForceGraphData)

class TestGraphWebView : public QObject
{
    Q_OBJECT

private:
    struct Click
    {
        ForceGraphNode node;
        bool shift;
    };
    QList<Click> m_clicks;
    std::unique_ptr<ForceGraphWebView> m_view;

    QWebEnginePage *page() const { return m_view->webView()->page(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_view = std::make_unique<ForceGraphWebView>([this](const ForceGraphNode &n, bool shift) {
            m_clicks.append({n, shift});
        });
        m_view->resize(800, 600);
        // Nothing of the web engine exists before the view is shown.
        m_view->setGraph(hostileGraph(), 180);
        QVERIFY(!m_view->webView());
        QSignalSpy loaded(m_view.get(), &ForceGraphWebView::pageLoaded);
        m_view->show();
        QVERIFY(m_view->webView());
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(page()->url(), ForceGraphWebView::pageUrl());
    }

    void cleanupTestCase() { m_view.reset(); }

    void namesAreDrawnAsTextAndNothingRuns()
    {
        QCOMPARE(evaluate(page(), u"window._graphTestHook = {}; typeof loadGraphData"_s).toString(), u"function"_s);
        // The graph handed over before the page was ready is shown once the page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->bridge()->hasInjected(), 15000);
        // Handing it again with another spacing draws it afresh while the test hook listens.
        m_view->setGraph(hostileGraph(), 200);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->bridge()->hasInjected(), 15000);
        const QString drawn = u"JSON.stringify(Array.from(new Set(window._graphTestHook.labels || [])).sort())"_s;
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page(), drawn).toString().contains(u"Zoë Ωmega"_s), 15000);
        const QStringList labels = [&] {
            QStringList out;
            for (const QJsonValue &v : QJsonDocument::fromJson(evaluate(page(), drawn).toString().toUtf8()).array())
                out.append(v.toString());
            return out;
        }();
        QVERIFY2(labels.contains(labelOf(hostileName)), qPrintable(labels.join(u" | "_s)));
        QVERIFY(labels.contains(labelOf(scriptName)));
        QCOMPARE(evaluate(page(), u"String(window.__ran)"_s).toString(), u"undefined"_s);
        QCOMPARE(evaluate(page(), u"document.querySelectorAll('img').length"_s).toInt(), 0);
        QCOMPARE(evaluate(page(), u"document.querySelectorAll('script').length"_s).toInt(), 4);
        QCOMPARE(evaluate(page(), u"document.body.innerHTML.indexOf('onerror')"_s).toInt(), -1);
        QCOMPARE(evaluate(page(), u"document.body.textContent.indexOf('Zo')"_s).toInt(), -1);
        // Hovering the pointer over the page adds no markup either.
        QTest::mouseMove(m_view->webView()->focusProxy(), QPoint(400, 300));
        QTest::qWait(300);
        QCOMPARE(evaluate(page(), u"document.body.innerHTML.indexOf('onerror')"_s).toInt(), -1);
    }

    // Clicks come over the web channel; the node is the bridge's own, not the message's.
    void clicksReachTheScreen()
    {
        m_clicks.clear();
        evaluate(page(), uR"(new QWebChannel(qt.webChannelTransport, function (ch) {
                var b = ch.objects.graphBridge;
                b.postMessage({action: 'nodeClick', node: {id: 'c', name: 'forged', val: 99}, shiftKey: true});
                b.postMessage({action: 'nodeClick', node: {id: 'nobody'}, shiftKey: false});
                b.postMessage({action: 'drop', node: {id: 'a'}});
            }); 1)"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clicks.size(), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(m_clicks.size(), 1);
        QCOMPARE(m_clicks.first().node, hostileGraph().nodes.at(2));
        QCOMPARE(m_clicks.first().shift, true);
    }

    // A page whose loadGraphData throws: every attempt is logged with the page's error, and
    // the attempts stop at the budget.
    void pageErrorsAreLoggedPerAttempt()
    {
        QStringList log;
        AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes).trimmed()); });
        evaluate(page(), u"window._savedLoad = window.loadGraphData;"
                         " window.loadGraphData = function () { throw new TypeError('no canvas today'); }; 1"_s);
        m_view->bridge()->setRetryDelay(5);
        m_view->setGraph(hostileGraph(), 325);
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), GraphPageBridge::maxAttempts, 15000);
        QTest::qWait(200);
        QCOMPARE(log.size(), GraphPageBridge::maxAttempts);
        QCOMPARE(log.first(), u"[ERROR] Graph injection failed: TypeError: no canvas today"_s);
        QVERIFY(!m_view->bridge()->hasInjected());

        // The page mended, another spacing is shown again without a word.
        log.clear();
        evaluate(page(), u"window.loadGraphData = window._savedLoad; 1"_s);
        m_view->setGraph(hostileGraph(), 180);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->bridge()->hasInjected(), 15000);
        QVERIFY(log.isEmpty());
        m_view->bridge()->setRetryDelay(GraphPageBridge::retryDelayMs);
        AppLog::setSink({});
    }

    // Nodes end apart by their radii, two groups without a link both end in view, long
    // names are shortened, and the node under the pointer shows its whole name.
    void layoutKeepsNodesApartAndInView()
    {
        evaluate(page(), u"window._graphTestHook = {}; 1"_s);
        m_view->setGraph(twoGroups(), 180);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->bridge()->hasInjected(), 15000);
        const QString first = u"JSON.stringify(window._graphTestHook.locate ? window._graphTestHook.locate('a0') : null)"_s;
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page(), first).toString().contains(u"\"settled\":true"_s), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page(), u"window._graphTestHook.fitted()"_s).toBool(), 10000);

        const QJsonArray nodes =
            QJsonDocument::fromJson(evaluate(page(), u"JSON.stringify(window._graphTestHook.layout())"_s).toString().toUtf8())
                .array();
        QCOMPARE(nodes.size(), 32);
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const QJsonObject a = nodes.at(i).toObject();
            for (qsizetype j = i + 1; j < nodes.size(); ++j) {
                const QJsonObject b = nodes.at(j).toObject();
                const double distance = std::hypot(a[u"x"_s].toDouble() - b[u"x"_s].toDouble(),
                                                   a[u"y"_s].toDouble() - b[u"y"_s].toDouble());
                const double reach = a[u"radius"_s].toDouble() + b[u"radius"_s].toDouble();
                QVERIFY2(distance >= reach * 0.95,
                         qPrintable(a[u"id"_s].toString() + u" overlaps "_s + b[u"id"_s].toString()));
            }
        }
        const QRect canvas = m_view->webView()->rect();
        for (const QJsonValue &n : nodes) {
            const QString id = n[u"id"_s].toString();
            const QJsonObject at = QJsonDocument::fromJson(
                                       evaluate(page(), u"JSON.stringify(window._graphTestHook.locate('%1'))"_s.arg(id))
                                           .toString()
                                           .toUtf8())
                                       .object();
            QVERIFY2(canvas.contains(QPoint(qRound(at[u"x"_s].toDouble()), qRound(at[u"y"_s].toDouble()))),
                     qPrintable(id));
            QVERIFY(n[u"label"_s].toString().toUcs4().size() <= 22);
        }
        const QString longName = twoGroups().nodes.first().name;
        QCOMPARE(nodes.at(0)[u"label"_s].toString(), labelOf(longName));

        // Hovering the long-named node draws its whole name.
        const QJsonObject at = QJsonDocument::fromJson(evaluate(page(), first).toString().toUtf8()).object();
        evaluate(page(), u"window._graphTestHook.labels = []; 1"_s);
        QTest::mouseMove(m_view->webView()->focusProxy(), QPoint(1, 1));
        QTest::mouseMove(m_view->webView()->focusProxy(),
                         QPoint(qRound(at[u"x"_s].toDouble()), qRound(at[u"y"_s].toDouble())));
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(page(), u"JSON.stringify(window._graphTestHook.labels)"_s).toString().contains(longName), 5000);
    }

    // Once the layout rests no two circles overlap, at the spacings the slider offers and on a
    // large graph; in a graph of up to 100 nodes every node shows its name.
    void restingLayoutKeepsCirclesApartAndNamed_data()
    {
        QTest::addColumn<ForceGraphData>("graph");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("everyLabel");
        QTest::newRow("sample, spacing 50") << sampleGraph() << 50.0 << true;
        QTest::newRow("sample, spacing 180") << sampleGraph() << 180.0 << true;
        QTest::newRow("sample, spacing 500") << sampleGraph() << 500.0 << true;
        QTest::newRow("100 nodes") << manyNodes(100) << 180.0 << true;
        QTest::newRow("2000 nodes") << manyNodes(2000) << 180.0 << false;
    }
    void restingLayoutKeepsCirclesApartAndNamed()
    {
        QFETCH(ForceGraphData, graph);
        QFETCH(double, spacing);
        QFETCH(bool, everyLabel);
        evaluate(page(), u"window._graphTestHook = {}; 1"_s);
        m_view->setGraph(graph, spacing);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->bridge()->hasInjected(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page(), u"window._graphTestHook.settled === true"_s).toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page(), u"window._graphTestHook.fitted()"_s).toBool(), 10000);
        QCOMPARE(evaluate(page(), u"String(window._graphTestHook.overlaps())"_s).toString(), u"0"_s);
        if (!everyLabel)
            return;
        // The labels of the frame last drawn, once the view has been fitted.
        const auto missing = [&] {
            const QJsonArray drawn = QJsonDocument::fromJson(
                                         evaluate(page(), u"JSON.stringify(window._graphTestHook.frameLabels)"_s)
                                             .toString()
                                             .toUtf8())
                                         .array();
            QStringList out;
            for (const ForceGraphNode &n : graph.nodes)
                if (!drawn.contains(QJsonValue(labelOf(n.name))))
                    out.append(n.name);
            return out.join(u", "_s);
        };
        QTRY_COMPARE_WITH_TIMEOUT(missing(), QString(), 5000);
    }

    // Leaving the page, opening windows and remote loads are all refused.
    void staysOnItsPageAndOffTheNetwork()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString remote = u"http://127.0.0.1:%1/"_s.arg(server.serverPort());
        evaluate(page(), uR"(window.__opened = String(window.open('%1'));
                 fetch('%1').then(function () { window.__fetched = 'loaded'; }, function () { window.__fetched = 'refused'; });
                 var i = new Image(); i.src = '%1x.png'; 1)"_s.arg(remote));
        evaluate(page(), u"location.href = '%1'; 1"_s.arg(remote));
        QTest::qWait(1500);
        QVERIFY(!server.hasPendingConnections());
        QVERIFY(!server.waitForNewConnection(200));
        QCOMPARE(page()->url(), ForceGraphWebView::pageUrl());
        QCOMPARE(evaluate(page(), u"String(window.__opened)"_s).toString(), u"null"_s);
        QCOMPARE(evaluate(page(), u"String(window.__fetched)"_s).toString(), u"refused"_s);
        QCOMPARE(evaluate(page(), u"typeof loadGraphData"_s).toString(), u"function"_s);

        // A file beside nothing: the page cannot read local files either.
        page()->load(QUrl(u"file:///etc/hostname"_s));
        QTest::qWait(500);
        QCOMPARE(page()->url(), ForceGraphWebView::pageUrl());
    }
};

int main(int argc, char *argv[])
{
    TestKit::isolateEnvironment();
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestGraphWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphwebview.moc"
