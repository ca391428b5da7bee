// The graph page bridge against a page-less fake: the injection script, its retries and
// budget, and which click messages become node clicks.

#include "bridge/AppLog.h"
#include "graph/core/GraphPageBridge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Answers every script with the next scripted answer (the last one repeats).
class FakePage : public GraphPageBridge::Page
{
public:
    // One scripted reply: the result passed to the callback, plus an optional error text.
    struct Answer
    {
        QVariant result;
        std::optional<QString> error;
    };
    // A single "notready" answer by default, repeated for every script, so a bridge over an
    // unchanged fake never sees a ready page.
    QList<Answer> answers{{QVariant(u"notready"_s), std::nullopt}};
    // Every script run, in order. Its size also picks the next answer.
    QStringList scripts;

    void runScript(const QString &script, Done done) override
    {
        // The index is the number of scripts already run, clamped to the last answer. With answers
        // {x, x, ok}, the third script gets ok, and so do the fourth and any later ones.
        const Answer answer = answers.at(std::min<qsizetype>(scripts.size(), answers.size() - 1));
        scripts.append(script);
        // Answered later, as a page does.
        QTimer::singleShot(0, [done = std::move(done), answer] { done(answer.result, answer.error); });
    }
};

// val defaults to 1; role and chunkCount stay unset, so they are left out of the JSON.
ForceGraphNode node(const QString &id, const QString &name, const QString &type, qint64 val = 1)
{
    ForceGraphNode n;
    n.id = id;
    n.name = name;
    n.type = type;
    n.val = val;
    return n;
}

ForceGraphData sampleGraph()
{
    ForceGraphData data;
    // Only the person node carries role and chunkCount, so the JSON holds both the optional fields
    // and a node without them.
    ForceGraphNode person = node(u"p1"_s, u"Alex"_s, u"Person"_s, 7);
    person.role = u"friend"_s;
    person.chunkCount = 12;
    data.nodes = {person, node(u"t1"_s, u"love"_s, u"Theme"_s, 3)};
    // One link, p1 to t1, with weight 0.5.
    data.links = {{u"p1"_s, u"t1"_s, u"discusses"_s, 0.5}};
    return data;
}

// The JSON text a script hands the page, decoded from its base64 literal.
QByteArray jsonOf(const QString &script)
{
    // The +6 skips the six characters of atob(' so that start lands on the first base64 character,
    // and end is the closing quote.
    const qsizetype start = script.indexOf(u"atob('"_s) + 6;
    const qsizetype end = script.indexOf(u"'"_s, start);
    return QByteArray::fromBase64(script.mid(start, end - start).toLatin1());
}

} // namespace

class TestGraphPageBridge : public QObject
{
    Q_OBJECT

private:
    // One recorded node click, with the Shift state the bridge reported.
    struct Click
    {
        ForceGraphNode node;
        bool shift;
    };
    QList<Click> m_clicks;
    QStringList m_log;

    // The bridge's click callback appends to m_clicks. A 1 ms retry delay keeps retry tests short.
    // Each test declares its page before its bridge, so the bridge is destroyed first and never
    // outlives the page.
    std::unique_ptr<GraphPageBridge> makeBridge(FakePage *page)
    {
        auto bridge = std::make_unique<GraphPageBridge>([this](const ForceGraphNode &n, bool shift) {
            m_clicks.append({n, shift});
        });
        bridge->setRetryDelay(1);
        bridge->setPage(page);
        return bridge;
    }

private Q_SLOTS:
    void init()
    {
        m_clicks.clear();
        m_log.clear();
        // Sends log lines into m_log, trimmed, so tests can count and match errors; cleanup
        // removes the sink again.
        AppLog::setSink([this](const QByteArray &bytes) { m_log.append(QString::fromUtf8(bytes).trimmed()); });
    }

    void cleanup() { AppLog::setSink({}); }

    void scriptHasTheFixedForm()
    {
        // 180 is the charge strength written into the script as window._chargeStrength.
        const std::optional<QString> script = GraphPageBridge::injectionScript(sampleGraph(), 180);
        QVERIFY(script);
        // The expected payload is the compact serialisation of the graph's toJson object, which
        // the script carries as base64.
        const QByteArray json = QJsonDocument(sampleGraph().toJson().toObject()).toJson(QJsonDocument::Compact);
        // The script tests whether loadGraphData exists and returns 'ok' or 'notready'; these are
        // the answers the bridge reads to decide whether to retry.
        QCOMPARE(*script,
                 u"(function(){if(typeof loadGraphData==='function'){window._chargeStrength=180;loadGraphData(atob('"_s
                     + QString::fromLatin1(json.toBase64()) + u"'));return 'ok'}else{return 'notready'}})()"_s);
        // The spacing is written as an integer, its fraction dropped.
        QVERIFY(GraphPageBridge::injectionScript(sampleGraph(), 237.9)->contains(u"_chargeStrength=237;"_s));
    }

