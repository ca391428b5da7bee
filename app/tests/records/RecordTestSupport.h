#pragma once

// Shared pieces of the record tests: fixtures, editing a value at a path, the data-driven
// member table that removes or replaces one member at a time, and the two sources every
// test reads from (Qt's reader and simdjson's, chosen by the global data row).

#include "bridge/JSONCodingError.h"
#include "bridge/JSONDocument.h"
#include "bridge/JSONValue.h"
#include "bridge/records/RecordCoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace RecordTest {

using Kind = JSONCodingError::Kind;
constexpr int Reads = -1;

inline QJsonValue json(QByteArrayView text)
{
    return JSONText::parse(text);
}

// The global data of every record test: each test runs once per source.
inline void addSourceRows()
{
    QTest::addColumn<bool>("simdjson");
    QTest::newRow("qt") << false;
    QTest::newRow("simdjson") << true;
}

inline bool simdjsonSource()
{
    QFETCH_GLOBAL(bool, simdjson);
    return simdjson;
}

// The text as the current source reads it: a Qt value, or a node of a document parsed by
// simdjson (text that simdjson declines is read by Qt's reader, as the client does).
inline JSONValue value(QByteArrayView text)
{
    if (simdjsonSource()) {
        if (const std::shared_ptr<const JSONDocument> document = JSONDocument::parse(text))
            return JSONValue::fromNode(document->root());
    }
    return JSONValue::fromQt(JSONText::parse(text));
}

// A Qt value as the current source reads it (for simdjson, written out and parsed again).
inline JSONValue valueOf(const QJsonValue &qt)
{
    return simdjsonSource() ? value(JSONText::write(qt)) : JSONValue::fromQt(qt);
}

template <typename T>
T read(const QJsonValue &qt)
{
    return RecordCoding::decode<T>(valueOf(qt));
}

template <typename T>
T readText(QByteArrayView text)
{
    return RecordCoding::decode<T>(value(text));
}

