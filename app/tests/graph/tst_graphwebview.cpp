// The graph page in a real, headless web view: it loads from the resources, takes a graph
// through the bridge, draws names as canvas text without running anything in them, reports
// clicks over the web channel, and never leaves its page or reaches the network.

#include "support/TestEnvironment.h"

#include "sources/ForceGraphWebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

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

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    auto out = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [out](const QVariant &value) { *out = value; });
    (void)QTest::qWaitFor([out] { return out->has_value(); }, 10000);
    return out->value_or(QVariant(u"<no answer>"_s));
}

} // namespace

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
        QVERIFY2(labels.contains(hostileName), qPrintable(labels.join(u" | "_s)));
        QVERIFY(labels.contains(scriptName));
        QCOMPARE(evaluate(page(), u"String(window.__ran)"_s).toString(), u"undefined"_s);
        QCOMPARE(evaluate(page(), u"document.querySelectorAll('img').length"_s).toInt(), 0);
        QCOMPARE(evaluate(page(), u"document.querySelectorAll('script').length"_s).toInt(), 3);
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
