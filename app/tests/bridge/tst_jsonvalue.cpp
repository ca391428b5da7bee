// JSONValue: reading order and limits, equality, compact writing.

#include "bridge/JSONCodingError.h"
#include "bridge/JSONDocument.h"
#include "bridge/JSONValue.h"
#include "bridge/records/RecordCoding.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(JSONValue)
Q_DECLARE_METATYPE(JSONValue::Kind)

class TestJSONValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the raw text, the value it must equal, and the kind it must report. Rows that
    // expect JSONValue(0) for tiny numbers show that underflow reads as zero rather than failing,
    // even inside arrays and objects.
    void readsEachCase_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JSONValue>("expected");
        QTest::addColumn<JSONValue::Kind>("kind");
        using K = JSONValue::Kind;
        // A JSONValue built from 1.0 counts as the expected value for the text "1", so reading a
        // bare integer must compare equal to the double of the same value.
        QTest::newRow("one") << QByteArray("1") << JSONValue(1.0) << K::Number;
        QTest::newRow("fraction") << QByteArray("-0.25") << JSONValue(-0.25) << K::Number;
        QTest::newRow("exponent") << QByteArray("1E+2") << JSONValue(100) << K::Number;
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308")
                                        << JSONValue(std::numeric_limits<double>::max()) << K::Number;
        QTest::newRow("too small to tell from zero") << QByteArray("1e-400") << JSONValue(0) << K::Number;
        QTest::newRow("tiny inside a document")
            << QByteArray(R"j({"a":[-2e-999,"1e-999",3]})j")
            << JSONValue::object({{u"a"_s, JSONValue::array({JSONValue(0), JSONValue(u"1e-999"_s), JSONValue(3)})}})
            << K::Object;
        // Numbers outside strings lose precision the way doubles do: 9007199254740993.0 is 2^53 +
        // 1, which a double cannot hold, so it reads back as 9007199254740992. The same digits
        // inside a string stay exactly as written.
        QTest::newRow("long whole numbers, not inside strings")
            << QByteArray(R"j({"s":"9007199254740993.0","n":9007199254740993.0,"m":-9223372036854775809})j")
            << JSONValue::object({{u"s"_s, JSONValue(u"9007199254740993.0"_s)},
                                  {u"n"_s, JSONValue(9007199254740992.0)},
                                  {u"m"_s, JSONValue(-9223372036854777856.0)}})
            << K::Object;
        QTest::newRow("true") << QByteArray("true") << JSONValue(true) << K::Bool;
        QTest::newRow("false") << QByteArray(" false ") << JSONValue(false) << K::Bool;
        QTest::newRow("digit in a string") << QByteArray(R"j("1")j") << JSONValue(u"1"_s) << K::String;
        QTest::newRow("null") << QByteArray("null") << JSONValue() << K::Null;
        QTest::newRow("array of number, string, null")
            << QByteArray(R"j([1,"a",null])j") << JSONValue::array({JSONValue(1), JSONValue(u"a"_s), JSONValue()})
            << K::Array;
        // The expected object lists its keys in a different order from the text, so the row also
        // relies on object equality ignoring key order.
        QTest::newRow("nested object")
            << QByteArray(R"j({"b":{"c":[true]},"a":"x"})j")
            << JSONValue::object({{u"a"_s, JSONValue(u"x"_s)},
                                  {u"b"_s, JSONValue::object({{u"c"_s, JSONValue::array({JSONValue(true)})}})}})
            << K::Object;
        QTest::newRow("escaped line feed") << QByteArray(R"j("a\nb")j") << JSONValue(u"a\nb"_s) << K::String;
    }

    // Both checks are needed: the kind must match exactly, and the whole value must compare equal,
    // which covers nested members and elements.
    void readsEachCase()
    {
        QFETCH(QByteArray, text);
        QFETCH(JSONValue, expected);
        QFETCH(JSONValue::Kind, kind);
        const JSONValue value = JSONValue::fromJson(text);
        QCOMPARE(value.kind(), kind);
        QVERIFY(value == expected);
    }

    // Out-of-range numbers must fail with exactly the message "Unsupported JSON value". All other
    // broken text only needs its message to contain the given words.
    void refusesUnreadableText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("beyond double range") << QByteArray("1e400") << u"Unsupported JSON value"_s;
        QTest::newRow("beyond negative range") << QByteArray("-1e400") << u"Unsupported JSON value"_s;
        QTest::newRow("beyond range inside an array") << QByteArray("[1, -1.8e308]") << u"Unsupported JSON value"_s;
        QTest::newRow("beyond range after a tiny one")
            << QByteArray(R"j({"a":1e-999,"b":2e308})j") << u"Unsupported JSON value"_s;
        // The out-of-range text sits inside a string, so it is not a number and must not cause the
        // range error. The stray '-' that follows is what makes the text invalid.
        QTest::newRow("number in a string is no number") << QByteArray(R"j(["1e400", -])j") << u"not valid JSON"_s;
        QTest::newRow("malformed number") << QByteArray("[1e]") << u"not valid JSON"_s;
        QTest::newRow("bad text after a long number")
            << QByteArray("[9223372036854775807.0, -]") << u"not valid JSON"_s;
        // The explicit length of 7 keeps the NUL byte and the rest of the text. Without it the
        // array would end at the NUL and the row would test a different input.
        QTest::newRow("NUL between tokens") << QByteArray("[1,\0 2]", 7) << u"not valid JSON"_s;
        QTest::newRow("empty") << QByteArray() << u"not valid JSON"_s;
        QTest::newRow("two values") << QByteArray("1 2") << u"not valid JSON"_s;
        QTest::newRow("garbage after") << QByteArray("{} x") << u"not valid JSON"_s;
        // Both rows nest arrays past the limit. The second row shows that very deep input is
        // refused with the same message instead of being read level by level.
        QTest::newRow("nested 1025 deep")
            << QByteArray(QByteArray(1025, '[') + QByteArray(1025, ']')) << u"too deeply nested"_s;
        QTest::newRow("nested 100,000 deep")
            << QByteArray(QByteArray(100000, '[') + QByteArray(100000, ']')) << u"too deeply nested"_s;
    }

    // Every refusal must be a JSONCodingError of kind DataCorrupted. Reaching QFAIL means the text
    // was read without an error.
    void refusesUnreadableText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        try {
            JSONValue::fromJson(text);
            QFAIL("read should have failed");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::DataCorrupted);
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            // The range error is compared in full so that it cannot carry extra text; the other
            // messages are only checked for the substring.
            if (message == u"Unsupported JSON value"_s)
                QCOMPARE(error.message(), message);
        }
    }

    // 1024 levels is the deepest nesting that is read. One more level, as in the 1025 row above,
    // is refused.
    void readsDeepButAllowedNesting()
    {
        const QByteArray text = QByteArray(1024, '[') + QByteArray(1024, ']');
        const JSONValue value = JSONValue::fromJson(text);
        QCOMPARE(value.kind(), JSONValue::Kind::Array);
    }

    // Each pair is compared in both orders by the test below, so every row also checks that
    // equality is symmetric.
    void equality_data()
    {
        QTest::addColumn<JSONValue>("a");
        QTest::addColumn<JSONValue>("b");
        QTest::addColumn<bool>("equal");
        const double nan = std::nan("");
        // NaN never equals itself, even when both sides hold the same NaN. The "NaN deep inside"
        // row shows this carries through to arrays.
        QTest::newRow("NaN is not itself") << JSONValue(nan) << JSONValue(nan) << false;
        QTest::newRow("integer and whole double") << JSONValue::fromJson("50") << JSONValue(50.0) << true;
        QTest::newRow("number and string") << JSONValue(1) << JSONValue(u"1"_s) << false;
        QTest::newRow("bool and number") << JSONValue(true) << JSONValue(1) << false;
        QTest::newRow("null and null") << JSONValue() << JSONValue(nullptr) << true;
        // A null value and an empty string are different kinds and never compare equal.
        QTest::newRow("null and empty string") << JSONValue() << JSONValue(QString()) << false;
        QTest::newRow("key order does not matter")
            << JSONValue::fromJson(R"j({"a":1,"b":[2]})j") << JSONValue::fromJson(R"j({"b":[2],"a":1})j") << true;
        QTest::newRow("extra key") << JSONValue::fromJson(R"j({"a":1})j") << JSONValue::fromJson(R"j({"a":1,"b":2})j")
                                   << false;
        QTest::newRow("element order matters") << JSONValue::fromJson("[1,2]") << JSONValue::fromJson("[2,1]") << false;
        QTest::newRow("NaN deep inside") << JSONValue::array({JSONValue(nan)}) << JSONValue::array({JSONValue(nan)})
                                         << false;
        QTest::newRow("nested equal")
            << JSONValue::fromJson(R"j([{"x":[null,true,"s",0.5]}])j")
            << JSONValue::array({JSONValue::object(
                   {{u"x"_s, JSONValue::array({JSONValue(), JSONValue(true), JSONValue(u"s"_s), JSONValue(0.5)})}})})
            << true;
    }

    // Checking a != b alongside a == b catches an inequality operator that disagrees with
    // equality.
    void equality()
    {
        QFETCH(JSONValue, a);
        QFETCH(JSONValue, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        QCOMPARE(a != b, !equal);
    }

    // Output is compact, with no spaces between tokens. A whole double such as 50.0 is written
    // without a fraction.
    void writesCompactText_data()
    {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole number") << JSONValue(50.0) << QByteArray("50");
        QTest::newRow("fraction") << JSONValue(0.5) << QByteArray("0.5");
        QTest::newRow("negative whole") << JSONValue(-3) << QByteArray("-3");
        QTest::newRow("string with controls")
            << JSONValue(u"a\nb\r\t\u0001\"\\"_s) << QByteArray("\"a\\nb\\r\\t\\u0001\\\"\\\\\"");
        QTest::newRow("null") << JSONValue() << QByteArray("null");
        QTest::newRow("bool") << JSONValue(false) << QByteArray("false");
        QTest::newRow("object") << JSONValue::object({{u"limit"_s, 50}}) << QByteArray(R"j({"limit":50})j");
        QTest::newRow("array") << JSONValue::array({JSONValue(1), JSONValue(), JSONValue(u"x"_s)})
                               << QByteArray(R"j([1,null,"x"])j");
    }

    // After the exact text check, the text is read back to confirm that writing and reading
    // round-trip to an equal value.
    void writesCompactText()
    {
        QFETCH(JSONValue, value);
        QFETCH(QByteArray, text);
        QCOMPARE(value.toJson(), text);
        QVERIFY(JSONValue::fromJson(text) == value);
    }

    // A non-finite number anywhere in the value, however deeply nested, makes the whole value
    // unwritable.
    void writingNonFiniteFails_data()
    {
        QTest::addColumn<JSONValue>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << JSONValue(std::nan(""));
        QTest::newRow("infinity") << JSONValue(inf);
        QTest::newRow("minus infinity in an array") << JSONValue::array({JSONValue(1), JSONValue(-inf)});
        QTest::newRow("NaN deep in an object") << JSONValue::object(
            {{u"a"_s, JSONValue::object({{u"b"_s, JSONValue::array({JSONValue(std::nan(""))})}})}});
    }

    // isWritable() must predict the failure before writing is tried. toJson() must then throw
    // InvalidValue rather than produce text.
    void writingNonFiniteFails()
    {
        QFETCH(JSONValue, value);
        QVERIFY(!value.isWritable());
        try {
            value.toJson();
            QFAIL("write should have failed");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::InvalidValue);
        }
    }

    // integerValue() gives a qint64 only for a whole number that fits. It is empty for fractions,
    // for numbers outside the qint64 range, and for strings and bools.
    void integerValue_data()
    {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("zero") << JSONValue::fromJson("0") << std::optional<qint64>(0);
        QTest::newRow("one") << JSONValue(1.0) << std::optional<qint64>(1);
        QTest::newRow("negative") << JSONValue::fromJson("-32000") << std::optional<qint64>(-32000);
        QTest::newRow("largest") << JSONValue::fromJson("9223372036854775807")
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest") << JSONValue::fromJson("-9223372036854775808")
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // 9223372036854775808 is one past the qint64 maximum, so it has no integer value even
        // though a double could hold it.
        QTest::newRow("one past largest") << JSONValue::fromJson("9223372036854775808") << std::optional<qint64>();
        QTest::newRow("fraction") << JSONValue(1.5) << std::optional<qint64>();
        // A fraction part of zero still counts as whole, so "2.0" gives 2 and
        // "9223372036854775807.0" gives the qint64 maximum exactly.
        QTest::newRow("whole written with fraction") << JSONValue::fromJson("2.0") << std::optional<qint64>(2);
        QTest::newRow("largest written with fraction") << JSONValue::fromJson("9223372036854775807.0")
                                                       << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // 9.007199254740993E+15 is 2^53 + 1, which a double rounds away. The expected exact
        // integer shows that integerValue() works from the written digits, even with an exponent.
        QTest::newRow("beyond 2^53 with exponent")
            << JSONValue::fromJson("[9.007199254740993E+15]").at(0) << std::optional<qint64>(9007199254740993);
        QTest::newRow("one below smallest") << JSONValue::fromJson("-9223372036854775809") << std::optional<qint64>();
        // The same digits in the string member "s" must not be mistaken for the number in "n". "n"
        // still has no integer value because it is below the qint64 minimum.
        QTest::newRow("one below smallest in a document")
            << JSONValue::fromJson(R"j({"s":"-9223372036854775809","n":-9223372036854775809})j").member(u"n"_s).value()
            << std::optional<qint64>();
        // The long fractional number before it must not change the second element, which must
        // still give exactly 1.
        QTest::newRow("short digit runs untouched")
            << JSONValue::fromJson("[123456789012345.5,1.0]").at(1) << std::optional<qint64>(1);
        QTest::newRow("string") << JSONValue(u"1"_s) << std::optional<qint64>();
        QTest::newRow("bool") << JSONValue(true) << std::optional<qint64>();
    }

    void integerValue()
    {
        QFETCH(JSONValue, value);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(value.integerValue(), expected);
    }

    // simdjson's document reads every text it takes exactly as Qt's reader does (values,
    // written text, numbers, error texts of the record readers), and declines what only one
    // of the two readers accepts.
    void documentReadsAsQtReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("taken");
        // The lambda only adds a row, keeping each case on one line. The text is built from a C
        // string, so it ends at the first NUL byte.
        const auto row = [](const char *name, QByteArray text, bool taken) { QTest::newRow(name) << text << taken; };
        row("integer", "1", true);
        row("fraction", "-0.25", true);
        row("exponent", "1E+2", true);
        row("largest double", "1.7976931348623157e308", true);
        row("subnormal", "[1.5e-320]", true);
        row("too small to tell from zero", "1e-400", true);
        row("negative, too small to tell from zero", "[-1e-400, -2e-999]", true);
        // Several spellings of zero are read by both readers, and the comparisons below require
        // them to give the same value and written text.
        row("negative zeros", "[-0.0, -0, 0.0, -0e5]", true);
        row("whole reals", "[120.0, 1e18, -1e19, 1e19, 1e300]", true);
        row("long whole numbers", R"j({"s":"9007199254740993.0","n":9007199254740993.0,"e":9.007199254740993E+15})j",
            true);
        row("int64 limits", "[9223372036854775807, -9223372036854775808, 9223372036854775807.0]", true);
        row("unsigned 64-bit", "[18446744073709551615, 9223372036854775808]", true);
        row("beyond 64 bits", "[123456789012345678901234567890]", false);
        row("just below int64 min", R"j({"n":-9223372036854775809})j", false);
        row("beyond double range", "[1e400]", false);
        // With a repeated key, the last occurrence must win in both readers. Here that gives "a"
        // as {"c":2} and "b" as null.
        row("repeated key keeps the last", R"j({"a":1,"b":[],"a":{"c":2},"b":null})j", true);
        row("escapes and a surrogate pair", "[\"a\\nb\\t\\\"\\\\\\/\\u00e9\\ud83d\\ude00\\u0000\", \"\\u0041\"]", true);
        row("non-ASCII keys", "{\"\xc3\xa9\":1,\"\\u00e9x\":2}", true);
        row("whitespace around", " \t{\"a\" : [ 1 , 2 ] }\r\n", true);
        row("nested 1024 deep", QByteArray(1024, '[') + QByteArray(1024, ']'), true);
        // Objects nested 1024 deep are declined by the document, although arrays of the same depth
        // are taken. For a declined text, only the refusal is checked.
        row("objects nested 1024 deep", QByteArray("{\"a\":").repeated(1024) + "1" + QByteArray(1024, '}'), false);
        row("nested 1025 deep", QByteArray(1025, '[') + QByteArray(1025, ']'), false);
        row("byte-order mark", "\xef\xbb\xbf{\"a\":1}", false);
        row("raw tab in a string", "[\"a\tb\"]", false);
        row("lone surrogate", R"j(["\ud800"])j", false);
        row("invalid UTF-8", "[\"\xed\xa0\x80\"]", false);
        row("garbage after", "{} x", false);
        row("not JSON", "this is not json", false);
        row("empty", "", false);
    }

    // A null document means the text was declined, which must match the row's "taken" flag.
    // Nothing more is compared for a declined text.
    void documentReadsAsQtReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        const std::shared_ptr<const JSONDocument> document = JSONDocument::parse(text);
        QCOMPARE(bool(document), taken);
        if (!document)
            return;
        const JSONValue qt = JSONValue::fromJson(text);
        const JSONValue fast = JSONValue::fromNode(document->root());
        // A value built from a document node must keep that node, so the comparisons below
        // exercise the node-backed path and not a converted copy.
        QVERIFY(fast.node());
        QCOMPARE(fast.kind(), qt.kind());
        QCOMPARE(fast.toJson(), qt.toJson());
        QVERIFY(fast == qt);
        QCOMPARE(fast.size(), qt.size());
        // Every element or member, through the node and through the record readers' texts.
        QList<std::pair<JSONValue, JSONValue>> pairs{{fast, qt}};
        if (qt.isArray()) {
            // Elements are collected from the document's own node, not from the value, so the
            // node's element listing is checked against Qt's array as well.
            QVarLengthArray<JSONNode, 16> nodes;
            document->root().elements(nodes);
            QCOMPARE(nodes.size(), qt.size());
            for (qsizetype i = 0; i < nodes.size(); ++i)
                pairs.append({JSONValue::fromNode(nodes[i]), qt.at(i)});
        } else if (qt.isObject()) {
            // Keys come from Qt's object, so with repeated keys each key appears once and its
            // member is looked up on both sides.
            const QStringList keys = qt.qt().toObject().keys();
            for (const QString &key : keys)
                pairs.append({fast.member(key).value(), qt.member(key).value()});
        }
        // The lambda returns the error message, or an empty string when decoding succeeds.
        // Comparing the results requires both readers to fail with identical messages or both to
        // succeed.
        const auto failure = [](auto read) {
            try {
                read();
            } catch (const JSONCodingError &error) {
                return error.message();
            }
            return QString();
        };
        for (const auto &[a, b] : pairs) {
            QCOMPARE(a.kind(), b.kind());
            QCOMPARE(a.toJson(), b.toJson());
            QCOMPARE(a.numberValue(), b.numberValue());
            QCOMPARE(a.integerValue(), b.integerValue());
            QCOMPARE(a.stringValue(), b.stringValue());
            QCOMPARE(a.boolValue(), b.boolValue());
            QCOMPARE(failure([&] { (void)RecordCoding::decode<QString>(a); }),
                     failure([&] { (void)RecordCoding::decode<QString>(b); }));
            QCOMPARE(failure([&] { (void)RecordCoding::decode<qint64>(a); }),
                     failure([&] { (void)RecordCoding::decode<qint64>(b); }));
            QCOMPARE(failure([&] { (void)RecordCoding::decode<bool>(a); }),
                     failure([&] { (void)RecordCoding::decode<bool>(b); }));
        }
    }

    // A value backed by a document node is copied into its own storage on the first change. The
    // document and other copies stay unchanged.
    void documentValueConvertsOnChange()
    {
        const std::shared_ptr<const JSONDocument> document = JSONDocument::parse(R"j({"a":[1,2],"b":"x"})j");
        JSONValue value = JSONValue::fromNode(document->root());
        const JSONValue copy = value;
        value.insert(u"c"_s, JSONValue(true));
        // After the insert the value no longer refers to the node, because it now owns its changed
        // content.
        QVERIFY(!value.node());
        QCOMPARE(value.toJson(), QByteArray(R"j({"a":[1,2],"b":"x","c":true})j"));
        QCOMPARE(copy.toJson(), QByteArray(R"j({"a":[1,2],"b":"x"})j"));
        JSONValue list = copy.member(u"a"_s).value();
        list.append(JSONValue(3));
        QCOMPARE(list.toJson(), QByteArray("[1,2,3]"));
        // Appending to the member taken from the copy must not reach back into the copy, so its
        // array still has two elements.
        QCOMPARE(copy.member(u"a"_s)->size(), 2);
    }

    void readsInPlaceWithoutCopy()
    {
        // A document read from a view of a larger buffer: only the view's bytes count.
        const QByteArray buffer = R"j({"a":1}{"b":2})j";
        // The view's first 7 bytes are exactly {"a":1}. The whole buffer holds two values, which
        // reading refuses, as the "two values" row shows.
        const JSONValue value = JSONValue::fromJson(QByteArrayView(buffer).first(7));
        QVERIFY(value == JSONValue::object({{u"a"_s, 1}}));
    }
};

// The test runs without a GUI application object, since only the core event loop and QTest are
// needed.
QTEST_GUILESS_MAIN(TestJSONValue)
#include "tst_jsonvalue.moc"
