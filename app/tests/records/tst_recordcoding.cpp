// The record reading/writing helper: value rules, paths in error texts, writing, and the
// cost of reading a large library list.

#include "RecordTestSupport.h"

#include "bridge/records/RecordCoding.h"
#include "bridge/records/SongSummary.h"

#include <QElapsedTimer>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace RecordTest;

namespace {

// Exercises the generic record coder with two small records declared here, Child and Probe, each
// described by a constexpr RecordCoding::Schema that backs its fromJson and toJson. The tests show
// that plain members are required and std::optional members may be absent or null. Probe pairs a
// required integer with an optional member of each other kind, so tables of inputs can check
// integer range and fraction rules, which JSON kinds each scalar accepts, and how null and unknown
// members are handled. They also pin the error kind and path-prefixed message of each failure, and
// what writing emits or refuses. A last test times reading a 10,000-entry SongSummary list against
// parsing the same text.
struct Child
{
    QString name{};

    static Child fromJson(const QJsonValue &value);
    static Child fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    // The defaulted equality lets QCOMPARE compare whole records member by member.
    bool operator==(const Child &) const = default;
};

struct Probe
{
    // The only non-optional member of Probe, so any input without it fails with KeyNotFound and a
    // null fails with ValueNotFound, as errorTexts shows.
    qint64 count = 0;
    std::optional<qint64> limit{};
    std::optional<double> ratio{};
    std::optional<bool> flag{};
    std::optional<QStringList> words{};
    std::optional<QMap<QString, qint64>> counts{};
    std::optional<QList<Child>> children{};
    // Arbitrary JSON kept as given, including nulls nested inside it; compared by JSONValue
    // equality.
    std::optional<JSONValue> extra{};

    static Probe fromJson(const QJsonValue &value);
    static Probe fromJson(const JSONNode &value);
    QJsonValue toJson() const;
    bool operator==(const Probe &) const = default;
};

using RecordCoding::member;

// The first argument is the record name that error texts print, as in "expected a Child object",
// and each member's string is its exact JSON key.
constexpr RecordCoding::Schema childSchema{"Child", member("name", &Child::name)};

// Members are listed in declaration order, yet the written output is key-sorted, as the writing
// test shows with count, extra, limit, ratio, words.
constexpr RecordCoding::Schema probeSchema{
    "Probe",
    member("count", &Probe::count),
    member("limit", &Probe::limit),
    member("ratio", &Probe::ratio),
    member("flag", &Probe::flag),
    member("words", &Probe::words),
    member("counts", &Probe::counts),
    member("children", &Probe::children),
    member("extra", &Probe::extra),
};

// Defined after the schemas, which in turn need the completed structs for their member pointers;
// each overload forwards to the same schema, so the rules do not depend on the source type.
Child Child::fromJson(const QJsonValue &value)
{
    return childSchema.read(value);
}
Child Child::fromJson(const JSONNode &value)
{
    return childSchema.read(value);
}
QJsonValue Child::toJson() const
{
    return childSchema.write(*this);
}
Probe Probe::fromJson(const QJsonValue &value)
{
    return probeSchema.read(value);
}
Probe Probe::fromJson(const JSONNode &value)
{
    return probeSchema.read(value);
}
QJsonValue Probe::toJson() const
{
    return probeSchema.write(*this);
}

// Limits reused by the integer rows and by the writing test, which writes and rereads both
// extremes.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Builds one compact JSON array of count song summaries. Entries differ in id, title, the last
// digits of person (1000 + i % 900, so entry 9999 ends in 1099) and favorited (true when i is a
// multiple of 3). Each entry also carries tags, a nested source_info object and a null audio_file,
// so reading exercises text, list, flag, null and nested members.
QByteArray summaryListText(int count)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i) {
        // A comma goes before every entry except the first.
        if (i)
            text += ',';
        text += R"({"id":"song-)" + QByteArray::number(i) + R"(","title":"Song number )" + QByteArray::number(i)
            + R"(","genre":"indie folk","mood":"wistful","person":"+1555555)" + QByteArray::number(1000 + i % 900)
            + R"(","favorited":)" + (i % 3 ? "false" : "true")
            + R"(,"tags":["summer","demo"],"provider":"ollama","created_at":"2024-06-14T21:07:33.512Z",)"
              R"("content_type":"article","source_info":{"source_name":"Evening Review",)"
              R"("article_title":"The Long Summer","category":"culture"},"audio_file":null,"play_count":3})";
    }
    return text + ']';
}

} // namespace

class RecordCodingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data() { addSourceRows(); }

    void integer_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("failure");
        // The failure column holds Reads when the text must read, otherwise the expected
        // JSONCodingError kind as an int; the value column is only checked on rows that read.
        const int reads = Reads;
        const int bad = int(Kind::DataCorrupted);
        const int wrong = int(Kind::TypeMismatch);
        QTest::newRow("zero") << QByteArray("0") << qint64(0) << reads;
        // -0.0 is a whole number and reads as 0, not as a failure.
        QTest::newRow("negative zero") << QByteArray("-0.0") << qint64(0) << reads;
        QTest::newRow("whole") << QByteArray("120") << qint64(120) << reads;
        QTest::newRow("whole as real") << QByteArray("120.0") << qint64(120) << reads;
        QTest::newRow("exponent") << QByteArray("1.2e2") << qint64(120) << reads;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an exact result shows that
        // integers are not passed through a double.
        QTest::newRow("beyond double precision") << QByteArray("9007199254740993") << qint64(9007199254740993) << reads;
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << int64Max << reads;
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << int64Min << reads;
        // One past the maximum is still a number, so it fails as DataCorrupted (out of range), not
        // TypeMismatch.
        QTest::newRow("int64 max plus one") << QByteArray("9223372036854775808") << qint64(0) << bad;
        // As a double this text rounds to 2^63, one past the range, yet the row expects int64Max,
        // so the reader has to keep the exact value.
        QTest::newRow("int64 max as real") << QByteArray("9223372036854775807.0") << int64Max << reads;
        QTest::newRow("int64 max with exponent") << QByteArray("9.223372036854775807e18") << int64Max << reads;
        QTest::newRow("int64 min as real") << QByteArray("-9223372036854775808.0") << int64Min << reads;
        QTest::newRow("beyond double precision as real")
            << QByteArray("9007199254740993.0") << qint64(9007199254740993) << reads;
        // The three rows below all fall just under the minimum: by one, by a half (which is also a
        // fraction), and via an exponent, since -9223372036854776e3 is -9223372036854776000.
        QTest::newRow("int64 min minus one") << QByteArray("-9223372036854775809") << qint64(0) << bad;
        QTest::newRow("int64 min minus a half") << QByteArray("-9223372036854775808.5") << qint64(0) << bad;
        QTest::newRow("just below int64 min with exponent") << QByteArray("-9223372036854776e3") << qint64(0) << bad;
        QTest::newRow("1e19") << QByteArray("1e19") << qint64(0) << bad;
        QTest::newRow("-1e19") << QByteArray("-1e19") << qint64(0) << bad;
        QTest::newRow("huge") << QByteArray("1e300") << qint64(0) << bad;
        QTest::newRow("fraction") << QByteArray("0.5") << qint64(0) << bad;
        QTest::newRow("negative fraction") << QByteArray("-120.25") << qint64(0) << bad;
        // 1e-300 is not zero but a tiny fraction, so it fails like 0.5.
        QTest::newRow("tiny fraction") << QByteArray("1e-300") << qint64(0) << bad;
        // Text and flags are the wrong JSON kind even when they look numeric, while null counts as
        // a missing value.
        QTest::newRow("text") << QByteArray(R"("120")") << qint64(0) << wrong;
        QTest::newRow("flag") << QByteArray("true") << qint64(0) << wrong;
        QTest::newRow("null") << QByteArray("null") << qint64(0) << int(Kind::ValueNotFound);
    }

    // Each row runs twice: as a bare value, then as both count and limit of a Probe. count is the
    // member that fails, so the message starts with "Probe.count: ".
    void integer()
    {
        QFETCH(QByteArray, input);
        QFETCH(qint64, value);
        QFETCH(int, failure);
        try {
            const qint64 number = readText<qint64>(input);
            // If text that should fail reads anyway, this comparison fails the row.
            QCOMPARE(failure, Reads);
            QCOMPARE(number, value);
        } catch (const JSONCodingError &error) {
            QCOMPARE(int(error.kind()), failure);
        }
        // The same inside a record, as a required and as an optional member.
        try {
            const Probe probe = readText<Probe>(QByteArray(R"({"count":)" + input + R"(,"limit":)" + input + '}'));
            QCOMPARE(failure, Reads);
            QCOMPARE(probe.count, value);
            QCOMPARE(probe.limit, value);
        } catch (const JSONCodingError &error) {
            QCOMPARE(int(error.kind()), failure);
            QVERIFY(error.message().startsWith(u"Probe.count: "_s));
        }
    }

    void scalars_data()
    {
        QTest::addColumn<QByteArray>("input");
        // Each bool column says whether decoding the value as QString, double or bool should
        // succeed. There is no conversion between kinds, so "1" and "true" are only text, and
        // null, lists and objects fit none of the three.
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("flag");
        QTest::newRow("string") << QByteArray(R"("a")") << true << false << false;
        QTest::newRow("empty string") << QByteArray(R"("")") << true << false << false;
        QTest::newRow("digit string") << QByteArray(R"("1")") << true << false << false;
        QTest::newRow("true string") << QByteArray(R"("true")") << true << false << false;
        QTest::newRow("whole number") << QByteArray("1") << false << true << false;
        QTest::newRow("zero") << QByteArray("0") << false << true << false;
        QTest::newRow("real") << QByteArray("-2.5e-3") << false << true << false;
        QTest::newRow("true") << QByteArray("true") << false << false << true;
        QTest::newRow("false") << QByteArray("false") << false << false << true;
        QTest::newRow("null") << QByteArray("null") << false << false << false;
        QTest::newRow("list") << QByteArray("[1]") << false << false << false;
        QTest::newRow("object") << QByteArray("{}") << false << false << false;
    }

    void scalars()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, text);
        QFETCH(bool, real);
        QFETCH(bool, flag);
        const JSONValue parsed = value(input);
        // Returns whether the given callable finished without a JSONCodingError.
        const auto reads = [&](auto read) {
            try {
                read(parsed);
                return true;
            } catch (const JSONCodingError &) {
                return false;
            }
        };
        QCOMPARE(reads([](const JSONValue &v) { (void)RecordCoding::decode<QString>(v); }), text);
        QCOMPARE(reads([](const JSONValue &v) { (void)RecordCoding::decode<double>(v); }), real);
        QCOMPARE(reads([](const JSONValue &v) { (void)RecordCoding::decode<bool>(v); }), flag);
    }

    void valuesReadExactly()
    {
        // ratio 1 is a whole number read into a real, and the "a": 1.0 entry in counts is a whole
        // real read into an integer.
        const Probe probe = readText<Probe>(R"({"count": 3, "ratio": 1, "flag": false, "words": ["a", ""],
            "counts": {"b": 2, "a": 1.0}, "children": [{"name": "x"}], "extra": {"k": [1, "v", null]}})");
        QCOMPARE(probe.count, 3);
        QCOMPARE(probe.ratio, 1.0);
        QCOMPARE(probe.flag, false);
        // The empty string in words is kept as an element; QString() compares equal to an empty
        // QString.
        QCOMPARE(probe.words, (QStringList{u"a"_s, QString()}));
        // QMap orders by key, so the comparison holds whatever order the object listed the entries
        // in.
        QCOMPARE(probe.counts, (QMap<QString, qint64>{{u"a"_s, 1}, {u"b"_s, 2}}));
        QCOMPARE(probe.children, (QList<Child>{{u"x"_s}}));
        QCOMPARE(probe.extra, JSONValue::fromJson(R"({"k": [1, "v", null]})"));
    }

    void nullAndUnknownMembers()
    {
        // A null on every optional member reads as absent. "Count" differs in case from count, so
        // it is an unknown key and is ignored along with "unknown".
        const Probe probe = readText<Probe>(
            R"({"count": 1, "limit": null, "ratio": null, "flag": null, "words": null, "counts": null,
                "children": null, "extra": null, "Count": "x", "unknown": {"deep": [null]}})");
        QCOMPARE(probe, Probe{.count = 1});
        // Absent optional members are left out when writing, so only the required count remains.
        QCOMPARE(text(probe.toJson()), QByteArray(R"({"count":1})"));
    }

    void errorTexts_data()
    {
        // Messages follow one pattern: a path made of the record name, .member, [index] and .key
        // for map entries; then what was expected and what was found; then, in parentheses, the
        // member and the record that declared it. Missing or null required members use a shorter
        // form.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an object") << QByteArray("[]") << int(Kind::TypeMismatch)
                                       << u"Probe: expected a Probe object, found a list"_s;
        QTest::newRow("missing") << QByteArray("{}") << int(Kind::KeyNotFound)
                                 << u"Probe.count: required member \"count\" of Probe is missing"_s;
        QTest::newRow("null") << QByteArray(R"({"count": null})") << int(Kind::ValueNotFound)
                              << u"Probe.count: required member \"count\" of Probe is null"_s;
        QTest::newRow("fraction") << QByteArray(R"({"count": 1.5})") << int(Kind::DataCorrupted)
                                  << u"Probe.count: expected a whole number, found the number 1.5 "
                                     "(member \"count\" of Probe)"_s;
        // The out-of-range number is printed as 9223372036854776000, the form the number takes as
        // a double, even though the range check keeps exact values.
        QTest::newRow("beyond range") << QByteArray(R"({"count": 9223372036854775808})") << int(Kind::DataCorrupted)
                                      << u"Probe.count: expected an integer within the signed 64-bit range, "
                                         "found the number 9223372036854776000 (member \"count\" of Probe)"_s;
        QTest::newRow("flag as number") << QByteArray(R"({"count": 1, "flag": 0})") << int(Kind::TypeMismatch)
                                        << u"Probe.flag: expected true or false, found the number 0 "
                                           "(member \"flag\" of Probe)"_s;
        // A null list element is ValueNotFound with the element's index in the path, even though
        // words itself is optional.
        QTest::newRow("null list element")
            << QByteArray(R"({"count": 1, "words": ["a", null]})") << int(Kind::ValueNotFound)
            << u"Probe.words[1]: expected text, found null (member \"words\" of Probe)"_s;
        // A map entry's key joins the path after a dot, so the failing entry shows as counts.b.
        QTest::newRow("map entry") << QByteArray(R"({"count": 1, "counts": {"a": 1, "b": 1.5}})")
                                   << int(Kind::DataCorrupted)
                                   << u"Probe.counts.b: expected a whole number, found the number 1.5 "
                                      "(member \"counts\" of Probe)"_s;
        QTest::newRow("element not an object")
            << QByteArray(R"({"count": 1, "children": [{"name": "a"}, "b"]})") << int(Kind::TypeMismatch)
            << u"Probe.children[1]: expected a Child object, found text (member \"children\" of Probe)"_s;
        // The path starts at Probe, while the parenthesis names Child, the record that declares
        // the failing member.
        QTest::newRow("member of an element")
            << QByteArray(R"({"count": 1, "children": [{"name": "a"}, {"name": false}]})") << int(Kind::TypeMismatch)
            << u"Probe.children[1].name: expected text, found false (member \"name\" of Child)"_s;
        QTest::newRow("missing in an element")
            << QByteArray(R"({"count": 1, "children": [{}]})") << int(Kind::KeyNotFound)
            << u"Probe.children[0].name: required member \"name\" of Child is missing"_s;
    }

    void errorTexts()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, kind);
        QFETCH(QString, message);
        try {
            (void)readText<Probe>(input);
            QFAIL("should fail to read");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(int(error.kind()), kind);
            // description() must end with the message; anything it adds before it is not pinned
            // here.
            QCOMPARE(error.description().endsWith(message), true);
        }
    }

    void topLevelListNamesTheElement()
    {
        try {
            (void)RecordCoding::decodeList<Child>(value(R"([{"name": "a"}, {"name": 2}])"));
            QFAIL("should fail to read");
        } catch (const JSONCodingError &error) {
            // A top-level list path starts at the index, with no record name in front of it.
            QCOMPARE(error.message(), u"[1].name: expected text, found the number 2 (member \"name\" of Child)"_s);
        }
        // An object is not accepted where a list is expected, while an empty list reads as an
        // empty QList.
        QVERIFY_THROWS_EXCEPTION(JSONCodingError, RecordCoding::decodeList<Child>(value(R"({"name": "a"})")));
        QCOMPARE(RecordCoding::decodeList<Child>(value("[]")), QList<Child>());
    }

    void writing()
    {
        // The integer extremes must be written as exact integers, and 50.0 is written as 50. The
        // empty words list is written as []. flag, counts and children stay unset and so are not
        // written.
        Probe probe{.count = int64Max, .limit = int64Min, .ratio = 50.0, .words = QStringList{}};
        probe.extra = JSONValue::fromJson(R"({"a": null})");
        const QByteArray written = text(probe.toJson());
        QCOMPARE(written,
                 QByteArray(R"({"count":9223372036854775807,"extra":{"a":null},"limit":-9223372036854775808,)"
                            R"("ratio":50,"words":[]})"));
        // Reading the written text gives an equal Probe, so both int64 extremes and the raw extra
        // value survive a round trip.
        QCOMPARE(readText<Probe>(written), probe);
    }

    void nonFiniteRealsAreNotWritten_data()
    {
        QTest::addColumn<double>("number");
        // JSON has no way to write NaN or infinity, so each of these must make writing throw
        // InvalidValue instead of producing text.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void nonFiniteRealsAreNotWritten()
    {
        QFETCH(double, number);
        try {
            (void)Probe{.ratio = number}.toJson();
            QFAIL("should fail to write");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), Kind::InvalidValue);
        }
    }

    // Reading a large library list costs about what Qt's parse of its text costs, not a
    // multiple of it (a loose bound: this only catches an accidental extra pass or copy per
    // element). With simdjson the parse is counted in the reading.
    void largeListReadsQuickly()
    {
        const QByteArray text = summaryListText(10000);
        QElapsedTimer timer;
        // Each measure keeps its minimum over three rounds, which damps one-off pauses.
        qint64 parseNs = std::numeric_limits<qint64>::max();
        qint64 readNs = std::numeric_limits<qint64>::max();
        QList<SongSummary> songs;
        for (int round = 0; round < 3; ++round) {
            timer.start();
            const QJsonValue parsed = JSONText::parse(text);
            parseNs = qMin(parseNs, timer.nsecsElapsed());
            timer.start();
            // With the simdjson source, value(text) parses inside the timed span. Otherwise this
            // round's Qt parse is converted with JSONValue::fromQt, and that conversion counts as
            // reading.
            const JSONValue source = simdjsonSource() ? value(text) : JSONValue::fromQt(parsed);
            QList<SongSummary> decoded = RecordCoding::decodeList<SongSummary>(source);
            readNs = qMin(readNs, timer.nsecsElapsed());
            songs.swap(decoded); // the previous round's list is freed outside the timing
        }
        QCOMPARE(songs.size(), 10000);
        QCOMPARE(songs[9999].id, u"song-9999"_s);
        // Reaching the last entry's nested source_info shows that nested records were read for
        // every entry.
        QCOMPARE(songs[9999].sourceInfo->category, u"culture"_s);
        qInfo("parse %.1f ms, read %.1f ms", parseNs / 1e6, readNs / 1e6);
        QVERIFY2(readNs < 4 * parseNs, "reading is far slower than parsing");
    }
};

QTEST_GUILESS_MAIN(RecordCodingTest)
#include "tst_recordcoding.moc"
