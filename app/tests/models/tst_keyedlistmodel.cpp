// The keyed list model: a new list applied as removes, moves, inserts and changes, checked by
// QAbstractItemModelTester, with persistent indexes following their rows.

#include "bridge/AppLog.h"
#include "bridge/models/RecordListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Row record of the tested model; newModel keys it by id, and the defaulted == lets QCOMPARE
// compare whole lists of items.
struct Item
{
    QString id;
    QString text;
    bool operator==(const Item &) const = default;
};

using ItemModel = RecordListModel<Item>;

// "a b=2 c": ids with an optional text after '='.
QList<Item> items(const QString &spec)
{
    QList<Item> list;
    // SkipEmptyParts makes an empty spec yield an empty list.
    const QStringList words = spec.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const qsizetype equals = word.indexOf(u'=');
        // Splits at the first '=': "b=2" gives id "b" and text "2", "a" gives an empty text, and
        // "a=b=c" gives id "a" with text "b=c".
        list.append(equals < 0 ? Item{word, {}} : Item{word.left(equals), word.mid(equals + 1)});
    }
    return list;
}

// numbered(3) gives "s0 s1 s2".
QString numbered(int count, const QString &prefix = u"s"_s)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(prefix + QString::number(i));
    return words.join(u' ');
}

QString reversed(const QString &spec)
{
    QStringList words = spec.split(u' ', Qt::SkipEmptyParts);
    std::reverse(words.begin(), words.end());
    return words.join(u' ');
}

// One new id after each of the first `count` ids.
QString interleaved(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << u"s"_s + QString::number(i) << u"n"_s + QString::number(i);
    return words.join(u' ');
}

// Every other id of numbered(count).
QString evens(int count)
{
    QStringList words;
    // evens(5) gives "s0 s2 s4", so evens(100) keeps 50 of numbered(100)'s ids.
    for (int i = 0; i < count; i += 2)
        words.append(u"s"_s + QString::number(i));
    return words.join(u' ');
}

// Reads records back through RecordRole, independently of records(), so the two paths are checked
// against each other.
QList<Item> rows(const ItemModel &model)
{
    QList<Item> found;
    for (int row = 0; row < model.rowCount(); ++row)
        found.append(model.index(row).data(KeyedListModel::RecordRole).value<Item>());
    return found;
}

ItemModel *newModel(QObject *parent = nullptr)
{
    // The key function makes id the row key; the display text is what apply compares against
    // DisplayRole.
    auto *model = new ItemModel([](const Item &item) { return item.id; }, parent);
    model->setDisplayText([](const Item &item) -> QString { return item.id + u' ' + item.text; });
    return model;
}

} // namespace

class KeyedListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apply_data();
    void apply();
    void oneRowUpdate();
    void followsPublishedList();
};

