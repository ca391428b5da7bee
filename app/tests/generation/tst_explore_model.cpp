// The Explore screen's model against a scripted backend: one generation with its badge,
// failures, retries with the same node ids, the payload reaction and the chat hand-off.

#include "bridge/records/BackendStatus.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/core/ExploreModel.h"
#include "generation/core/ExploreRequest.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Scripts the explore reply as an object with the fixed id "song-1" and the given title;
// resultFollowsChangesMadeElsewhere matches later updates against that id.
JSONValue songResult(const QString &title)
{
    return JSONValue::object({{u"id"_s, u"song-1"_s}, {u"title"_s, title}});
}

// Returns the params of the recorded call at index as JSON text, or an empty string when that call
// had none, so two calls can be compared as plain strings.
QString paramsOf(const TestKit::FakeBackend &backend, qsizetype index)
{
    const auto &params = backend.calls.at(index).params;
    return params ? QString::fromUtf8(params->toJson()) : QString();
}

} // namespace

class ExploreModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValues();
    void successShowsBadgeThenEnds();
    void badgeStaysThreeSeconds();
    void failures_data();
    void failures();
    void retrySendsTheSameNodeIds();
    void payloadReaction();
    void continueInChat();
    void resultFollowsChangesMadeElsewhere();
};

// Checks the defaults a fresh model starts from: empty fields, conversations, guided mode, a BPM
// range of 80 to 140, and no generation, song, error or badge.
void ExploreModelTest::initialValues()
{
    TestKit::FakeBackend backend;
    ExploreModel model(&backend, nullptr);
    QCOMPARE(model.fields(), ExploreFields());
    QCOMPARE(model.contentSource(), ContentSource::conversations);
    QCOMPARE(model.creativeMode(), CreativeMode::guided);
    QCOMPARE(model.bpmMin(), 80.0);
    QCOMPARE(model.bpmMax(), 140.0);
    QVERIFY(!model.isGenerating());
    QVERIFY(!model.song());
    QVERIFY(!model.error());
    QVERIFY(!model.showSavedBadge());
}

void ExploreModelTest::successShowsBadgeThenEnds()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, songResult(u"Night Drive"_s));
    backend.results.insert(u"list_songs"_s, JSONValue::array());
    // Holding explore keeps the call pending until it is removed below, so the in-flight state can
    // be checked before any reply arrives.
    backend.held.insert(u"explore"_s);
    ExploreModel model(&backend, nullptr);
    // A 200 ms badge keeps the QTRY waits short; the default is three seconds.
    model.setSavedBadgeDuration(200ms);
    model.setCreativeMode(CreativeMode::full);
    model.setPendingGraphNodeIds(QStringList{u"n1"_s});

    // generate marks the model as generating at once, before the held call returns.
    model.generate();
    QVERIFY(model.isGenerating());
    QVERIFY(!model.error());
    QVERIFY(!model.showSavedBadge());

    backend.held.remove(u"explore"_s);
    QTRY_VERIFY(model.song());
    QCOMPARE(model.song()->title, u"Night Drive"_s);
    QVERIFY(model.showSavedBadge());
    QVERIFY(model.isGenerating()); // still generating while the badge shows
    // A success consumes the pending graph node ids.
    QVERIFY(!model.pendingGraphNodeIds());
    // After a success the library is reloaded with list_songs, which was scripted with an empty
    // array.
    QTRY_COMPARE(backend.methods(), (QStringList{u"explore"_s, u"list_songs"_s}));
    QCOMPARE(backend.calls.at(0).timeout, 600.0);
    // Full Control puts the BPM range from the defaults 80 and 140 into the prompt, so an empty
    // prompt becomes a newline plus the range line; the guided retry test below sends no prompt
    // key at all.
    QCOMPARE(paramsOf(backend, 0), u"{\"inspired_by\":[\"n1\"],\"prompt\":\"\\nBPM range: 80-140\"}"_s);

    // When the badge times out, generating ends with it, and the song stays.
    QTRY_VERIFY(!model.showSavedBadge());
    QVERIFY(!model.isGenerating());
    QVERIFY(model.song());
}

