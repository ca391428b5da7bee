// The Explore screen: enable rules and what shows for each backend state, a payload from
// another tab, Surprise Me queueing, and one generation against the stand-in backend.

#include "bridge/records/BackendStatus.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/ExploreView.h"
#include "generation/ValuePicker.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/WidgetFinders.h"
#include "ui/InfoBanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using TestKit::findShownByAccessibleName;

namespace {

void connectWith(TestKit::FakeBackend &backend, bool hasData, std::optional<int> articles)
{
    backend.results.insert(u"status"_s,
                           JSONValue::object({{u"chunk_count"_s, 1},
                                              {u"graph_node_count"_s, 0},
                                              {u"graph_edge_count"_s, 0},
                                              {u"has_data"_s, hasData},
                                              {u"has_graph"_s, false},
                                              {u"provider"_s, u"local"_s}}));
    QVERIFY(TestKit::run(backend.fetchStatus()));
    if (articles) {
        backend.results.insert(u"get_source_status"_s,
                               JSONValue::object({{u"total_sources"_s, 1},
                                                  {u"total_articles"_s, *articles},
                                                  {u"total_chunks"_s, 0},
                                                  {u"categories"_s, JSONValue::array()}}));
        QVERIFY(TestKit::run(backend.fetchSourceStatus()));
    }
}

bool shown(const QWidget *root, const QString &name)
{
    return findShownByAccessibleName(root, name) != nullptr;
}

QString rightPane(const ExploreView &view)
{
    return view.findChild<QStackedWidget *>()->currentWidget()->objectName();
}

} // namespace

class ExploreViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void surpriseMe();
    void payloadSwitchesToGuided();
    void offListPersonIsKept();
    void generateAgainstStandIn();
};

void ExploreViewTest::rules_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<int>("articles"); // -1: no article status
    QTest::addColumn<bool>("articlesSource");
    QTest::addColumn<bool>("generate");
    QTest::addColumn<bool>("addToQueue");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<bool>("sourcePicker");
    QTest::addColumn<QString>("banner");

    QTest::newRow("disconnected, nothing loaded")
        << false << false << -1 << false << false << false << true << false << QString();
    QTest::newRow("connected, no conversation data")
        << true << false << -1 << false << false << false << true << false
        << u"No conversations imported yet. Run 'Ingest Messages' in Settings to get started."_s;
    QTest::newRow("conversation data, no articles")
        << true << true << 0 << false << true << true << false << false << QString();
    QTest::newRow("articles without conversation data")
        << true << false << 12 << true << true << false << false << true << QString();
    QTest::newRow("article source, articles gone")
        << true << true << 0 << true << false << true << false << false
        << u"No articles available. Add RSS feeds or URLs in the Sources tab."_s;
}

void ExploreViewTest::rules()
{
    QFETCH(bool, connected);
    QFETCH(bool, hasData);
    QFETCH(int, articles);
    QFETCH(bool, articlesSource);
    QFETCH(bool, generate);
    QFETCH(bool, addToQueue);
    QFETCH(bool, hint);
    QFETCH(bool, sourcePicker);
    QFETCH(QString, banner);

    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.resize(1000, 700);
    view.show();
    if (connected)
        connectWith(backend, hasData, articles < 0 ? std::nullopt : std::optional<int>(articles));
    if (articlesSource)
        view.model()->setContentSource(ContentSource::articles);

    auto *generateButton = findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s);
    auto *queueButton = findShownByAccessibleName<QPushButton>(&view, u"Add to Queue"_s);
    QVERIFY(generateButton && queueButton);
    QCOMPARE(generateButton->isEnabled(), generate);
    QCOMPARE(queueButton->isEnabled(), addToQueue);
    QCOMPARE(generateButton->accessibleDescription(), u"Start generating a new song"_s);
    QCOMPARE(shown(&view, u"Content source"_s), sourcePicker);
    QVERIFY(shown(&view, u"Creative mode"_s));
    bool hintShown = false;
    for (QLabel *label : view.findChildren<QLabel *>())
        hintShown |= label->text() == u"Import messages first in Settings"_s && label->isVisibleTo(&view);
    QCOMPARE(hintShown, hint);
    QStringList banners;
    for (InfoBanner *info : view.findChildren<InfoBanner *>())
        if (info->isVisibleTo(&view))
            banners.append(info->message());
    QCOMPARE(banners, banner.isEmpty() ? QStringList() : QStringList{banner});
    QCOMPARE(rightPane(view), u"placeholder"_s);
    QVERIFY(!shown(&view, u"Generating song"_s));
    if (addToQueue) {
        queueButton->click();
        QCOMPARE(queue.jobs().size(), 1);
        QCOMPARE(queue.jobs().at(0).strategyLabel, articlesSource ? u"Article"_s : u"Guided"_s);
    }
}

