// Status, message-archive and knowledge-graph records: strict reading, and writing of the
// drawn graph.

#include "RecordTestSupport.h"

#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/BackendStatus.h"
#include "bridge/records/ConversationPreview.h"
#include "bridge/records/EmotionSummary.h"
#include "bridge/records/ForceGraphData.h"
#include "bridge/records/GraphStats.h"
#include "bridge/records/IngestResult.h"
#include "bridge/records/PersonSummary.h"
#include "bridge/records/ThemeSummary.h"
#include "bridge/records/VectorContact.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace RecordTest;

namespace {

// Checks reading of the JSON records for backend status, the message archive's contacts and
// previews, ingest and analysis results, and the knowledge-graph summaries and drawn graph, and
// checks writing of the drawn graph. A table of record specs names, for each record, a fixture
// file, a path to one sample object inside it, and each member's JSON key, kind and whether it is
// required. members_data turns that table into rows and members checks each row. The other tests
// read fixtures or inline text with readText and compare the fields. They use reads to turn a
// JSONCodingError into false, and write graph records back with toJson to compare the compact
// text.
const QList<RecordSpec> &graphSpecs()
{
    using T = Type;
    // Path step for the first element of a list fixture; it is only read while the static table is
    // built on the first call.
    const QString n0 = u"0"_s;
    // Built once on the first call and returned by reference, so members_data and members both see
    // the same rows. A path such as {nodes, 0} steps into the "nodes" list and takes its element
    // 0; an empty path means the fixture's top-level object.
    static const QList<RecordSpec> specs{
        spec<BackendStatus>("BackendStatus", "status.json", {},
                            {{"chunk_count", T::Integer, true},
                             {"graph_node_count", T::Integer, true},
                             {"graph_edge_count", T::Integer, true},
                             {"has_data", T::Flag, true},
                             {"has_graph", T::Flag, true},
                             {"provider", T::Text, true}}),
        spec<QList<VectorContact>>("VectorContact", "contacts.json", {n0},
                                   {{"name", T::Text, true},
                                    {"chunk_count", T::Integer, true},
                                    {"first_date", T::Text, false},
                                    {"last_date", T::Text, false}}),
        spec<QList<ConversationPreview>>("ConversationPreview", "previews.json", {n0},
                                         {{"id", T::Text, true},
                                          {"preview", T::Text, true},
                                          {"date_start", T::Text, false},
                                          {"date_end", T::Text, false},
                                          {"participants", T::TextList, true},
                                          {"message_count", T::Integer, true}}),
        spec<IngestResult>("IngestResult", "ingest.json", {},
                           {{"messages_found", T::Integer, true},
                            {"chunks_created", T::Integer, true},
                            {"total_chunks", T::Integer, true}}),
        spec<AnalyzeResult>("AnalyzeResult", "analyze.json", {},
                            {{"chunks_analyzed", T::Integer, true},
                             {"graph_nodes", T::Integer, true},
                             {"graph_edges", T::Integer, true}}),
        spec<QList<PersonSummary>>(
            "PersonSummary", "people.json", {n0},
            {{"name", T::Text, true}, {"role", T::Text, true}, {"chunk_count", T::Integer, true}}),
        spec<QList<ThemeSummary>>("ThemeSummary", "themes.json", {n0},
                                  {{"name", T::Text, true}, {"frequency", T::Integer, true}}),
        spec<QList<EmotionSummary>>(
            "EmotionSummary", "emotions.json", {n0},
            {{"name", T::Text, true}, {"occurrences", T::Integer, true}, {"avg_intensity", T::Real, true}}),
        spec<GraphStats>("GraphStats", "graph_stats.json", {},
                         {{"total_nodes", T::Integer, true},
                          {"total_edges", T::Integer, true},
                          {"node_types", T::IntegerMap, true},
                          {"edge_types", T::IntegerMap, true}}),
        spec<ForceGraphData>("ForceGraphData", "graph_visualization.json", {},
                             {{"nodes", T::RecordList, true}, {"links", T::RecordList, true}}),
        // The node kinds carry different optional figures: one table entry per node.
        spec<ForceGraphData>("ForceGraphNode", "graph_visualization.json", {u"nodes"_s, n0},
                             {{"id", T::Text, true},
                              {"name", T::Text, true},
                              {"type", T::Text, true},
                              {"val", T::Integer, true},
                              {"role", T::Text, false},
                              {"chunk_count", T::Integer, false}}),
        spec<ForceGraphData>("ForceGraphNode", "graph_visualization.json", {u"nodes"_s, u"1"_s},
                             {{"frequency", T::Integer, false}}),
        spec<ForceGraphData>("ForceGraphNode", "graph_visualization.json", {u"nodes"_s, u"2"_s},
                             {{"occurrences", T::Integer, false}, {"avg_intensity", T::Real, false}}),
        spec<ForceGraphData>("ForceGraphLink", "graph_visualization.json", {u"links"_s, n0},
                             {{"source", T::Text, true},
                              {"target", T::Text, true},
                              {"type", T::Text, true},
                              {"weight", T::Real, false}}),
    };
    return specs;
}

// Reports whether text reads as T: true when readText returns, false when it throws
// JSONCodingError. Any other exception escapes and fails the test, and the decoded value is
// discarded.
template <typename T>
bool reads(const QByteArray &text)
{
    try {
        (void)readText<T>(text);
        return true;
    } catch (const JSONCodingError &) {
        return false;
    }
}

} // namespace

class GraphRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs every test function below once for each global row that addSourceRows adds; the
    // _data functions add per-test rows on top of those.
    void initTestCase_data() { addSourceRows(); }

    void members_data() { addMemberRows(graphSpecs()); }
    void members() { checkMemberRow(graphSpecs()); }

    void statusIgnoresExtraMembers()
    {
        // The figures line up across fixtures: 4821 is also total_chunks in ingest.json, and 312
        // and 1047 are the graph_nodes and graph_edges of analyze.json.
        const BackendStatus status = readText<BackendStatus>(fixtureText(u"status.json"_s));
        QCOMPARE(status, (BackendStatus{4821, 312, 1047, true, true, u"ollama"_s}));
    }

    void archiveListsKeepOrderAndAbsentDates()
    {
        // first_date and last_date are optional, so contact 1 reads with both unset, while the
        // required name and chunk_count had to be present for the list to read at all.
        const auto contacts = readText<QList<VectorContact>>(fixtureText(u"contacts.json"_s));
        QCOMPARE(contacts.size(), 3);
        QCOMPARE(contacts[1].name, u"sam@example.org"_s);
        QCOMPARE(contacts[1].firstDate, std::nullopt);
        QCOMPARE(contacts[1].lastDate, std::nullopt);
        // Checking the last element by name confirms that the list keeps the file's order.
        QCOMPARE(contacts[2].name, u"Mum"_s);

        const auto previews = readText<QList<ConversationPreview>>(fixtureText(u"previews.json"_s));
        QCOMPARE(previews[0].participants, (QStringList{u"+15555550123"_s, u"me"_s}));
        QCOMPARE(previews[0].messageCount, 23);
        // participants is required, so preview 1 must carry it, and it reads as an empty list;
        // date_start is optional and reads as nullopt instead.
        QCOMPARE(previews[1].participants, QStringList());
        QCOMPARE(previews[1].dateStart, std::nullopt);
    }

    void graphSummariesRead()
    {
        const auto emotions = readText<QList<EmotionSummary>>(fixtureText(u"emotions.json"_s));
        QCOMPARE(emotions[0], (EmotionSummary{u"longing"_s, 58, 0.72}));
        QCOMPARE(emotions[1].avgIntensity, 0.5);
        const auto people = readText<QList<PersonSummary>>(fixtureText(u"people.json"_s));
        QCOMPARE(people[1], (PersonSummary{u"Mum"_s, u"family"_s, 1290}));
        const auto themes = readText<QList<ThemeSummary>>(fixtureText(u"themes.json"_s));
        QCOMPARE(themes[1], (ThemeSummary{u"moving away"_s, 12}));
        QCOMPARE(readText<IngestResult>(fixtureText(u"ingest.json"_s)), (IngestResult{15204, 318, 4821}));
        QCOMPARE(readText<AnalyzeResult>(fixtureText(u"analyze.json"_s)), (AnalyzeResult{318, 312, 1047}));
    }

    void graphStatsMaps()
    {
        const GraphStats stats = readText<GraphStats>(fixtureText(u"graph_stats.json"_s));
        // QMap::value returns 0 for a missing key, so getting 201 shows the "Theme" key was
        // present with that count.
        QCOMPARE(stats.nodeTypes.value(u"Theme"_s), 201);
        QCOMPARE(stats.edgeTypes.size(), 2);
        const GraphStats empty =
            readText<GraphStats>(R"({"total_nodes": 0, "total_edges": 0.0, "node_types": {}, "edge_types": {}})");
        QCOMPARE(empty, GraphStats());
    }

    void wholeRealReadsAsInteger()
    {
        // 12.0 has no fractional part and converts to 12. 12.5 would lose the .5, so reading fails
        // instead of rounding or truncating.
        QCOMPARE(readText<PersonSummary>(R"({"name": "A", "role": "r", "chunk_count": 12.0})").chunkCount, 12);
        QVERIFY(!reads<PersonSummary>(R"({"name": "A", "role": "r", "chunk_count": 12.5})"));
    }

    void resultShapes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("readsAsContacts");
        // An empty list is a valid contact list with no entries.
        QTest::newRow("empty list") << QByteArray("[]") << true;
        // A single object is not taken as a one-element list.
        QTest::newRow("object instead of list") << QByteArray(R"({"name": "a", "chunk_count": 1})") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        // The second element lacks the required chunk_count, and one bad element fails the whole
        // list; no element is skipped.
        QTest::newRow("one element without chunk_count")
            << QByteArray(R"([{"name": "a", "chunk_count": 1}, {"name": "b"}])") << false;
        QTest::newRow("null element") << QByteArray(R"([{"name": "a", "chunk_count": 1}, null])") << false;
    }

    void resultShapes()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, readsAsContacts);
        QCOMPARE(reads<QList<VectorContact>>(input), readsAsContacts);
    }

    void emptyGraphReads()
    {
        QCOMPARE(readText<ForceGraphData>(R"({"nodes": [], "links": []})"), ForceGraphData());
        // Even empty lists are written out, not dropped. The written text has "links" before
        // "nodes" because QJsonObject keeps its keys in sorted order.
        QCOMPARE(text(ForceGraphData().toJson()), QByteArray(R"({"links":[],"nodes":[]})"));
    }

    void graphWritesBackAsReceived()
    {
        const QJsonValue original = fixture(u"graph_visualization.json"_s);
        const ForceGraphData graph = read<ForceGraphData>(original);
        QCOMPARE(graph.nodes.size(), 3);
        QCOMPARE(graph.nodes[2].avgIntensity, 0.72);
        // Link 1 has no weight, so writing must leave the key out for the written text to match
        // the fixture text.
        QCOMPARE(graph.links[1].weight, std::nullopt);
        const QByteArray written = text(graph.toJson());
        // Both sides go through text, so this holds only if writing reproduces every member the
        // fixture had and adds none; a null in the fixture would break it, because absent
        // optionals are not written.
        QCOMPARE(written, text(original));
        // Reading the written text back gives an equal record, so write-then-read loses nothing
        // for this graph.
        QCOMPARE(readText<ForceGraphData>(written), graph);
    }

    void nodeWritesOnlyFiguresItHas_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("written");
        // role: null reads as absent and is not written back.
        QTest::newRow("bare node") << QByteArray(R"({"id": "a", "name": "A", "type": "Theme", "val": 3, "role": null})")
                                   << QByteArray(R"({"id":"a","name":"A","type":"Theme","val":3})");
        // val 1.0 reads into the Integer member and is written as 1. The unknown key "x" is
        // dropped, and sorted key order puts avg_intensity first.
        QTest::newRow("intensity only")
            << QByteArray(R"({"id": "e", "name": "E", "type": "Emotion", "val": 1.0, "avg_intensity": 0.5, "x": 1})")
            << QByteArray(R"({"avg_intensity":0.5,"id":"e","name":"E","type":"Emotion","val":1})");
        // A null weight reads as absent, so the written link has only its three required members.
        QTest::newRow("link without weight")
            << QByteArray(R"({"source": "a", "target": "b", "type": "T", "weight": null})")
            << QByteArray(R"({"source":"a","target":"b","type":"T"})");
    }

    void nodeWritesOnlyFiguresItHas()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, written);
        const QJsonObject object = json(input).toObject();
        // Links are told apart from nodes by the presence of "source"; none of the node rows has
        // that key.
        const QJsonValue out = object.contains(u"source"_s) ? read<ForceGraphLink>(object).toJson()
                                                            : read<ForceGraphNode>(object).toJson();
        QCOMPARE(text(out), written);
    }

    // The graph screen builds nodes from the page's click messages, field by field.
    void nodeBuiltFromFields()
    {
        // The designated initializers leave every other optional figure unset, so equality with
        // fixture node 0 also shows that node 0 carries none of them.
        const ForceGraphNode node{.id = u"person:sam"_s,
                                  .name = u"Sam"_s,
                                  .type = u"Person"_s,
                                  .val = 12,
                                  .role = u"friend"_s,
                                  .chunkCount = 37};
        const ForceGraphData graph = readText<ForceGraphData>(fixtureText(u"graph_visualization.json"_s));
        QCOMPARE(node, graph.nodes[0]);
    }
};

// The class is declared with Q_OBJECT in this .cpp, so the moc output for this file has to be
// included after the main macro.
QTEST_GUILESS_MAIN(GraphRecordsTest)
#include "tst_graphrecords.moc"