void ExploreModelTest::badgeStaysThreeSeconds()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, songResult(u"x"_s));
    ExploreModel model(&backend, nullptr);
    // Timed from the change itself, not from when a poll notices it.
    QElapsedTimer shown;
    // Stays -1 if the badge never turns off after being shown.
    qint64 lasted = -1;
    connect(&model, &ExploreModel::showSavedBadgeChanged, &model, [&] {
        if (model.showSavedBadge())
            shown.start();
        else if (shown.isValid())
            lasted = shown.elapsed();
    });
    model.generate();
    QTRY_VERIFY(model.showSavedBadge());
    // The wait must cover the default three-second badge plus timer delay.
    QTRY_VERIFY_WITH_TIMEOUT(!model.showSavedBadge(), 5000);
    // 2900 ms leaves 100 ms of slack below the three-second duration.
    QVERIFY2(lasted >= 2900, qPrintable(QString::number(lasted)));
    QVERIFY(!model.isGenerating());
}

void ExploreModelTest::failures_data()
{
    QTest::addColumn<int>("failure"); // -1: a scripted result instead
    QTest::addColumn<JSONValue>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("time-out") << int(RPCClientError::Case::timeout) << JSONValue() << u"Backend request timed out."_s;
    QTest::newRow("server error") << int(RPCClientError::Case::serverError) << JSONValue()
                                  << u"Server error (-32000): Unknown provider"_s;
    // With -1 and a null result, nothing is scripted for explore, and the model reports an invalid
    // response.
    QTest::newRow("no result") << -1 << JSONValue() << u"Invalid response from backend."_s;
}

void ExploreModelTest::failures()
{
    QFETCH(int, failure);
    QFETCH(JSONValue, result);
    QFETCH(QString, error);
    TestKit::FakeBackend backend;
    // A non-negative value injects that error case; otherwise only a non-null result is scripted.
    if (failure >= 0)
        backend.failures.insert(u"explore"_s, RPCClientError::Case(failure));
    else if (!result.isNull())
        backend.results.insert(u"explore"_s, result);
    ExploreModel model(&backend, nullptr);
    model.generate();
    QTRY_VERIFY(!model.isGenerating());
    QCOMPARE(model.error(), error);
    QVERIFY(!model.song());
    QVERIFY(!model.showSavedBadge());
    QCOMPARE(backend.methods(), QStringList{u"explore"_s}); // no library reload
}

void ExploreModelTest::retrySendsTheSameNodeIds()
{
    TestKit::FakeBackend backend;
    backend.failures.insert(u"explore"_s, RPCClientError::Case::timeout);
    ExploreModel model(&backend, nullptr);
    // A 10 ms badge lets the generating state end soon after the retry succeeds.
    model.setSavedBadgeDuration(10ms);
    model.setPendingGraphNodeIds(QStringList{u"a"_s, u"b"_s});
    model.generate();
    QTRY_VERIFY(model.error());

    backend.failures.clear();
    backend.results.insert(u"explore"_s, songResult(u"Second"_s));
    QSignalSpy errors(&model, &ExploreModel::errorChanged);
    model.generate(); // Retry
    // The retry clears the old error synchronously, emitting errorChanged exactly once.
    QVERIFY(!model.error());
    QCOMPARE(errors.count(), 1);
    QTRY_VERIFY(!model.isGenerating());
    // Calls 0 and 1 are both explore, because a failed attempt triggers no library reload.
    QCOMPARE(paramsOf(backend, 0), paramsOf(backend, 1));
    // Guided mode with empty fields sends only the kept ids.
    QCOMPARE(paramsOf(backend, 1), u"{\"inspired_by\":[\"a\",\"b\"]}"_s);
    QVERIFY(!model.pendingGraphNodeIds());

    model.generate(); // after a success the ids are gone
    QTRY_VERIFY(!model.isGenerating());
    QCOMPARE(backend.calls.last().method, u"list_songs"_s);
    // The call before the final list_songs reload is the third explore, now sent with empty
    // params.
    QCOMPARE(paramsOf(backend, backend.calls.size() - 2), u"{}"_s);
}