inline QByteArray fixtureText(const QString &name)
{
    QFile file(QString::fromUtf8(LYRANTIS_TEST_DIR "/records/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline QJsonValue fixture(const QString &name)
{
    return json(fixtureText(name));
}

// `root` with the value at `path` (object keys, or array indices as digits) replaced,
// or removed when `replacement` is empty.
inline QJsonValue edited(const QJsonValue &root, QStringList path, const std::optional<QJsonValue> &replacement)
{
    const QString head = path.takeFirst();
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const qsizetype index = head.toInt();
        if (!path.isEmpty())
            array[index] = edited(array.at(index), path, replacement);
        else if (replacement)
            array[index] = *replacement;
        else
            array.removeAt(index);
        return array;
    }
    QJsonObject object = root.toObject();
    if (!path.isEmpty())
        object[head] = edited(object.value(head), path, replacement);
    else if (replacement)
        object[head] = *replacement;
    else
        object.remove(head);
    return object;
}

inline QJsonValue at(const QJsonValue &root, const QStringList &path)
{
    QJsonValue value = root;
    for (const QString &step : path)
        value = value.isArray() ? value.toArray().at(step.toInt()) : value.toObject().value(step);
    return value;
}

// "structure", "1", "lyrics" → "structure[1].lyrics"
inline QString location(const QStringList &path)
{
    QString text;
    for (const QString &step : path) {
        bool isIndex = false;
        step.toInt(&isIndex);
        if (isIndex)
            text += u'[' + step + u']';
        else
            text += (text.isEmpty() ? QString() : u"."_s) + step;
    }
    return text;
}

enum class Type { Text, Integer, Real, Flag, TextList, RecordList, Record, IntegerMap };

struct Member
{
    const char *key;
    Type type;
    bool required;
};

struct Mutation
{
    const char *label;
    QByteArray text; // JSON text of the new value; empty removes the member
    int expected; // Reads, or the JSONCodingError::Kind of the failure
};

inline QList<Mutation> mutationsFor(const Member &member)
{
    QList<Mutation> list{
        {"missing", QByteArray(), member.required ? int(Kind::KeyNotFound) : Reads},
        {"null", "null", member.required ? int(Kind::ValueNotFound) : Reads},
    };
    const int wrong = int(Kind::TypeMismatch);
    const int bad = int(Kind::DataCorrupted);
    switch (member.type) {
    case Type::Text:
        list +=
            {{"number", "5", wrong}, {"flag", "true", wrong}, {"list", R"(["x"])", wrong}, {"empty", R"("")", Reads}};
        break;
    case Type::Integer:
        list += {{"whole as real", "12.0", Reads},
                 {"fraction", "12.5", bad},
                 {"int64 max", "9223372036854775807", Reads},
                 {"beyond 64 bits", "9223372036854775808", bad},
                 {"text", R"("12")", wrong},
                 {"flag", "true", wrong}};
        break;
    case Type::Real:
        list += {{"whole", "1", Reads}, {"text", R"("0.5")", wrong}, {"flag", "false", wrong}};
        break;
    case Type::Flag:
        list +=
            {{"false", "false", Reads}, {"one", "1", wrong}, {"zero", "0", wrong}, {"text true", R"("true")", wrong}};
        break;
    case Type::TextList:
        list += {{"empty list", "[]", Reads},
                 {"null element", R"(["a", null])", int(Kind::ValueNotFound)},
                 {"number element", R"(["a", 5])", wrong},
                 {"text", R"("a")", wrong}};
        break;
    case Type::RecordList:
        list += {{"empty list", "[]", Reads},
                 {"number element", "[5]", wrong},
                 {"object", "{}", wrong},
                 {"text", R"("x")", wrong}};
        break;
    case Type::Record:
        list += {{"text", R"("x")", wrong}, {"list", "[]", wrong}, {"number", "0", wrong}};
        break;
    case Type::IntegerMap:
        list += {{"empty map", "{}", Reads},
                 {"fraction value", R"({"Person": 2.5})", bad},
                 {"text value", R"({"Person": "2"})", wrong},
                 {"list", "[]", wrong}};
        break;
    }
    return list;
}

// A record somewhere inside a fixture, and how to read the fixture's outermost value.
struct RecordSpec
{
    QString record;
    QString fixture;
    QStringList path; // where the record's object lies in the fixture
    std::function<void(const JSONValue &)> read;
    std::function<bool(const JSONValue &, const JSONValue &)> same;
    QList<Member> members;
};

// Outer is what the fixture as a whole reads as: a record or a QList of records.
template <typename Outer>
RecordSpec spec(const char *record, const char *fixtureName, QStringList path, QList<Member> members)
{
    return RecordSpec{
        QLatin1String(record),
        QLatin1String(fixtureName),
        std::move(path),
        [](const JSONValue &value) { (void)RecordCoding::decode<Outer>(value); },
        [](const JSONValue &a, const JSONValue &b) {
            return RecordCoding::decode<Outer>(a) == RecordCoding::decode<Outer>(b);
        },
        std::move(members),
    };
}

inline void addMemberRows(const QList<RecordSpec> &specs)
{
    QTest::addColumn<int>("specIndex");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<int>("expected");
    for (qsizetype i = 0; i < specs.size(); ++i) {
        for (const Member &member : specs[i].members) {
            for (const Mutation &mutation : mutationsFor(member)) {
                QTest::addRow("%s.%s %s", qPrintable(specs[i].record), member.key, mutation.label)
                    << int(i) << QString::fromLatin1(member.key) << mutation.text << mutation.expected;
            }
        }
    }
}

// `root` with the value at `path` replaced by the JSON text `replacement` (removed when empty),
// as the current source reads it. The replacement reaches simdjson as written.
inline JSONValue editedValue(const QJsonValue &root, const QStringList &path, const QByteArray &replacement)
{
    if (replacement.isEmpty())
        return valueOf(edited(root, path, std::nullopt));
    if (!simdjsonSource())
        return JSONValue::fromQt(edited(root, path, json(replacement)));
    const QString marker = u"@@replacement@@"_s;
    QByteArray text = JSONText::write(edited(root, path, QJsonValue(marker)));
    text.replace(QByteArray('"' + marker.toUtf8() + '"'), replacement);
    return value(text);
}

// One row: the fixture with one member removed or replaced reads (null equal to absent), or
// fails whole with the expected kind and a message naming the member, its record and path.
inline void checkMemberRow(const QList<RecordSpec> &specs)
{
    QFETCH(int, specIndex);
    QFETCH(QString, key);
    QFETCH(QByteArray, replacement);
    QFETCH(int, expected);
    const RecordSpec &s = specs.at(specIndex);

    const QJsonValue original = fixture(s.fixture);
    QVERIFY2(at(original, s.path).toObject().contains(key), "the fixture must hold the member");
    try {
        s.read(value(fixtureText(s.fixture)));
    } catch (const JSONCodingError &error) {
        QFAIL(qPrintable(u"the fixture must read: "_s + error.description()));
    }

    const QStringList path = s.path + QStringList{key};
    const JSONValue changed = editedValue(original, path, replacement);

    if (expected == Reads) {
        try {
            s.read(changed);
        } catch (const JSONCodingError &error) {
            QFAIL(qPrintable(u"should read, failed: "_s + error.description()));
        }
        if (replacement == "null")
            QVERIFY2(s.same(changed, editedValue(original, path, QByteArray())), "null must read as absent");
        return;
    }
    try {
        s.read(changed);
    } catch (const JSONCodingError &error) {
        QCOMPARE(int(error.kind()), expected);
        const QString message = error.message();
        QVERIFY2(message.contains(u'"' + key + u'"'), qPrintable(message));
        QVERIFY2(message.contains(s.record), qPrintable(message));
        QVERIFY2(message.contains(location(path)), qPrintable(message));
        return;
    }
    QFAIL("should fail to read");
}

// Compact text of a value, with members in a fixed order, for exact comparisons.
inline QByteArray text(const QJsonValue &value)
{
    return JSONText::write(value);
}

} // namespace RecordTest
