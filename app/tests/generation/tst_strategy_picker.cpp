// The random choice of strategies for surprise jobs and the list of recent ones.

#include "generation/core/StrategyPicker.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds an entry whose label is the upper-cased name; availability defaults to true, so tests
// only spell out the entries that must be excluded.
StrategyInfo strategy(QString name, bool available = true)
{
    StrategyInfo info;
    info.name = name;
    info.label = name.toUpper();
    info.available = available;
    return info;
}

} // namespace

class StrategyPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noRepeatAmongFourWithEnoughStrategies();
    void fallsBackToAllAvailable();
    void onlyAvailableOnes();
    void everyCandidateCanBePicked();
    void rememberKeepsThree();
};

void StrategyPickerTest::noRepeatAmongFourWithEnoughStrategies()
{
    // Six strategies with one unavailable leave five candidates, one more than the four-pick
    // window checked below, so each pick always has at least two names outside the three recent
    // ones.
    const QList<StrategyInfo> strategies{strategy(u"a"_s), strategy(u"b"_s), strategy(u"off"_s, false),
                                         strategy(u"c"_s), strategy(u"d"_s), strategy(u"e"_s)};
    // A fixed seed makes the 200 picks come out the same on every run, so a failure can be
    // reproduced.
    QRandomGenerator random(7);
    QStringList recent;
    QStringList picks;
    for (int i = 0; i < 200; ++i) {
        const auto picked = StrategyPicker::pick(strategies, recent, &random);
        QVERIFY(picked);
        picks.append(picked->name);
        // The name picked is fed back at once into the recent list that the next pick reads, as
        // the caller is expected to do.
        StrategyPicker::remember(recent, picked->name);
    }
    // Every run of four consecutive picks must hold four different names. For example, after picks
    // a, b, c the recent list is {a, b, c}, so the next pick can only be d or e.
    for (qsizetype i = 0; i + 4 <= picks.size(); ++i) {
        const QStringList window = picks.mid(i, 4);
        QCOMPARE(QSet<QString>(window.cbegin(), window.cend()).size(), 4);
    }
    QVERIFY(!picks.contains(u"off"_s));
}

void StrategyPickerTest::fallsBackToAllAvailable()
{
    const QList<StrategyInfo> strategies{strategy(u"a"_s), strategy(u"b"_s)};
    // Both available names are recent, so no fresh candidate remains; pick still returns one of
    // the available strategies instead of nothing.
    const auto third = StrategyPicker::pick(strategies, {u"a"_s, u"b"_s});
    QVERIFY(third);
    QVERIFY(third->name == u"a"_s || third->name == u"b"_s);
}

void StrategyPickerTest::onlyAvailableOnes()
{
    // An empty list and a list with nothing available both give no pick.
    QCOMPARE(StrategyPicker::pick({}, {}), std::nullopt);
    QCOMPARE(StrategyPicker::pick({strategy(u"a"_s, false), strategy(u"b"_s, false)}, {}), std::nullopt);
    // requiresGraph plays no part
    StrategyInfo graph = strategy(u"g"_s);
    graph.requiresGraph = true;
    // The only available strategy is also the only recent one, and it is returned; pick is called
    // here without a generator argument.
    QCOMPARE(StrategyPicker::pick({strategy(u"x"_s, false), graph}, {u"g"_s}), graph);
}

void StrategyPickerTest::everyCandidateCanBePicked()
{
    const QList<StrategyInfo> strategies{strategy(u"a"_s), strategy(u"b"_s), strategy(u"c"_s)};
    QSet<QString> seen;
    // Stops as soon as both a and b have turned up, or after 200 tries; c is recent, so it must
    // never appear.
    for (int i = 0; i < 200 && seen.size() < 2; ++i)
        seen.insert(StrategyPicker::pick(strategies, {u"c"_s})->name);
    QCOMPARE(seen, (QSet<QString>{u"a"_s, u"b"_s}));
}

void StrategyPickerTest::rememberKeepsThree()
{
    QStringList recent;
    // Five names go in, and only the last three stay, in insertion order; a null QString is kept
    // like any other name.
    for (const QString &name : {u"a"_s, u"b"_s, QString(), u"d"_s, u"e"_s})
        StrategyPicker::remember(recent, name);
    QCOMPARE(recent, (QStringList{QString(), u"d"_s, u"e"_s}));
}

QTEST_GUILESS_MAIN(StrategyPickerTest)
#include "tst_strategy_picker.moc"