void KeyedListModelTest::apply_data()
{
    // Each row applies "after" to a model already holding "before" and records which signals
    // result.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("accepted");
    // Signals expected: insertions, removals, single-row moves, layout changes, resets.
    QTest::addColumn<QList<int>>("structure");
    // Rows covered by dataChanged ranges, in emission order, numbered by position in the new list.
    QTest::addColumn<QList<int>>("changedRows"); // after the apply

    using L = QList<int>;
    QTest::newRow("insert into empty") << ""
                                       << "a b c" << true << L{1, 0, 0, 0, 0} << L{};
    // x at the front, y z between b and c and w at the end are three separate runs, so three
    // rowsInserted.
    QTest::newRow("insert at both ends and inside") << "a b c"
                                                    << "x a b y z c w" << true << L{3, 0, 0, 0, 0} << L{};
    // Removing b c and then e f is two runs, so two rowsRemoved.
    QTest::newRow("remove runs") << "a b c d e f"
                                 << "a d" << true << L{0, 2, 0, 0, 0} << L{};
    // Emptying the list is one removal, not a reset.
    QTest::newRow("remove all") << "a b c"
                                << "" << true << L{0, 1, 0, 0, 0} << L{};
    QTest::newRow("move first to end") << "a b c d e"
                                       << "b c d e a" << true << L{0, 0, 1, 0, 0} << L{};
    QTest::newRow("move last to front") << "a b c d e"
                                        << "e a b c d" << true << L{0, 0, 1, 0, 0} << L{};
    QTest::newRow("swap neighbours") << "a b c d"
                                     << "a c b d" << true << L{0, 0, 1, 0, 0} << L{};
    // Moving f to the front and a to after c gives two single-row moves.
    QTest::newRow("two moves") << "a b c d e f"
                               << "f b c a d e" << true << L{0, 0, 2, 0, 0} << L{};
    QTest::newRow("change one") << "a b=1 c"
                                << "a b=2 c" << true << L{0, 0, 0, 0, 0} << L{1};
    QTest::newRow("change two apart") << "a=1 b c=1 d=1"
                                      << "a=2 b c=2 d=2" << true << L{0, 0, 0, 0, 0} << L{0, 2, 3};
    // b and d are removed (two runs), x and y inserted, e and a moved, and c's changed text is
    // reported at its new row 2.
    QTest::newRow("mixed") << "a b c=1 d e"
                           << "e x c=2 a y" << true << L{2, 2, 2, 0, 0} << L{2};
    // a moves to the end, and its change is reported at the row it moved to.
    QTest::newRow("moved and changed") << "a=1 b c"
                                       << "b c a=2" << true << L{0, 0, 1, 0, 0} << L{2};
    QTest::newRow("unchanged gives no signal") << "a b=1 c"
                                               << "a b=1 c" << true << L{0, 0, 0, 0, 0} << L{};
    QTest::newRow("empty stays empty") << ""
                                       << "" << true << L{0, 0, 0, 0, 0} << L{};
    // Reordering this many rows gives one layoutChanged and no moves.
    QTest::newRow("reversed is one layout change")
        << numbered(100) << reversed(numbered(100)) << true << L{0, 0, 0, 1, 0} << L{};
    QTest::newRow("reversed, removed and inserted is one layout change")
        << numbered(100) + u" gone"_s << u"new "_s + reversed(numbered(100)) << true << L{0, 0, 0, 1, 0} << L{};
    QTest::newRow("many scattered inserts are one layout change")
        << numbered(100) << interleaved(100) << true << L{0, 0, 0, 1, 0} << L{};
    // The 50 odd ids are removed; x ends at row 50 behind the 50 evens, so its change is reported
    // there.
    QTest::newRow("scattered removals and a change in one layout change")
        << numbered(100) + u" x=1"_s << evens(100) + u" x=2"_s << true << L{0, 0, 0, 1, 0} << L{50};
    // Few steps are emitted one by one: x, y and z inserted, b and g removed, and one move for e
    // and f.
    QTest::newRow("a few scattered steps one by one")
        << "a b c d e f g h"
        << "x a c d y f e h z" << true << L{3, 2, 1, 0, 0} << L{};
    // c appears twice, so the list is refused; the model keeps "before" and emits nothing.
    QTest::newRow("duplicate id refused") << "a b"
                                          << "a c=1 b c=2" << false << L{0, 0, 0, 0, 0} << L{};
    QTest::newRow("duplicate id into empty refused") << ""
                                                     << "x x" << false << L{0, 0, 0, 0, 0} << L{};
}