void ExploreModelTest::payloadReaction()
{
    TestKit::FakeBackend backend;
    ExploreModel model(&backend, nullptr);
    model.setCreativeMode(CreativeMode::surprise);
    model.setContentSource(ContentSource::articles);
    model.setPrompt(u"kept"_s);
    model.setSelectedPerson(u"old"_s);

    TabNavigationPayload payload;
    payload.theme = u"night"_s;
    payload.emotion = u"longing"_s;
    payload.graphNodeIds = QStringList();
    payload.contactFilter = u"ignored"_s;
    payload.songId = u"ignored"_s;
    // The payload switches the mode back to guided and sets theme and mood from theme and emotion.
    // It keeps the content source, prompt and person because it carries none, and it ignores
    // contactFilter and songId.
    model.takePayload(payload);
    QCOMPARE(model.creativeMode(), CreativeMode::guided);
    QCOMPARE(model.contentSource(), ContentSource::articles);
    QCOMPARE(model.prompt(), u"kept"_s);
    QCOMPARE(model.selectedPerson(), u"old"_s);
    QCOMPARE(model.theme(), u"night"_s);
    QCOMPARE(model.mood(), u"longing"_s);
    // An empty id list in the payload becomes an empty pending list, not an absent one.
    QCOMPARE(model.pendingGraphNodeIds(), QStringList());

    // Guided leaves the theme out; Full Control sends it.
    model.setContentSource(ContentSource::conversations);
    // The empty pending list still yields an inspired_by key holding an empty array.
    QCOMPARE(QString::fromUtf8(ExploreRequest::exploreParams(model.fields()).toJson()),
             u"{\"inspired_by\":[],\"mood\":\"longing\",\"person\":\"old\",\"prompt\":\"kept\"}"_s);
    model.setCreativeMode(CreativeMode::full);
    QVERIFY(ExploreRequest::exploreParams(model.fields()).member(u"theme"_s));

    TabNavigationPayload later;
    later.person = u"+1555"_s;
    later.prompt = u"new"_s;
    // Fields present in the later payload override the earlier ones; the theme survives because
    // this payload has none.
    model.takePayload(later);
    QCOMPARE(model.selectedPerson(), u"+1555"_s);
    QCOMPARE(model.prompt(), u"new"_s);
    QCOMPARE(model.theme(), u"night"_s);
    // Here the pending ids are absent, not an empty list as after the first payload.
    QVERIFY(!model.pendingGraphNodeIds()); // a payload without ids drops pending ones
}

void ExploreModelTest::continueInChat()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"s"_s}}));
    ExploreModel model(&backend, nullptr);
    model.setSavedBadgeDuration(10ms);
    QSignalSpy handOff(&model, &ExploreModel::continueInChatRequested);
    // With no song yet the hand-off is not requested.
    model.continueInChat();
    QCOMPARE(handOff.count(), 0);

    model.generate();
    QTRY_VERIFY(model.song());
    model.continueInChat();
    QCOMPARE(handOff.count(), 1);
    // The scripted reply had only an id, so the title falls back to "Untitled" and nothing follows
    // the blank line where the lyrics would go.
    QCOMPARE(handOff.at(0).at(0).toString(),
             u"I'd like to refine the song \"Untitled\". Here are the current lyrics:\n\n"_s);
}

// A rename of the generated song saved from another screen reaches the result.
void ExploreModelTest::resultFollowsChangesMadeElsewhere()
{
    TestKit::FakeBackend backend;
    backend.results.insert(u"explore"_s, songResult(u"Night Drive"_s));
    ExploreModel model(&backend, nullptr);
    model.generate();
    QTRY_VERIFY(model.song());
    // The spy starts after the song arrives, so it counts only changes from the update.
    QSignalSpy changed(&model, &ExploreModel::songChanged);

    backend.results.insert(u"update_song"_s, songResult(u"Night Drive, renamed"_s));
    auto renaming = backend.updateSong(u"song-1"_s, {{u"title"_s, JSONValue(u"Night Drive, renamed"_s)}});
    // TestKit::run drives the update task to completion before the checks.
    QVERIFY(TestKit::run(std::move(renaming)));
    QCOMPARE(model.song()->title, u"Night Drive, renamed"_s);
    // The update for song-1 reaches the model's result with exactly one songChanged.
    QCOMPARE(changed.size(), 1);

    // Another song's change leaves the result alone.
    backend.results.insert(u"update_song"_s, JSONValue::object({{u"id"_s, u"other"_s}, {u"title"_s, u"x"_s}}));
    // An update reply whose id differs from the shown song's id must not touch the result.
    auto other = backend.updateSong(u"other"_s, {});
    QVERIFY(TestKit::run(std::move(other)));
    QCOMPARE(model.song()->title, u"Night Drive, renamed"_s);
}

// Runs the test slots with a non-GUI application object.
QTEST_GUILESS_MAIN(ExploreModelTest)
#include "tst_explore_model.moc"
