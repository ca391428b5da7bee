// The knowledge-graph screen with the scripted backend: totals, controls and reload, the node
// sidebar with its jumps and recipe, the payload watcher, and the list mode; then lists and
// details against the stand-in backend.

#include "support/FailureProbe.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/AppLog.h"
#include "bridge/records/AnalyzeResult.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "graph/ForceGraphWebView.h"
#include "graph/GraphEntryDelegate.h"
#include "graph/GraphNodeSidebar.h"
#include "graph/GraphRecipeBar.h"
#include "graph/GraphView.h"
#include "ui/ElidedLabel.h"
#include "ui/FailureNotice.h"
#include "ui/InfoBanner.h"

#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

using namespace Qt::StringLiterals;
using TestKit::FakeBackend;

namespace {

// Five nodes of four types and one link. The first person carries a role and chunk count, the
// second has the role "unknown", which shows no role row in the sidebar, and the Location node has
// no branch of its own in the sidebar. Tests that check `nodes.size() == 5` rely on this count,
// which matches the totals in init.
const char *graphJson = R"({"nodes": [
    {"id": "person:alex", "name": "Alex", "type": "Person", "val": 9, "role": "friend", "chunk_count": 12},
    {"id": "person:kim", "name": "Kim", "type": "Person", "val": 3, "role": "unknown"},
    {"id": "theme:love", "name": "love", "type": "Theme", "val": 5, "frequency": 3},
    {"id": "emotion:joy", "name": "joy", "type": "Emotion", "val": 4, "occurrences": 2, "avg_intensity": 0.5},
    {"id": "place:home", "name": "home", "type": "Location", "val": 1}],
  "links": [{"source": "person:alex", "target": "theme:love", "type": "discusses", "weight": 1}]})";

// Linear search over the loaded graph. It dereferences `forceGraphData()`, so a graph must already
// be loaded. An id that is absent gives a default-constructed node rather than a failure.
ForceGraphNode nodeOf(const GraphView &view, const QString &id)
{
    // Walks the nodes in the order the backend sent them; the first node with a matching id wins.
    for (const ForceGraphNode &n : view.forceGraphData()->nodes)
        if (n.id == id)
            return n;
    return {};
}

// Collects the texts of every child label with this object name, in `findChildren` order. It gives
// an empty list when there are none, so comparing with a one-item list also proves that exactly
// one such label exists.
QStringList labelTexts(const QWidget *root, const QString &objectName)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(objectName))
        texts.append(label->text());
    return texts;
}

// A button, menu or tab text as it is displayed: "&&" shows as "&", a lone "&" marks the
// next letter as a mnemonic and is not drawn.
QString displayed(const QString &text)
{
    QString shown;
    // Worked example: `"R&&B"` skips the first `'&'` and appends the second, giving `"R&B"`;
    // `"&Save"` gives `"Save"`. A `'&'` in the last position has no next letter and is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text.at(i));
    }
    return shown;
}

// Builds a bare node for widgets tested on their own, with no links and a fixed `val` of 3; only
// id, name and type vary.
ForceGraphNode nodeNamed(const QString &id, const QString &name, const QString &type)
{
    ForceGraphNode n;
    n.id = id;
    n.name = name;
    n.type = type;
    n.val = 3;
    return n;
}

} // namespace

// Each slot starts from init with a fresh scripted backend, an empty list of posted tab switches
// and an empty log. Every view built here posts its tab switches into `m_posted` and writes its
// log lines into `m_log`.
class TestGraphView : public QObject
{
    Q_OBJECT

private:
    // Owned here and passed to each view as a raw pointer, so it must outlive any view. Views are
    // locals of the slots and are destroyed before cleanup resets this.
    std::unique_ptr<FakeBackend> m_backend;
    // Every tab switch a view requests, in the order posted; tests compare the tab and the whole
    // payload.
    QList<TabSwitchRequest> m_posted;
    // Log lines written through `AppLog` during the current slot, each trimmed of its line end.
    QStringList m_log;

    // The callback captures `this`, so a request to change tab only lands in `m_posted` and never
    // changes tab. `binding` is null unless a test watches a pending payload.
    std::unique_ptr<GraphView> makeView(PayloadBinding *binding = nullptr)
    {
        return std::make_unique<GraphView>(m_backend.get(), binding,
                                           [this](const TabSwitchRequest &r) { m_posted.append(r); });
    }

    // A view with the scripted graph loaded (by Reload; the view is not shown).
    std::unique_ptr<GraphView> loadedView()
    {
        auto view = makeView();
        auto *reload = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s);
        reload->click();
        if (!QTest::qWaitFor([&] { return view->forceGraphData().has_value(); }, 5000))
            qWarning("graph not loaded");
        return view;
    }

    // Finds the sidebar's detail label; it returns null if the view has none.
    static QLabel *detailLabel(const QWidget *view) { return view->findChild<QLabel *>(u"graphNodeDetail"_s); }