void KeyedListModelTest::apply()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, accepted);
    QFETCH(QList<int>, structure);
    QFETCH(QList<int>, changedRows);

    // Parented to the test object, which owns it; only a reference is kept.
    ItemModel &model = *newModel(this);
    // Checks the model's invariants on every signal and reports breaches as QtTest failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setRecords(items(before)));
    // Persistent indexes for every initial row, checked at the end against where their ids went.
    QList<QPersistentModelIndex> held;
    for (int row = 0; row < model.rowCount(); ++row)
        held.append(QPersistentModelIndex(model.index(row)));

    // Created after the first setRecords, so the spies count only signals from the second apply.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Inside every signal the rows, their keys, their records and rowOf() agree.
    QStringList inconsistent;
    // Runs inside each signal, so the model must already be consistent when it notifies, not only
    // after setRecords returns; each disagreeing key is recorded.
    const auto check = [&model, &inconsistent] {
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString key = model.keyAt(row);
            if (model.rowOf(key) != row || model.index(row).data(KeyedListModel::KeyRole).toString() != key
                || model.at(row).id != key || ItemModel::recordOf(model.index(row))->id != key)
                inconsistent.append(key);
        }
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&model, signal, this, check);
    connect(&model, &QAbstractItemModel::rowsMoved, this, check);
    connect(&model, &QAbstractItemModel::layoutChanged, this, check);
    connect(&model, &QAbstractItemModel::dataChanged, this, check);
    QStringList log;
    // Captures log output during the apply; the sink is cleared again right after.
    AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes)); });
    const bool applied = model.setRecords(items(after));
    AppLog::setSink({});

    QCOMPARE(applied, accepted);
    QCOMPARE(inconsistent, QStringList());
    QCOMPARE((QList<int>{int(inserted.count()), int(removed.count()), int(moved.count()), int(layout.count()),
                         int(reset.count())}),
             structure);
    QList<int> changedFound;
    // Expands each dataChanged (topLeft, bottomRight) pair into row numbers.
    for (const QList<QVariant> &args : std::as_const(changed))
        for (int row = args.at(0).toModelIndex().row(); row <= args.at(1).toModelIndex().row(); ++row)
            changedFound.append(row);
    QCOMPARE(changedFound, changedRows);

    // A refused list leaves the old records in place.
    const QList<Item> expected = items(accepted ? after : before);
    QCOMPARE(rows(model), expected);
    QCOMPARE(model.records(), expected);
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(model.rowOf(expected[row].id), row);
        // DisplayRole is the id, a space and the text, for example "b 1".
        QCOMPARE(model.index(row).data().toString(), expected[row].id + u' ' + expected[row].text);
    }
    QCOMPARE(model.rowOf(u"absent"_s), -1);
    // The error names the duplicated id: item 1 of "x x" when the old list was empty, otherwise
    // item 3 of "a c=1 b c=2", which is "c".
    if (accepted)
        QVERIFY(log.isEmpty());
    else
        QCOMPARE(log,
                 QStringList{u"[ERROR] List refused: the id \"%1\" appears more than once\n"_s.arg(
                     items(after).at(expected.isEmpty() ? 1 : 3).id)});

    // Persistent indexes follow their rows, or become invalid with them (and with a reset).
    const QList<Item> old = items(before);
    for (int i = 0; i < held.size(); ++i) {
        // After a reset every held index is invalid; otherwise it follows its id to the new row,
        // or is -1 once its row was removed.
        const int row = reset.isEmpty() ? model.rowOf(old[i].id) : -1;
        QCOMPARE(held[i].row(), row);
        if (row >= 0)
            QCOMPARE(held[i].data(KeyedListModel::KeyRole).toString(), old[i].id);
    }
}

// setRecordAt emits one single-row dataChanged and none when the record is unchanged; recordOf and
// find give null for an invalid index or an absent key.
void KeyedListModelTest::oneRowUpdate()
{
    ItemModel &model = *newModel(this);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecords(items(u"a b c"_s));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRecordAt(1, Item{u"b"_s, u"2"_s});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    model.setRecordAt(1, Item{u"b"_s, u"2"_s}); // the same record again
    // The repeated identical record added no signal.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ItemModel::recordOf(model.index(1))->text, u"2"_s);
    QCOMPARE(ItemModel::recordOf(QModelIndex()), nullptr);
    QCOMPARE(model.find(u"c"_s)->id, u"c"_s);
    QCOMPARE(model.find(u"x"_s), nullptr);
}

// A published list with its change signal, as the view model has them.
class Publisher : public QObject
{
    Q_OBJECT

public:
    // Returned by reference; follow uses it as the getter.
    const QList<Item> &list() const { return m_list; }
    void setList(QList<Item> list)
    {
        m_list = std::move(list);
        // Stores before emitting, so a follower reading list() in its slot sees the new list.
        Q_EMIT listChanged();
    }

Q_SIGNALS:
    void listChanged();

private:
    QList<Item> m_list;
};

void KeyedListModelTest::followsPublishedList()
{
    Publisher publisher;
    publisher.setList(items(u"a b"_s));
    ItemModel &model = *newModel(this);
    // The records match without any signal, so follow reads the list at once as well as on each
    // listChanged.
    model.follow(&publisher, &Publisher::listChanged, &Publisher::list);
    QCOMPARE(model.records(), items(u"a b"_s));
    QPersistentModelIndex b(model.index(1));
    publisher.setList(items(u"c b a"_s));
    QCOMPARE(model.records(), items(u"c b a"_s));
    // "c b a" keeps b at row 1, so the persistent index stays there.
    QCOMPARE(b.row(), 1);
    QCOMPARE(b.data(KeyedListModel::KeyRole).toString(), u"b"_s);
}

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "tst_keyedlistmodel.moc"