void ExploreViewTest::surpriseMe()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.show();
    view.model()->setCreativeMode(CreativeMode::surprise);
    QVERIFY(!shown(&view, u"Add to Queue"_s));
    auto *generate = findShownByAccessibleName<QPushButton>(&view, u"Surprise Me"_s);
    QVERIFY(generate);
    QCOMPARE(generate->text(), u"Surprise Me!"_s);
    QVERIFY(view.findChild<QLabel *>() != nullptr);
    bool tevrin = false;
    for (QLabel *label : view.findChildren<QLabel *>())
        tevrin |= label->text() == u"Hit the button and let Tevrin surprise you"_s && label->isVisibleTo(&view);
    QVERIFY(tevrin);

    auto *surprises = findShownByAccessibleName<QPushButton>(&view, u"Queue 5 Surprises"_s);
    QVERIFY(surprises);
    QVERIFY(!surprises->isEnabled()); // no strategies listed
    backend.results.insert(u"list_strategies"_s,
                           JSONValue::array({JSONValue::object({{u"name"_s, u"s"_s},
                                                                {u"label"_s, u"S"_s},
                                                                {u"description"_s, u""_s},
                                                                {u"available"_s, true},
                                                                {u"requires_graph"_s, false}})}));
    QVERIFY(TestKit::run(backend.listStrategies()));
    QVERIFY(surprises->isEnabled()); // also while disconnected
    surprises->click();
    surprises->click();
    QCOMPARE(queue.jobs().size(), 10);
    QVERIFY(!queue.isProcessing());
}

void ExploreViewTest::payloadSwitchesToGuided()
{
    TestKit::FakeBackend backend;
    PendingPayloadSlot slot;
    ExploreView view(&backend, nullptr, nullptr, slot.binding(AppTab::explore));
    view.show();
    view.model()->setCreativeMode(CreativeMode::full);

    TabNavigationPayload payload;
    payload.person = u"+15550001"_s;
    payload.prompt = u"From the graph"_s;
    payload.graphNodeIds = QStringList{u"n7"_s};
    slot.fill(payload, AppTab::explore);
    QCOMPARE(view.model()->creativeMode(), CreativeMode::guided);
    QVERIFY(!slot.payload());
    auto *prompt = findShownByAccessibleName<QPlainTextEdit>(&view, u"Song prompt"_s);
    QVERIFY(prompt);
    QCOMPARE(prompt->toPlainText(), u"From the graph"_s);
    QCOMPARE(view.model()->pendingGraphNodeIds(), QStringList{u"n7"_s});
}

void ExploreViewTest::offListPersonIsKept()
{
    TestKit::FakeBackend backend;
    ExploreView view(&backend, nullptr, nullptr, nullptr);
    view.show();
    auto *picker = findShownByAccessibleName<ValuePicker>(&view, u"Person filter"_s);
    QVERIFY(picker);
    QCOMPARE(picker->count(), 1); // "Any" only without contacts
    view.model()->setSelectedPerson(u"nobody@example.org"_s);
    QCOMPARE(picker->currentIndex(), -1);
    QCOMPARE(view.model()->selectedPerson(), u"nobody@example.org"_s);

    auto *time = findShownByAccessibleName<ValuePicker>(&view, u"Time period filter"_s);
    QVERIFY(time);
    time->setCurrentIndex(2);
    Q_EMIT time->activated(2);
    QCOMPARE(view.model()->timePeriod(), u"last_week"_s);
    QCOMPARE(view.model()->selectedPerson(), u"nobody@example.org"_s);
}

void ExploreViewTest::generateAgainstStandIn()
{
    TESTKIT_REQUIRE_STAND_IN();
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
    qputenv("LYRANTIS_TEST_FAST", "1");
    TestKit::FakeBackend backend(TestKit::FakeBackend::Mode::passThrough);
    SongGenerationQueue queue;
    backend.setSongQueue(&queue);
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.resize(1000, 700);
    view.show();
    backend.start();
    QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected() && backend.status() && backend.status()->hasData, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!backend.isAutoIngesting(), 30000);

    auto *generate = findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s);
    QVERIFY(generate);
    QTRY_VERIFY(generate->isEnabled());
    view.model()->setGenre(u"folk"_s);
    QTest::mouseClick(generate, Qt::LeftButton);
    QVERIFY(!generate->isEnabled());
    QVERIFY(shown(&view, u"Generating song"_s));
    QCOMPARE(rightPane(view), u"generatingView"_s);

    QTRY_VERIFY_WITH_TIMEOUT(view.model()->song(), 60000);
    QCOMPARE(rightPane(view), u"resultPane"_s);
    QVERIFY(shown(&view, u"Song saved to library"_s));
    QVERIFY(!generate->isEnabled());
    // The badge's duration is checked in the model's tests; here it only has to go.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(&view, u"Song saved to library"_s), 10000);
    QVERIFY(generate->isEnabled());
    QVERIFY(!view.model()->error());
    QVERIFY(backend.methods().contains(u"list_songs"_s));
    QVERIFY(!backend.librarySongs().isEmpty());
    const auto explore = std::find_if(backend.calls.cbegin(), backend.calls.cend(),
                                      [](const auto &call) { return call.method == u"explore"_s; });
    QVERIFY(explore != backend.calls.cend());
    QCOMPARE(QString::fromUtf8(explore->params->toJson()), u"{\"genre\":\"folk\"}"_s);
    backend.shutdown();
}

QTEST_MAIN(ExploreViewTest)
#include "tst_explore_view.moc"