    // Whatever the names hold, the graph enters the script only as base64 text.
    void namesNeverReachTheScriptText_data()
    {
        // Each row is a name that would break out of a JavaScript string literal or an HTML
        // context if it were pasted raw.
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << u"<img src=x onerror=alert(1)>"_s;
        QTest::newRow("quote and backslash") << u"O'Brien \\'); alert(1); //"_s;
        QTest::newRow("script end") << u"</script><script>alert(1)</script>"_s;
        QTest::newRow("line separators") << u"a\u2028b\u2029c\nd"_s;
        QTest::newRow("non-ASCII") << u"Zoë 😀 Ωmega"_s;
    }
    void namesNeverReachTheScriptText()
    {
        QFETCH(QString, name);
        ForceGraphData data;
        data.nodes = {node(u"x"_s, name, u"Person"_s)};
        const QString script = *GraphPageBridge::injectionScript(data, 180);
        const QString prefix =
            u"(function(){if(typeof loadGraphData==='function'){window._chargeStrength=180;loadGraphData(atob('"_s;
        const QString suffix = u"'));return 'ok'}else{return 'notready'}})()"_s;
        QVERIFY(script.startsWith(prefix));
        QVERIFY(script.endsWith(suffix));
        // The literal is everything between the fixed prefix and suffix; it may hold only base64
        // characters and trailing padding.
        const QString literal = script.mid(prefix.size(), script.size() - prefix.size() - suffix.size());
        // Static, so the expression is built once and shared by all rows.
        static const QRegularExpression base64(u"^[A-Za-z0-9+/]*=*$"_s);
        QVERIFY(base64.match(literal).hasMatch());
        // The page gets the UTF-8 bytes of the JSON text, which reads back to the name.
        const QJsonObject decoded = QJsonDocument::fromJson(jsonOf(script)).object();
        QCOMPARE(decoded.value(u"nodes"_s)[0][u"name"_s].toString(), name);
    }

    void absentValuesAreLeftOut()
    {
        ForceGraphData data;
        data.nodes = {node(u"e"_s, u"joy"_s, u"Emotion"_s, 2)};
        data.links = {{u"e"_s, u"e"_s, u"evokes"_s, std::nullopt}};
        const QJsonObject json = QJsonDocument::fromJson(jsonOf(*GraphPageBridge::injectionScript(data, 180))).object();
        // QJsonObject keys come back sorted. Only id, name, type and val appear, with no role or
        // chunkCount, and the link leaves out the weight that was nullopt.
        QCOMPARE(json.value(u"nodes"_s)[0].toObject().keys(), (QStringList{u"id"_s, u"name"_s, u"type"_s, u"val"_s}));
        QCOMPARE(json.value(u"links"_s)[0].toObject().keys(), (QStringList{u"source"_s, u"target"_s, u"type"_s}));
    }