private Q_SLOTS:
    // The totals agree with `graphJson`: 5 nodes, 1 edge, and per-type counts of two persons and
    // one each of the others. `search_emotion` answers an empty object, which the sidebar turns
    // into "No results.".
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_backend->results.insert(u"graph_stats"_s, TestKit::json(R"({"total_nodes": 5, "total_edges": 1, "node_types":
                                      {"Theme": 1, "Person": 2, "Emotion": 1, "Location": 1}, "edge_types": {"a": 1}})"));
        m_backend->results.insert(u"list_people"_s,
                                  TestKit::json(R"([{"name": "Alex", "role": "friend", "chunk_count": 12}])"));
        m_backend->results.insert(u"list_themes"_s, TestKit::json(R"([{"name": "love", "frequency": 3}])"));
        m_backend->results.insert(u"list_emotions"_s,
                                  TestKit::json(R"([{"name": "joy", "occurrences": 2, "avg_intensity": 0.5}])"));
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(graphJson));
        m_backend->results.insert(u"search_person"_s, TestKit::json(R"({"text": "About a person"})"));
        m_backend->results.insert(u"search_theme"_s, TestKit::json(R"({"text": "About a theme"})"));
        m_backend->results.insert(u"search_emotion"_s, TestKit::json(R"({})"));
        // Cleared explicitly, because the test object and its members live across all slots.
        m_posted.clear();
        m_log.clear();
        // The sink lambda captures `this`, so cleanup must detach it before the object could stop
        // being valid.
        AppLog::setSink([this](const QByteArray &bytes) { m_log.append(QString::fromUtf8(bytes).trimmed()); });
    }

    void cleanup()
    {
        // Detached first so no later log write reaches `m_log` after the slot ends.
        AppLog::setSink({});
        m_backend.reset();
    }

    // Showing the view in list mode fetches the three lists and then the totals, but never the
    // graph.
    void showingLoadsListsThenTotals()
    {
        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list); // no web engine needed here
        view->show();
        QTRY_VERIFY(view->graphStats().has_value());
        const QStringList methods = m_backend->methods();
        // The three list calls are compared as a set because their relative order is not fixed;
        // only the totals call is pinned to fourth place.
        QCOMPARE(QSet<QString>(methods.cbegin(), methods.cbegin() + 3),
                 (QSet<QString>{u"list_people"_s, u"list_themes"_s, u"list_emotions"_s}));
        QCOMPARE(methods.at(3), u"graph_stats"_s);
        QCOMPARE(labelTexts(view.get(), u"graphTotalNodes"_s), QStringList{u"5 nodes"_s});
        // The label adds no plural handling: a total of 1 still reads "1 edges".
        QCOMPARE(labelTexts(view.get(), u"graphTotalEdges"_s), QStringList{u"1 edges"_s});
        const QStringList types = labelTexts(view.get(), u"graphTypeCount"_s);
        QCOMPARE(types.size(), 4);
        // Only the first of the four type rows is checked; Person is the only type with a count of
        // 2.
        QCOMPARE(types.first(), u"Person: 2"_s);
        QVERIFY(view->findChild<QWidget *>(u"graphStatsBar"_s)->isVisible());
        // Not a visual pane: the graph is not fetched.
        QVERIFY(!m_backend->methods().contains(u"graph_visualization_data"_s));

        // Totals failing later leave the bar as it was and write one line.
        m_backend->failures.insert(u"graph_stats"_s, RPCClientError::Case::timeout);
        view->hide();
        view->show();
        // Hiding and showing again refetches the totals, and this time the backend fails with a
        // timeout. The log holds exactly this one line, so the first, successful load wrote
        // nothing.
        QTRY_COMPARE(m_log, QStringList{u"[ERROR] Failed to load graph stats: Backend request timed out."_s});
        QCOMPARE(labelTexts(view.get(), u"graphTotalNodes"_s), QStringList{u"5 nodes"_s});
    }

    // Failing totals on the first show leave `graphStats()` empty and the stats bar hidden, with
    // the backend's message in one error line.
    void noStatsBarWhenTotalsFail()
    {
        m_backend->failures.insert(u"graph_stats"_s, RPCClientError::Case::processNotRunning);
        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list);
        view->show();
        QTRY_COMPARE(m_log.size(), 1);
        QCOMPARE(m_log.first(), u"[ERROR] Failed to load graph stats: Python backend is not running."_s);
        QVERIFY(!view->graphStats());
        QVERIFY(view->findChild<QWidget *>(u"graphStatsBar"_s)->isHidden());
    }

    // Not shown, so nothing is fetched until Reload. The Nodes label starts at 500, and the
    // Spacing slider and `nodeSpacing()` both start at 180.
    void controlsAndReload()
    {
        auto view = makeView();
        QCOMPARE(labelTexts(view.get(), u"graphNodeCount"_s), QStringList{u"500"_s});
        auto *spacing = TestKit::findByAccessibleName<QSlider>(view.get(), u"Spacing"_s);
        auto *nodes = TestKit::findByAccessibleName<QSlider>(view.get(), u"Nodes"_s);
        QCOMPARE(spacing->value(), 180);
        QCOMPARE(view->nodeSpacing(), 180.0);
        auto *reload = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s);

        // A held method stays unanswered until it is removed from `held`. This makes the loading
        // state observable right after the click.
        m_backend->held.insert(u"graph_visualization_data"_s);
        reload->click();
        QVERIFY(view->isLoadingViz());
        // While a load is running, Reload is disabled and the loading overlay is shown; both
        // revert once the answer arrives.
        QVERIFY(!reload->isEnabled());
        QVERIFY(!view->findChild<QWidget *>(u"graphLoadingOverlay"_s)->isHidden());
        m_backend->held.clear();
        QTRY_VERIFY(!view->isLoadingViz());
        QVERIFY(reload->isEnabled());
        QVERIFY(view->findChild<QWidget *>(u"graphLoadingOverlay"_s)->isHidden());
        QCOMPARE(view->forceGraphData()->nodes.size(), 5);
        // The request's `limit` parameter is the Nodes slider's value, 500 on the first load.
        QCOMPARE(m_backend->calls.last().params->qt()[u"limit"_s].toInteger(), 500);

        // The Nodes slider fetches nothing until Reload; it moves on its steps of 50.
        const qsizetype before = m_backend->calls.size();
        nodes->setValue(1012);
        // Worked example: 1012 is not on the 50-step grid and lands on 1000. The label follows at
        // once, but no call is made.
        QCOMPARE(nodes->value(), 1000);
        QCOMPARE(labelTexts(view.get(), u"graphNodeCount"_s), QStringList{u"1000"_s});
        QTest::qWait(20);
        QCOMPARE(m_backend->calls.size(), before);
        reload->click();
        QTRY_COMPARE(m_backend->calls.size(), before + 1);
        QCOMPARE(m_backend->calls.last().params->qt()[u"limit"_s].toInteger(), 1000);

        // Spacing leaves its starting 180 for the steps of 25 and reaches the graph page.
        spacing->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // One single step from 180 lands on 200, the next value on the 25-step grid, not on 205.
        // The value reaches the page bridge as a pending spacing, since no page has loaded.
        QCOMPARE(spacing->value(), 200);
        QCOMPARE(view->nodeSpacing(), 200.0);
        QCOMPARE(view->graphWebView()->bridge()->pendingSpacing(), 200.0);
        QCOMPARE(m_backend->calls.size(), before + 1);

        // A failed reload keeps the graph drawn.
        m_backend->failures.insert(u"graph_visualization_data"_s, RPCClientError::Case::timeout);
        reload->click();
        QTRY_VERIFY(!m_log.isEmpty());
        QCOMPARE(m_log.first(), u"[ERROR] Failed to load graph visualization: Backend request timed out."_s);
        QTRY_VERIFY(!view->isLoadingViz());
        QCOMPARE(view->forceGraphData()->nodes.size(), 5);
        // After the failure the bridge still holds the graph from the last successful load, so the
        // page is not cleared.
        QCOMPARE(*view->graphWebView()->bridge()->pendingData(), *view->forceGraphData());
    }

    // The loading line, the empty-graph banner and the recipe bar never lie over the page (which
    // draws on a surface of its own, above any widget laid on it); the View picker keeps its
    // width in both modes.
    void nothingLiesOverThePage()
    {
        // The web page draws on its own surface, so any widget overlapping it would be hidden.
        // Each status widget must therefore sit beside the page. The View picker's width is taken
        // before any mode switch.
        auto view = makeView();
        view->resize(1000, 700);
        m_backend->held.insert(u"graph_visualization_data"_s);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *picker = TestKit::findByAccessibleName<QWidget>(view.get(), u"View"_s);
        const int pickerWidth = picker->width();
        ForceGraphWebView *web = view->graphWebView();
        // Maps a widget's rectangle into the view's coordinates, so widgets with different parents
        // can be compared.
        const auto onScreen = [&](const QWidget *w) { return QRect(w->mapTo(view.get(), QPoint(0, 0)), w->size()); };
        // True only when the widget is visible, does not intersect the page, and the page is
        // taller than 100 pixels. The height check keeps a collapsed page from passing trivially.
        const auto apart = [&](const QWidget *w) {
            return w->isVisible() && !onScreen(w).intersects(onScreen(web)) && onScreen(web).height() > 100;
        };
        auto *loading = view->findChild<QWidget *>(u"graphLoadingOverlay"_s);
        QTRY_VERIFY(view->isLoadingViz());
        QTRY_VERIFY(apart(loading));
        m_backend->held.clear();
        QTRY_VERIFY(!view->isLoadingViz());
        QVERIFY(loading->isHidden());

        // A reload while a graph is shown: the line shows beside the page again.
        m_backend->held.insert(u"graph_visualization_data"_s);
        QTest::mouseClick(TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s), Qt::LeftButton);
        QTRY_VERIFY(apart(loading));
        m_backend->held.clear();
        QTRY_VERIFY(!view->isLoadingViz());

        // A Shift-click adds the node to the recipe, which makes the recipe bar appear.
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), true);
        auto *bar = view->findChild<QWidget *>(u"recipeBar"_s);
        QTRY_VERIFY(apart(bar));
        QVERIFY(apart(TestKit::findShownByAccessibleName<QPushButton>(bar, u"Generate Song"_s)));

        // An answer with no nodes makes the empty-graph banner appear; it too must sit beside the
        // page.
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(R"({"nodes": [], "links": []})"));
        QTest::mouseClick(TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s), Qt::LeftButton);
        QTRY_VERIFY(apart(view->findChild<QWidget *>(u"graphEmptyGraphBanner"_s)));

        view->setViewMode(GraphView::GraphViewMode::list);
        // Lets the layout run after the mode switch before the picker's width is compared with the
        // width taken in visual mode.
        QTest::qWait(0);
        QCOMPARE(picker->width(), pickerWidth);
    }

    // Columns: the node id; the backend method expected for its description, where empty means no
    // call; the detail text; the action buttons by accessible name; the upper-cased type row; and
    // the role rows. The role is empty when it is "unknown" or absent. Theme and emotion names are
    // quoted in button texts, person names are not.
    void nodeSidebar_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("typeRow");
        QTest::addColumn<QStringList>("role");
        QTest::newRow("person") << u"person:alex"_s << u"search_person"_s << u"About a person"_s
                                << QStringList{u"Write Song About Alex"_s, u"View Messages"_s} << u"PERSON"_s
                                << QStringList{u"friend"_s};
        QTest::newRow("person with unknown role")
            << u"person:kim"_s << u"search_person"_s << u"About a person"_s
            << QStringList{u"Write Song About Kim"_s, u"View Messages"_s} << u"PERSON"_s << QStringList{};
        QTest::newRow("theme") << u"theme:love"_s << u"search_theme"_s << u"About a theme"_s
                               << QStringList{u"Write Song About \"love\""_s} << u"THEME"_s << QStringList{};
        QTest::newRow("emotion without text")
            << u"emotion:joy"_s << u"search_emotion"_s << u"No results."_s
            << QStringList{u"Write Song Capturing \"joy\""_s} << u"EMOTION"_s << QStringList{};
        QTest::newRow("other type") << u"place:home"_s << QString() << u"Unknown type: Location"_s << QStringList{}
                                    << u"LOCATION"_s << QStringList{};
    }
    // Each row clicks one node without Shift, so the sidebar selects it and fetches its
    // description.
    void nodeSidebar()
    {
        QFETCH(QString, id);
        QFETCH(QString, method);
        QFETCH(QString, detail);
        QFETCH(QStringList, buttons);
        QFETCH(QString, typeRow);
        QFETCH(QStringList, role);
        auto view = loadedView();
        const qsizetype before = m_backend->calls.size();
        view->nodeClicked(nodeOf(*view, id), false);
        QCOMPARE(view->selectedGraphNode()->id, id);
        QTRY_COMPARE(view->nodeDetailText(), detail);
        QCOMPARE(detailLabel(view.get())->text(), detail);
        // The detail label must render as plain text, so text from the backend is never read as
        // markup.
        QCOMPARE(detailLabel(view.get())->textFormat(), Qt::PlainText);
        // A node of a type with no search method is described locally as "Unknown type: <type>",
        // with no backend call.
        if (method.isEmpty()) {
            QCOMPARE(m_backend->calls.size(), before);
        } else {
            QCOMPARE(m_backend->calls.last().method, method);
        }
        for (const QString &text : buttons)
            QVERIFY2(TestKit::findByAccessibleName<QPushButton>(view.get(), text), qPrintable(text));
        QCOMPARE(labelTexts(view.get(), u"graphNodeType"_s), QStringList{typeRow});
        QCOMPARE(labelTexts(view.get(), u"graphNodeRole"_s), role);
        const auto *sidebar = view->findChild<QWidget *>(u"graphNodeSidebar"_s);
        int actionButtons = 0;
        // Counts every song or messages button in the sidebar. Matching the expected list's length
        // proves no extra action shows, for example no "View Messages" for a theme.
        for (const QPushButton *b : sidebar->findChildren<QPushButton *>())
            actionButtons += b->accessibleName().startsWith(u"Write Song"_s) || b->accessibleName() == u"View Messages"_s;
        QCOMPARE(actionButtons, buttons.size());
    }

    // A failed description reads "Error: " followed by the backend's message. An answer for a node
    // that is no longer selected is dropped.
    void nodeTextErrorsAndLateAnswers()
    {
        auto view = loadedView();
        m_backend->failures.insert(u"search_person"_s, RPCClientError::Case::timeout);
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), false);
        QTRY_COMPARE(view->nodeDetailText(), u"Error: Backend request timed out."_s);
        m_backend->failures.clear();

        // The answer for a node no longer selected is dropped.
        m_backend->held.insert(u"search_person"_s);
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), false);
        // While the person's description is held, the detail is empty rather than left over from
        // the error.
        QCOMPARE(view->nodeDetailText(), QString());
        view->nodeClicked(nodeOf(*view, u"theme:love"_s), false);
        QTRY_COMPARE(view->nodeDetailText(), u"About a theme"_s);
        m_backend->held.clear();
        // Gives the released answer time to arrive; it must not replace the theme's text or the
        // selection.
        QTest::qWait(50);
        QCOMPARE(view->nodeDetailText(), u"About a theme"_s);
        QCOMPARE(view->selectedGraphNode()->id, u"theme:love"_s);
    }

    // The person's two buttons each post one tab switch. Payloads are compared whole, so any field
    // not set here must stay unset.
    void nodeJumps()
    {
        auto view = loadedView();
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), false);
        TestKit::findByAccessibleName<QPushButton>(view.get(), u"Write Song About Alex"_s)->click();
        TestKit::findByAccessibleName<QPushButton>(view.get(), u"View Messages"_s)->click();
        QCOMPARE(m_posted.size(), 2);
        QCOMPARE(m_posted[0].tab, AppTab::explore);
        TabNavigationPayload write;
        write.person = u"Alex"_s;
        write.prompt = u"Write a song inspired by conversations with Alex"_s;
        QVERIFY(m_posted[0].payload == write);
        QCOMPARE(m_posted[1].tab, AppTab::messages);
        TabNavigationPayload messages;
        messages.contactFilter = u"Alex"_s;
        QVERIFY(m_posted[1].payload == messages);
    }

    // A walk through the recipe: the node clicked without Shift can be added by button,
    // Shift-clicks toggle nodes, and Generate Song posts and empties the recipe.
    void recipe()
    {
        auto view = loadedView();
        auto *bar = view->findChild<QWidget *>(u"recipeBar"_s);
        // The bar stays hidden while the recipe is empty.
        QVERIFY(bar->isHidden());
        view->nodeClicked(nodeOf(*view, u"theme:love"_s), false);
        QTRY_COMPARE(view->nodeDetailText(), u"About a theme"_s);
        auto *add = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Add to Recipe"_s);
        QVERIFY(!add->isHidden());

        // Shift-clicks collect nodes and leave the sidebar alone.
        const qsizetype calls = m_backend->calls.size();
        view->nodeClicked(nodeOf(*view, u"emotion:joy"_s), true);
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), true);
        QCOMPARE(view->selectedGraphNode()->id, u"theme:love"_s);
        QCOMPARE(m_backend->calls.size(), calls);
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->accessibleName(), u"Recipe builder with 2 nodes selected"_s);
        // Adds the selected theme, making three nodes. The button then hides because its node is
        // already in the recipe.
        add->click();
        QCOMPARE(view->recipeNodes().size(), 3);
        QVERIFY(add->isHidden());
        QCOMPARE(bar->accessibleName(), u"Recipe builder with 3 nodes selected"_s);

        // A chip's button removes its node.
        TestKit::findByAccessibleName<QToolButton>(view.get(), u"Remove joy from recipe"_s)->click();
        // Lets the event loop finish the removal before the count and the chip are checked; the
        // recipe keeps the person and the theme.
        QTest::qWait(0);
        QCOMPARE(view->recipeNodes().size(), 2);
        QVERIFY(!TestKit::findShownByAccessibleName<QToolButton>(view.get(), u"Remove joy from recipe"_s));
        // Full at five: "Add to Recipe" hides and further Shift-clicks are refused.
        view->nodeClicked(nodeOf(*view, u"emotion:joy"_s), true);
        view->nodeClicked(nodeOf(*view, u"person:kim"_s), true);
        view->nodeClicked(nodeOf(*view, u"place:home"_s), true);
        QCOMPARE(view->recipeNodes().size(), 5);
        // Shift-clicking a node already in the recipe removes it, taking the count from 5 back to
        // 4.
        view->nodeClicked(nodeOf(*view, u"person:kim"_s), true);
        QCOMPARE(view->recipeNodes().size(), 4);
        // Adds the same node back at the end; the `graphNodeIds` below show this order.
        view->nodeClicked(nodeOf(*view, u"person:kim"_s), true);

        TestKit::findByAccessibleName<QPushButton>(bar, u"Generate Song"_s)->click();
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted[0].tab, AppTab::explore);
        // The prompt names only the person, the theme and the emotion added first, each with its
        // own wording. `graphNodeIds` below keep all five ids in the order they were added.
        QCOMPARE(*m_posted[0].payload->prompt,
                 u"Write a song inspired by conversations with Alex, the theme of love, the feeling of joy"_s);
        QCOMPARE(*m_posted[0].payload->graphNodeIds,
                 (QStringList{u"person:alex"_s, u"theme:love"_s, u"emotion:joy"_s, u"place:home"_s, u"person:kim"_s}));
        QVERIFY(view->recipeNodes().isEmpty());
        QVERIFY(bar->isHidden());

        // Clear empties the recipe without posting a tab switch.
        view->nodeClicked(nodeOf(*view, u"person:kim"_s), true);
        TestKit::findByAccessibleName<QPushButton>(bar, u"Clear"_s)->click();
        QVERIFY(view->recipeNodes().isEmpty());
    }

    // The slot is filled directly; the view only takes part through the binding it was given.
    void payloadWatcher()
    {
        PendingPayloadSlot slot;
        // A payload already waiting when the screen is made is left alone.
        TabNavigationPayload early;
        early.graphNodeIds = QStringList{u"x"_s};
        // Filled before the view exists. The check below shows that constructing the view does not
        // take it.
        slot.fill(early, AppTab::graph);
        auto view = makeView(slot.binding(AppTab::graph));
        QVERIFY(slot.payload().has_value());
        slot.clear();

        TabNavigationPayload empty;
        empty.graphNodeIds = QStringList{};
        slot.fill(empty, AppTab::graph);
        // After a payload with an empty id list is filled, the slot holds nothing.
        QVERIFY(!slot.payload());
        TabNavigationPayload person;
        person.person = u"Alex"_s;
        slot.fill(person, AppTab::graph);
        // A payload with only a person stays in the slot and selects no node in the view.
        QVERIFY(slot.payload() == person);
        QVERIFY(!view->selectedGraphNode());
    }

    // Switching modes does not refetch or lose the selection.
    void switchingModesKeepsTheGraph()
    {
        auto view = loadedView();
        view->nodeClicked(nodeOf(*view, u"person:alex"_s), false);
        const qsizetype calls = m_backend->calls.size();
        view->setViewMode(GraphView::GraphViewMode::list);
        // List mode has no web view at all, and the Nodes control is hidden.
        QVERIFY(!view->graphWebView());
        QVERIFY(!TestKit::findByAccessibleName(view.get(), u"Nodes"_s)->isVisibleTo(view.get()));
        view->setViewMode(GraphView::GraphViewMode::visual);
        QTest::qWait(0);
        QVERIFY(view->graphWebView());
        // The new page bridge gets the cached graph as pending data, not yet injected because the
        // view is not shown. Nothing is fetched.
        QCOMPARE(*view->graphWebView()->bridge()->pendingData(), *view->forceGraphData());
        QVERIFY(!view->graphWebView()->bridge()->hasInjected());
        QCOMPARE(m_backend->calls.size(), calls);
        QCOMPARE(view->selectedGraphNode()->id, u"person:alex"_s);
        QCOMPARE(view->findChild<QLabel *>(u"graphNodeName"_s)->text(), u"Alex"_s);
    }

    // List mode loads the people list by default; its single row carries name, role subtitle and
    // count.
    void listMode()
    {
        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list);
        view->show();
        QTRY_VERIFY(view->graphStats().has_value());
        auto *list = view->findChild<QListView *>(u"graphEntryList"_s);
        auto *picker = TestKit::findByAccessibleName(view.get(), u"Browse category"_s);
        QCOMPARE(picker->accessibleDescription(), u"Choose between people, themes, and emotions"_s);
        QVERIFY(view->findChild<QWidget *>(u"graphEmptyBanner"_s)->isHidden());
        QCOMPARE(list->model()->rowCount(), 1);
        const GraphEntryDelegate::Texts person = GraphEntryDelegate::textsOf(list->model()->index(0, 0));
        QCOMPARE(person.name, u"Alex"_s);
        QCOMPARE(person.subtitle, u"friend"_s);
        QCOMPARE(person.count, u"12"_s);
        auto *hint = view->findChild<QLabel *>(u"graphEntryHint"_s);
        auto *stack = qobject_cast<QStackedWidget *>(hint->parentWidget());
        // Before any row is chosen, the detail stack shows the hint.
        QCOMPARE(stack->currentWidget(), hint);

        // Selecting a row shows the progress indicator, then the text.
        m_backend->held.insert(u"search_person"_s);
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(view->selectedItem(), std::optional<QString>(u"Alex"_s));
        QVERIFY(view->isLoading());
        // Page 0 of the stack is shown while the description is held.
        QCOMPARE(stack->currentIndex(), 0);
        m_backend->held.clear();
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(view->detailText(), u"About a person"_s);
        QCOMPARE(view->findChild<QLabel *>(u"graphEntryDetail"_s)->text(), u"About a person"_s);
        QCOMPARE(m_backend->calls.last().method, u"search_person"_s);
        // The list's fetch sends the row's name as the `name` parameter.
        QCOMPARE(m_backend->calls.last().params->qt()[u"name"_s].toString(), u"Alex"_s);

        // Clearing the selection leaves the text; selecting the same row again starts no fetch.
        const qsizetype calls = m_backend->calls.size();
        // Deselecting clears `selectedItem()` but keeps the last description. Setting the
        // selection to empty again makes no call.
        list->clearSelection();
        QCOMPARE(view->selectedItem(), std::nullopt);
        QCOMPARE(view->detailText(), u"About a person"_s);
        view->setSelectedItem(std::nullopt);
        QCOMPARE(m_backend->calls.size(), calls);

        // The context menu jumps with the name alone.
        std::unique_ptr<QMenu> menu(view->makeListMenu(u"Alex"_s));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"Write Song About Alex"_s);
        menu->actions().first()->trigger();
        QCOMPARE(m_posted.size(), 1);
        TabNavigationPayload only;
        only.person = u"Alex"_s;
        QVERIFY(m_posted[0].payload == only);

        // A fetch still running when the category changes is dropped; the pane shows the hint.
        m_backend->held.insert(u"search_person"_s);
        list->setCurrentIndex(list->model()->index(0, 0));
        QVERIFY(view->isLoading());
        // Changing category drops the held fetch, clears the selection and the text, and shows the
        // hint again.
        TestKit::findByAccessibleName<QPushButton>(picker, u"Themes"_s)->click();
        QCOMPARE(view->category(), GraphView::BrowseCategory::themes);
        QVERIFY(!view->isLoading());
        QCOMPARE(view->selectedItem(), std::nullopt);
        QCOMPARE(view->detailText(), QString());
        QCOMPARE(stack->currentWidget(), hint);
        m_backend->held.clear();
        // The held answer is released after the category change and must not bring the text back.
        QTest::qWait(50);
        QCOMPARE(view->detailText(), QString());
        // Themes show their frequency with an "x" suffix, here "3x"; people show a bare count such
        // as "12".
        QCOMPARE(GraphEntryDelegate::textsOf(list->model()->index(0, 0)).count, u"3x"_s);
        menu.reset(view->makeListMenu(u"love"_s));
        QCOMPARE(menu->actions().first()->text(), u"Write Song About \"love\""_s);

        TestKit::findByAccessibleName<QPushButton>(picker, u"Emotions"_s)->click();
        const GraphEntryDelegate::Texts emotion = GraphEntryDelegate::textsOf(list->model()->index(0, 0));
        // Emotions show `avg_intensity` with two decimals, so 0.5 reads "0.50", and their
        // occurrences as "2x".
        QCOMPARE(emotion.subtitle, u"intensity: 0.50"_s);
        QCOMPARE(emotion.count, u"2x"_s);
        m_backend->failures.insert(u"search_emotion"_s, RPCClientError::Case::timeout);
        list->setCurrentIndex(list->model()->index(0, 0));
        // In list mode a failed description appears in the pane, prefixed "Error: ", and writes no
        // log line.
        QTRY_COMPARE(view->detailText(), u"Error: Backend request timed out."_s);
        QVERIFY(!view->isLoading());
        QVERIFY(m_log.isEmpty());
    }

    // List mode with the keys alone: a row chosen with the arrows shows in the sidebar, whose
    // actions Tab reaches and Space presses; rows are read with their role and count; the row's
    // text is shown once.
    void listModeByKeyboard()
    {
        // Runs as an active window so that focus and key events reach the widgets.
        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list);
        view->resize(1100, 700);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto *list = view->findChild<QListView *>(u"graphEntryList"_s);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // The row's accessible text joins name, role and count with ", ".
        QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), u"Alex, friend, 12"_s);
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        // Down may only set the current row without selecting it; Space then selects it.
        if (!view->selectedItem())
            QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(view->selectedItem(), std::optional<QString>(u"Alex"_s));
        // Choosing a list row also selects the matching graph node in the sidebar.
        QVERIFY(view->selectedGraphNode());
        QCOMPARE(view->selectedGraphNode()->name, u"Alex"_s);
        QCOMPARE(view->selectedGraphNode()->type, u"Person"_s);
        // The row's text shows once, in the list's detail pane; the sidebar keeps to the node.
        QTRY_COMPARE(view->detailText(), u"About a person"_s);
        // Collects every visible label that shows the description. Exactly one may show it, and it
        // must not be the sidebar's detail label.
        QStringList shownDetails;
        for (const QLabel *label : view->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(u"About a person"_s))
                shownDetails.append(label->objectName());
        QCOMPARE(shownDetails.size(), 1);
        QVERIFY(!detailLabel(view.get())->isVisible());

        // Tab from the list reaches the sidebar's actions.
        QStringList reached;
        // Presses Tab at most 12 times, recording where focus lands, and stops once View Messages
        // is reached.
        for (int press = 0; press < 12 && !reached.contains(u"View Messages"_s); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget()->accessibleName());
        }
        QVERIFY2(reached.contains(u"View Messages"_s), qPrintable(reached.join(u", "_s)));
        QVERIFY2(reached.contains(u"Write Song About Alex"_s), qPrintable(reached.join(u", "_s)));
        // Space presses the focused button, View Messages, which posts the only tab switch.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted[0].tab, AppTab::messages);
        QVERIFY(m_posted[0].payload);
        QCOMPARE(m_posted[0].payload->contactFilter, std::optional<QString>(u"Alex"_s));
    }

    // The empty sidebar's hint fits the mode: the graph's clicks in Visual mode, the list's
    // rows and the keys in List mode.
    void sidebarHintFitsTheMode()
    {
        // Shown at once in visual mode, the default, with no wait for a graph.
        auto view = makeView();
        view->resize(1100, 700);
        view->show();
        // Reads the visible hint labels, general hint first and then the recipe hint, in child
        // order within each name.
        const auto hints = [&view] {
            QStringList texts;
            for (const QString &name : {u"sidebarHint"_s, u"sidebarRecipeHint"_s})
                for (const QLabel *label : view->findChildren<QLabel *>(name))
                    if (label->isVisible())
                        texts.append(label->text());
            return texts;
        };
        QCOMPARE(hints(), (QStringList{u"Click a node to see details"_s, u"Shift-click to build a recipe"_s}));
        view->setViewMode(GraphView::GraphViewMode::list);
        QTRY_COMPARE(hints(), (QStringList{u"Choose a row of the list to see details"_s,
                                           u"Its Add to Recipe button builds a recipe"_s}));
        QCOMPARE(view->findChild<QListView *>(u"graphEntryList"_s)->accessibleName(), u"Entries"_s);
    }

    // The list-mode banner, distinct from the graph's empty banner, shows when all three lists
    // come back empty.
    void emptyGraphBanner()
    {
        for (const QString &method : {u"list_people"_s, u"list_themes"_s, u"list_emotions"_s})
            m_backend->results.insert(method, TestKit::json("[]"));
        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list);
        view->show();
        QTRY_VERIFY(view->graphStats().has_value());
        QVERIFY(!view->findChild<QWidget *>(u"graphEmptyBanner"_s)->isHidden());
        QCOMPARE(view->findChild<QListView *>(u"graphEntryList"_s)->model()->rowCount(), 0);
    }

    // Names with "&" read as written on the sidebar's buttons and the list's menu, with no
    // keyboard mnemonic made of them.
    void ampersandsAreShownAsWritten_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("theme") << u"Theme"_s << u"Write Song About \"R&B & Soul\""_s;
        QTest::newRow("person") << u"Person"_s << u"Write Song About R&B & Soul"_s;
        QTest::newRow("emotion") << u"Emotion"_s << u"Write Song Capturing \"R&B & Soul\""_s;
    }
    // The sidebar is tested on its own widget, then the view's list menu for the matching
    // category.
    void ampersandsAreShownAsWritten()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        GraphNodeSidebar sidebar;
        sidebar.resize(300, 600);
        sidebar.setNode(nodeNamed(u"n"_s, u"R&B & Soul"_s, type));
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        auto *button = TestKit::findShownByAccessibleName<QPushButton>(&sidebar, text);
        QVERIFY(button);
        // Drawn text equals the plain text and no mnemonic is made, so each `'&'` must be doubled
        // in the button text. The accessible name stays unescaped.
        QCOMPARE(displayed(button->text()), text);
        QCOMPARE(QKeySequence::mnemonic(button->text()), QKeySequence());
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), text);

        auto view = makeView();
        // The category chooses the menu action's wording, matching the sidebar's wording for the
        // same type.
        view->setCategory(type == u"Person"_s  ? GraphView::BrowseCategory::people
                          : type == u"Theme"_s ? GraphView::BrowseCategory::themes
                                               : GraphView::BrowseCategory::emotions);
        std::unique_ptr<QMenu> menu(view->makeListMenu(u"R&B & Soul"_s));
        QCOMPARE(displayed(menu->actions().first()->text()), text);
        QCOMPARE(QKeySequence::mnemonic(menu->actions().first()->text()), QKeySequence());
    }

    // A long name is cut with an ellipsis in the header and on the buttons, whole in their
    // tooltips and for screen readers; nothing passes the sidebar's edge.
    void longNamesStayInsideTheSidebar()
    {
        // The name comes from the user's data: it may look like markup.
        const QString name =
            u"<img src=\"file:///x\"><b>Alexandra</b> Konstantinopoulou-Vanderbilt of the Northern Lighthouse Keepers Guild"_s;
        // A 300-pixel-wide sidebar cannot fit the long name on one line.
        GraphNodeSidebar sidebar;
        sidebar.resize(300, 600);
        sidebar.setNode(nodeNamed(u"p"_s, name, u"Person"_s));
        sidebar.setCanAddToRecipe(true);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QTest::qWait(0);
        auto *scroll = sidebar.findChild<QScrollArea *>(u"graphNodeScroll"_s);
        const int edge = scroll->viewport()->width();
        // The scroll area's content must not be wider than its viewport, or it would scroll
        // sideways.
        QVERIFY(scroll->widget()->width() <= edge);
        const QString write = u"Write Song About "_s + name;
        auto *button = TestKit::findShownByAccessibleName<QPushButton>(&sidebar, write);
        QVERIFY(button);
        // Every button visible in the sidebar must end left of the viewport's right edge.
        for (QPushButton *b : sidebar.findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(&sidebar))
                continue;
            const QRect inViewport(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            QVERIFY2(inViewport.right() < edge, qPrintable(b->accessibleName()));
        }
        QVERIFY(displayed(button->text()).endsWith(u"…"_s));
        // Dropping the trailing "…" leaves a prefix of the full text, so the cut is at the end.
        QVERIFY(write.startsWith(displayed(button->text()).chopped(1)));
        QCOMPARE(TestKit::shownToolTip(button->toolTip()), write);
        auto *header = sidebar.findChild<QLabel *>(u"graphNodeName"_s);
        // The header wraps to at most two lines and ends with "…". The whole name stays in its
        // tooltip and accessible name.
        QVERIFY(header->text().count(u'\n') <= 1);
        QVERIFY(header->text().endsWith(u"…"_s));
        QCOMPARE(TestKit::shownToolTip(header->toolTip()), name);
        QCOMPARE(header->accessibleName(), name);
        QVERIFY(QRect(header->mapTo(scroll->viewport(), QPoint(0, 0)), header->size()).right() < edge);

        // With room enough, the whole name and no tooltip.
        sidebar.setNode(nodeNamed(u"k"_s, u"Kim"_s, u"Person"_s));
        QTest::qWait(0);
        button = TestKit::findShownByAccessibleName<QPushButton>(&sidebar, u"Write Song About Kim"_s);
        QCOMPARE(displayed(button->text()), u"Write Song About Kim"_s);
        QVERIFY(button->toolTip().isEmpty());
    }

    // Squeezed chips keep the names told apart: numbers and handles cut in the middle, names at
    // the end, each with "…"; the whole name in the tooltip and for screen readers.
    void recipeChipsStayTellable()
    {
        // Three numbers that differ only near the end, a long theme, a handle, and a name that
        // looks like markup, for an 820-pixel bar.
        const QList<ForceGraphNode> nodes = {nodeNamed(u"p1"_s, u"+15551234567"_s, u"Person"_s),
                                             nodeNamed(u"p2"_s, u"+15559876543"_s, u"Person"_s),
                                             nodeNamed(u"p3"_s, u"+15550001111"_s, u"Person"_s),
                                             nodeNamed(u"t"_s, u"Homesickness and the long road back"_s, u"Theme"_s),
                                             nodeNamed(u"h"_s, u"@sam_the_drummer_from_ohio"_s, u"Person"_s),
                                             nodeNamed(u"x"_s, u"<b>Heartbreak</b> <img src=\"file:///x\">"_s, u"Emotion"_s)};
        GraphRecipeBar bar;
        bar.setNodes(nodes);
        bar.resize(820, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::qWait(0);
        QStringList shown;
        for (const ForceGraphNode &node : nodes) {
            ElidedLabel *label = nullptr;
            // Each chip's label is found by its accessible name, which always holds the whole node
            // name.
            for (ElidedLabel *candidate : bar.findChildren<ElidedLabel *>(u"recipeChipName"_s))
                if (QAccessible::queryAccessibleInterface(candidate)->text(QAccessible::Name) == node.name)
                    label = candidate;
            QVERIFY2(label, qPrintable(node.name));
            QVERIFY(label->isVisible());
            const QString text = label->shownText();
            shown.append(text);
            // What is drawn fits the label.
            QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width());
            // A shortened text must contain "…" and carry the whole name in its tooltip.
            if (text != node.name) {
                QVERIFY2(text.contains(u"…"_s), qPrintable(text));
                QCOMPARE(TestKit::shownToolTip(label->toolTip()), node.name);
            }
            QCOMPARE(QAccessible::queryAccessibleInterface(label->parentWidget())->text(QAccessible::Name), node.name);
        }
        // All six shown texts differ, so no two chips read the same.
        QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), nodes.size());
        // The numbers show their last digits, the theme its first words.
        QVERIFY2(shown.at(0).endsWith(u"567"_s), qPrintable(shown.at(0)));
        QVERIFY2(shown.at(1).endsWith(u"543"_s), qPrintable(shown.at(1)));
        QVERIFY2(shown.at(3).startsWith(u"Homes"_s), qPrintable(shown.at(3)));
        QVERIFY(shown.at(3).endsWith(u"…"_s));
        // The bar's own buttons are whole and inside it.
        for (const QString &name : {u"Generate Song"_s, u"Clear"_s}) {
            auto *button = TestKit::findShownByAccessibleName<QPushButton>(&bar, name);
            QVERIFY(button);
            // Generate Song and Clear stay whole and inside the bar next to the six chips.
            QVERIFY(bar.rect().contains(QRect(button->mapTo(&bar, QPoint(0, 0)), button->size())));
        }
    }

    // A graph without nodes points to the settings' analysis instead of a blank canvas.
    void emptyGraphPointsToTheAnalysis()
    {
        // Loading an empty graph shows the banner; reloading a full graph hides it.
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(R"({"nodes": [], "links": []})"));
        auto view = loadedView();
        auto *banner = view->findChild<QWidget *>(u"graphEmptyGraphBanner"_s);
        QVERIFY(banner);
        QVERIFY(banner->isVisibleTo(view.get()));
        QCOMPARE(banner->findChild<InfoBanner *>()->message(),
                 u"Knowledge graph is empty. Run 'Analyze & Build Graph' in Settings to extract people, themes, and "
                 "emotions from your conversations."_s);
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(graphJson));
        TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s)->click();
        QTRY_COMPARE(view->forceGraphData()->nodes.size(), 5);
        QVERIFY(!banner->isVisibleTo(view.get()));
    }

    // A failed first load is said in the graph pane, in a row of its own above the page (never
    // laid over it), announced, with Retry; a load that works clears it.
    void failedFirstLoadIsSaidWithRetry_data()
    {
        // Both rows check that the failure row stays apart from the page, at the default size and
        // at the minimum size.
        QTest::addColumn<QSize>("size");
        QTest::newRow("default size") << QSize(1000, 640);
        QTest::newRow("minimum size") << QSize(900, 540);
    }

    void failedFirstLoadIsSaidWithRetry()
    {
        QFETCH(QSize, size);
        // Whatever faults the probe reports for the notice must come out empty.
        TestKit::FailureProbe probe;
        m_backend->failures.insert(u"graph_visualization_data"_s, RPCClientError::Case::timeout);
        auto view = makeView();
        view->resize(size);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *failure = view->findChild<FailureNotice *>(u"graphLoadFailure"_s);
        QVERIFY(failure);
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(failure->text(), u"Failed to load graph visualization: Backend request timed out."_s);
        QTRY_VERIFY2(probe.faults(failure).isEmpty(), qPrintable(probe.faults(failure).join(u"; "_s)));
        QWidget *page = view->graphWebView();
        const QRect pageRect(page->mapTo(view.get(), QPoint(0, 0)), page->size());
        const QRect failureRect(failure->mapTo(view.get(), QPoint(0, 0)), failure->size());
        // The notice sits in its own row and does not overlap the page's rectangle in view
        // coordinates.
        QVERIFY(!pageRect.intersects(failureRect));

        m_backend->failures.clear();
        QPushButton *retry = failure->actionButton();
        QVERIFY(retry);
        QCOMPARE(retry->accessibleName(), u"Retry"_s);
        // Retry refetches the graph; once it loads, the notice hides.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(view->forceGraphData().has_value());
        QVERIFY(!failure->isVisible());
    }

    // A graph built (or changed) while the screen was away is fetched again when the screen
    // comes back and its totals say so; unchanged totals fetch nothing.
    void graphFollowsItsTotals()
    {
        // Builds totals with only `total_nodes` varying, so a change in the count alone drives the
        // refetch.
        const auto statsWith = [](int nodes) {
            return TestKit::json(u"{\"total_nodes\": %1, \"total_edges\": 1, \"node_types\": {}, \"edge_types\": {}}"_s
                                     .arg(nodes)
                                     .toUtf8());
        };
        // Starts with 0 nodes and an empty graph: one graph fetch, and the empty banner shows.
        m_backend->results.insert(u"graph_stats"_s, statsWith(0));
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(R"({"nodes": [], "links": []})"));
        auto view = makeView();
        view->resize(900, 600);
        view->show();
        QTRY_VERIFY(view->graphStats().has_value());
        QTRY_VERIFY(view->forceGraphData().has_value());
        auto *banner = view->findChild<QWidget *>(u"graphEmptyGraphBanner"_s);
        QTRY_VERIFY(banner->isVisible());
        const auto fetches = [&] { return m_backend->methods().count(u"graph_visualization_data"_s); };
        QCOMPARE(fetches(), 1);

        // Settings builds the graph meanwhile; back on the screen the graph is shown, not "empty".
        view->hide();
        m_backend->results.insert(u"graph_stats"_s, statsWith(5));
        m_backend->results.insert(u"graph_visualization_data"_s, TestKit::json(graphJson));
        // The totals now say 5, which differs from the cached 0, so showing the view fetches the
        // graph again.
        view->show();
        QTRY_COMPARE(labelTexts(view.get(), u"graphTotalNodes"_s), QStringList{u"5 nodes"_s});
        QTRY_COMPARE(fetches(), 2);
        QTRY_VERIFY(!view->isLoadingViz());
        QCOMPARE(view->forceGraphData()->nodes.size(), 5);
        QVERIFY(!banner->isVisible());

        // The same totals again: nothing is fetched.
        view->hide();
        view->show();
        // Showing the view fetches the totals a third time, but with the same 5 nodes no graph
        // fetch follows within the wait.
        QTRY_COMPARE(m_backend->methods().count(u"graph_stats"_s), 3);
        QTest::qWait(50);
        QCOMPARE(fetches(), 2);

        // Totals that changed while the list was shown: the graph is fetched when it is shown.
        view->setViewMode(GraphView::GraphViewMode::list);
        view->hide();
        m_backend->results.insert(u"graph_stats"_s, statsWith(6));
        view->show();
        QTRY_COMPARE(labelTexts(view.get(), u"graphTotalNodes"_s), QStringList{u"6 nodes"_s});
        QCOMPARE(fetches(), 2);
        view->setViewMode(GraphView::GraphViewMode::visual);
        QTRY_COMPARE(fetches(), 3);
    }

    // Lists, descriptions and the graph against the stand-in backend.
    void againstTheStandIn()
    {
        // Runs only where the backend from the test kit's root is available; it is reached through
        // the environment variables below.
        TESTKIT_REQUIRE_STAND_IN();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        // Log lines are not asserted here, so the sink is detached.
        AppLog::setSink({});
        // A pass-through backend starts a real process. The slot waits for it to connect and
        // finish any automatic ingest before running an analysis, so the lists have content.
        m_backend = std::make_unique<FakeBackend>(FakeBackend::Mode::passThrough);
        m_backend->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 30000);
        const auto analyzed = TestKit::finish(m_backend->analyze(true, std::nullopt), 60000);
        QVERIFY2(analyzed.error.isEmpty(), qPrintable(analyzed.errorText));

        auto view = makeView();
        view->setViewMode(GraphView::GraphViewMode::list);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->graphStats().has_value(), 20000);
        QVERIFY(view->graphStats()->totalNodes > 0);
        auto *list = view->findChild<QListView *>(u"graphEntryList"_s);
        QVERIFY(list->model()->rowCount() > 0);
        QVERIFY(view->findChild<QWidget *>(u"graphEmptyBanner"_s)->isHidden());
        // For each category the first row's description must load without an error prefix.
        for (const QString &category : {u"People"_s, u"Themes"_s, u"Emotions"_s}) {
            TestKit::findByAccessibleName<QPushButton>(view.get(), category)->click();
            QVERIFY(list->model()->rowCount() > 0);
            list->setCurrentIndex(list->model()->index(0, 0));
            QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 15000);
            QVERIFY2(!view->detailText().isEmpty() && !view->detailText().startsWith(u"Error"_s),
                     qPrintable(view->detailText()));
        }

        // The graph controls belong to the visual mode only.
        auto *reload = TestKit::findByAccessibleName<QPushButton>(view.get(), u"Reload"_s);
        // The graph controls are hidden in list mode.
        QVERIFY(!reload->isVisibleTo(view.get()));

        // The graph reaches the real page, and a click on a person there fills the sidebar.
        view->resize(1100, 760);
        view->setViewMode(GraphView::GraphViewMode::visual);
        QVERIFY(reload->isVisibleTo(view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(view->forceGraphData().has_value(), 20000);
        ForceGraphWebView *web = view->graphWebView();
        // Waits until the web view exists and the graph has been injected into the page.
        QTRY_VERIFY_WITH_TIMEOUT(web->webView() && web->bridge()->hasInjected(), 30000);
        const QList<ForceGraphNode> &nodes = view->forceGraphData()->nodes;
        QVERIFY(!nodes.isEmpty());
        const auto person =
            std::find_if(nodes.cbegin(), nodes.cend(), [](const ForceGraphNode &n) { return n.type == u"Person"_s; });
        QVERIFY(person != nodes.cend());
        QWebEnginePage *page = web->webView()->page();
        // Runs a script and waits up to 10 seconds for its result. It returns an invalid
        // `QVariant` if no result comes back.
        const auto evaluate = [page](const QString &script) {
            auto out = std::make_shared<std::optional<QVariant>>();
            page->runJavaScript(script, [out](const QVariant &value) { *out = value; });
            (void)QTest::qWaitFor([out] { return out->has_value(); }, 10000);
            return out->value_or(QVariant());
        };
        // Creates the hook object. The locate expression yields null until the page puts a
        // `locate` function on it.
        evaluate(u"window._graphTestHook = {}; 1"_s);
        // Encodes the id as a JSON string literal. Worked example: `["p:1"]` minus its first and
        // last characters is `"p:1"`, with quotes and any escapes kept.
        const QString locate = u"JSON.stringify(window._graphTestHook.locate ? "
                               "window._graphTestHook.locate(%1) : null)"_s.arg(
                                   QString::fromUtf8(QJsonDocument(QJsonArray{person->id}).toJson(QJsonDocument::Compact))
                                       .mid(1).chopped(1));
        // Once the layout rests and the view has been fitted to it.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(locate).toString().contains(u"\"settled\":true"_s), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(u"window._graphTestHook.fitted()"_s).toBool(), 10000);
        const QJsonObject at = QJsonDocument::fromJson(evaluate(locate).toString().toUtf8()).object();
        // The page's coordinates are rounded to a widget point, which must lie inside the web
        // view.
        const QPoint point(qRound(at.value(u"x"_s).toDouble()), qRound(at.value(u"y"_s).toDouble()));
        QVERIFY(web->webView()->rect().contains(point));
        // Input goes to the focus proxy, the widget that receives the web view's mouse events.
        QTest::mouseMove(web->webView()->focusProxy(), point);
        QTest::mouseClick(web->webView()->focusProxy(), Qt::LeftButton, {}, point);
        // (The row chosen last in the list was the selected node until then.)
        QTRY_VERIFY_WITH_TIMEOUT(view->selectedGraphNode() && view->selectedGraphNode()->id == person->id, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->nodeDetailText().isEmpty(), 15000);
        QVERIFY2(!view->nodeDetailText().startsWith(u"Error"_s), qPrintable(view->nodeDetailText()));
        QVERIFY(TestKit::findShownByAccessibleName<QPushButton>(view.get(), u"Write Song About "_s + person->name));

        // Reload fetches the graph again with the Nodes limit and hands it to the page.
        const qsizetype fetches = m_backend->methods().count(u"graph_visualization_data"_s);
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->methods().count(u"graph_visualization_data"_s), fetches + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoadingViz() && web->bridge()->hasInjected(), 30000);
        // The view is destroyed before the backend is shut down.
        view.reset();
        m_backend->shutdown();
    }
};

int main(int argc, char *argv[])
{
    // Isolates the environment before `QApplication` exists.
    TestKit::isolateEnvironment();
    // When run as root, the web engine's sandbox is turned off through its environment variable.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Must be set before `QApplication` is constructed for the web engine to work.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The organization and application names are set after the application object exists and
    // before any test runs.
    QCoreApplication::setOrganizationName(u"Zarvella"_s);
    QCoreApplication::setApplicationName(u"Lyrantis"_s);
    TestGraphView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphview.moc"