    void noPageMeansTwentyQuietAttempts()
    {
        FakePage page; // answers "notready" for ever
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180);
        // Waits until the attempt budget is used up; the 50 ms wait that follows shows no further
        // attempt is made.
        QTRY_COMPARE(page.scripts.size(), GraphPageBridge::maxAttempts);
        QTest::qWait(50);
        QCOMPARE(page.scripts.size(), GraphPageBridge::maxAttempts);
        QVERIFY(!bridge->hasInjected());
        // A page that is not ready is not an error, so nothing is logged.
        QVERIFY(m_log.isEmpty());
    }

    void retriesUntilThePageIsReady_data()
    {
        // Any answer other than the string "ok" counts as not ready, including an invalid variant
        // and an integer.
        QTest::addColumn<QVariant>("notReadyAnswer");
        QTest::newRow("notready") << QVariant(u"notready"_s);
        QTest::newRow("no value") << QVariant();
        QTest::newRow("another value") << QVariant(42);
    }
    void retriesUntilThePageIsReady()
    {
        QFETCH(QVariant, notReadyAnswer);
        FakePage page;
        // Two not-ready answers, then ok, take three scripts; retryCount reports 3, which counts
        // the successful attempt as well.
        page.answers = {{notReadyAnswer, {}}, {notReadyAnswer, {}}, {u"ok"_s, {}}};
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180);
        QTRY_VERIFY(bridge->hasInjected());
        QCOMPARE(page.scripts.size(), 3);
        QCOMPARE(bridge->retryCount(), 3);
        QVERIFY(m_log.isEmpty());

        // The same graph and spacing again: nothing is evaluated.
        bridge->update(sampleGraph(), 180);
        QTest::qWait(20);
        QCOMPARE(page.scripts.size(), 3);

        // Another spacing, then another graph: injected again with a fresh budget.
        page.answers = {{u"ok"_s, {}}};
        page.scripts.clear();
        // A new spacing alone resets the state. Right after update, before the deferred answer
        // arrives, hasInjected is false and retryCount is 1.
        bridge->update(sampleGraph(), 200);
        QVERIFY(!bridge->hasInjected());
        QCOMPARE(bridge->retryCount(), 1);
        QTRY_VERIFY(bridge->hasInjected());
        QVERIFY(page.scripts.last().contains(u"_chargeStrength=200;"_s));
        ForceGraphData other = sampleGraph();
        // Dropping the theme node makes a different graph, so a second script runs: one for the
        // spacing change and one for this graph.
        other.nodes.removeLast();
        bridge->update(other, 200);
        QTRY_VERIFY(bridge->hasInjected());
        QCOMPARE(page.scripts.size(), 2);
        // The script sent is exactly injectionScript for the new graph and spacing.
        QCOMPARE(page.scripts.last(), *GraphPageBridge::injectionScript(other, 200));
    }

    void noGraphDoesNothing()
    {
        FakePage page;
        auto bridge = makeBridge(&page);
        // With no graph there is nothing to inject, so no script runs.
        bridge->update(std::nullopt, 180);
        QTest::qWait(20);
        QVERIFY(page.scripts.isEmpty());
    }

    void pageErrorsAreLoggedPerAttempt()
    {
        FakePage page;
        // Every attempt fails with a page error. Each failure is logged, and retries go on until
        // the budget runs out, so the log ends up with maxAttempts lines.
        page.answers = {{QVariant(), u"ReferenceError: x"_s}};
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180);
        QTRY_COMPARE(page.scripts.size(), GraphPageBridge::maxAttempts);
        QTRY_COMPARE(m_log.size(), GraphPageBridge::maxAttempts);
        QCOMPARE(m_log.first(), u"[ERROR] Graph injection failed: ReferenceError: x"_s);
    }

    void unencodableGraphIsReportedOnce()
    {
        FakePage page;
        auto bridge = makeBridge(&page);
        ForceGraphData data = sampleGraph();
        // JSON cannot hold NaN, so encoding fails. The bridge logs once and runs no script at all,
        // with no retries.
        data.links.first().weight = std::numeric_limits<double>::quiet_NaN();
        bridge->update(data, 180);
        QTest::qWait(20);
        QVERIFY(page.scripts.isEmpty());
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(u"[ERROR] Graph data encoding failed: "_s));
    }

    // A page that answers for an older graph says nothing about the current one.
    void staleAnswerDoesNotMarkTheNewGraphShown()
    {
        FakePage page;
        // Both answers arrive only after the second update, because they are deferred. The "ok"
        // answers the spacing-180 script, so it must not mark the spacing-300 graph as shown.
        page.answers = {{u"ok"_s, {}}, {u"notready"_s, {}}};
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180); // answered "ok" later
        bridge->update(sampleGraph(), 300); // answered "notready"
        QTest::qWait(5);
        QVERIFY(!bridge->hasInjected());
    }

    void clickMessages_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("shift");
        // Builds a map body and leaves out any part given as an invalid QVariant, so rows can drop
        // the action, node or shiftKey entry.
        const auto message = [](const QVariant &action, const QVariant &node, const QVariant &shift) {
            QVariantMap body;
            if (action.isValid())
                body.insert(u"action"_s, action);
            if (node.isValid())
                body.insert(u"node"_s, node);
            if (shift.isValid())
                body.insert(u"shiftKey"_s, shift);
            return QVariant(body);
        };
        // known carries a name as well as an id; bare carries only the id. Both ids exist in the
        // sample graph.
        const QVariantMap known{{u"id"_s, u"p1"_s}, {u"name"_s, u"Alex"_s}};
        const QVariantMap bare{{u"id"_s, u"p1"_s}};
        QTest::newRow("plain click") << message(u"nodeClick"_s, known, false) << true << false;
        QTest::newRow("shift click") << message(u"nodeClick"_s, known, true) << true << true;
        // A missing shiftKey counts as no Shift.
        QTest::newRow("node without val") << message(u"nodeClick"_s, bare, QVariant()) << true << false;
        // Only a real Boolean true counts as Shift. The text "true" and the number 1 give false,
        // and the click is still accepted.
        QTest::newRow("shift not Boolean") << message(u"nodeClick"_s, known, u"true"_s) << true << false;
        QTest::newRow("shift as number") << message(u"nodeClick"_s, known, 1) << true << false;
        // A QJsonObject body with a nested JSON node is accepted just like a QVariantMap.
        QTest::newRow("JSON object body") << QVariant(QJsonObject{
            {u"action"_s, u"nodeClick"_s}, {u"node"_s, QJsonObject{{u"id"_s, u"t1"_s}}}, {u"shiftKey"_s, true}})
                                          << true << true;
        QTest::newRow("other action") << message(u"hover"_s, known, false) << false << false;
        QTest::newRow("action not text") << message(1, known, false) << false << false;
        QTest::newRow("no action") << message(QVariant(), known, false) << false << false;
        QTest::newRow("node not a dictionary") << message(u"nodeClick"_s, u"p1"_s, false) << false << false;
        QTest::newRow("no node") << message(u"nodeClick"_s, QVariant(), false) << false << false;
        // The id must belong to the graph last handed over; a name in the message does not help.
        QTest::newRow("id not in the graph")
            << message(u"nodeClick"_s, QVariantMap{{u"id"_s, u"ghost"_s}, {u"name"_s, u"Ghost"_s}}, false) << false
            << false;
        // A numeric id is refused even though it is otherwise well formed.
        QTest::newRow("id not text") << message(u"nodeClick"_s, QVariantMap{{u"id"_s, 1}}, false) << false << false;
        QTest::newRow("empty body") << QVariant(QVariantMap()) << false << false;
        QTest::newRow("body not a dictionary") << QVariant(u"nodeClick"_s) << false << false;
    }
    void clickMessages()
    {
        QFETCH(QVariant, body);
        QFETCH(bool, accepted);
        QFETCH(bool, shift);
        FakePage page;
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180);
        // The update supplies the graph whose ids the message is checked against.
        bridge->receiveMessage(body);
        // Delivered after the message was handled.
        QVERIFY(m_clicks.isEmpty());
        // Gives the deferred click callback time to run.
        QTest::qWait(5);
        QCOMPARE(m_clicks.size(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(m_clicks.first().shift, shift);
    }

    // The node comes from the graph handed over, whatever the message says about it.
    void clickedNodeComesFromTheGraph()
    {
        FakePage page;
        auto bridge = makeBridge(&page);
        bridge->update(sampleGraph(), 180);
        // Every field but the id is forged, and the delivered node must still equal the sample
        // graph's p1.
        bridge->receiveMessage(QVariantMap{
            {u"action"_s, u"nodeClick"_s},
            {u"node"_s,
             QVariantMap{
                 {u"id"_s, u"p1"_s}, {u"name"_s, u"<b>forged</b>"_s}, {u"type"_s, u"Theme"_s}, {u"val"_s, 999}}}});
        QTRY_COMPARE(m_clicks.size(), 1);
        QCOMPARE(m_clicks.first().node, sampleGraph().nodes.first());

        // After a new graph, a click on a node of the old one is refused.
        ForceGraphData other;
        other.nodes = {node(u"n2"_s, u"Sam"_s, u"Person"_s)};
        // p1 is not in the new graph, so a click naming it is refused.
        bridge->update(other, 180);
        bridge->receiveMessage(
            QVariantMap{{u"action"_s, u"nodeClick"_s}, {u"node"_s, QVariantMap{{u"id"_s, u"p1"_s}}}});
        QTest::qWait(5);
        QCOMPARE(m_clicks.size(), 1);
    }

    void noGraphRefusesEveryClick()
    {
        FakePage page;
        auto bridge = makeBridge(&page);
        // No update has been made, so there is no graph, and even an id from the sample graph is
        // refused.
        bridge->receiveMessage(
            QVariantMap{{u"action"_s, u"nodeClick"_s}, {u"node"_s, QVariantMap{{u"id"_s, u"p1"_s}}}});
        QTest::qWait(5);
        QVERIFY(m_clicks.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGraphPageBridge)
#include "tst_graphpagebridge.moc"
