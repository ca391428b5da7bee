// The chat records and the sessions file format, both ways.

#include "bridge/JSONCodingError.h"
#include "chat/core/ChatConversation.h"
#include "chat/core/ChatFileFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads a file from the test fixtures folder. A missing file aborts the whole run with qFatal
// instead of failing one test.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(LYRANTIS_TEST_DIR "/chat/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Parses an ISO date that may carry milliseconds and a zone, then converts it to UTC, so values
// with different offsets compare equal.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

ChatMessage message(ChatMessage::Role role, const QString &content)
{
    return ChatMessage(role, content);
}

} // namespace

class TestChatFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newSession()
    {
        // A new session gets the default title, no messages, equal created and updated times, the
        // agent it was given, and a non-null id.
        const ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
        QCOMPARE(conversation.title, u"New Song Session"_s);
        QVERIFY(conversation.messages.isEmpty());
        QCOMPARE(conversation.createdAt, conversation.updatedAt);
        QCOMPARE(conversation.agentId, std::optional(u"tevrin"_s));
        QVERIFY(!conversation.id.isNull());
        // A second session, made even with no agent, gets a different id.
        QVERIFY(conversation.id != ChatConversation::create(std::nullopt).id);
    }

    void titling_data()
    {
        QTest::addColumn<QString>("startTitle");
        QTest::addColumn<QStringList>("roles"); // "u", "a" or "s" for each message
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QString>("title");

        // This gives eighty characters, so the title must be cut to the first fifty.
        const QString eighty = u"0123456789"_s.repeated(8);
        QTest::newRow("80 characters give the first 50")
            << u"New Song Session"_s << QStringList{u"u"_s} << QStringList{eighty} << eighty.left(50);
        QTest::newRow("10 characters give the whole text")
            << u"New Song Session"_s << QStringList{u"u"_s} << QStringList{u"Short text"_s} << u"Short text"_s;
        // A family emoji is five code points (eight UTF-16 units) and counts as one character.
        const QString family = u"\U0001F469\u200D\U0001F469\u200D\U0001F467"_s;
        // Sixty x's follow the emoji, and the title is the emoji plus 49 x's. That makes fifty
        // characters with the emoji counted as one, not as its UTF-16 units.
        QTest::newRow("an emoji counts as one character")
            << u"New Song Session"_s << QStringList{u"u"_s} << QStringList{family + QString(60, u'x')}
            << family + QString(49, u'x');
        // The text is taken as it stands, with no trimming of spaces and no joining of lines.
        QTest::newRow("line breaks and blanks are kept")
            << u"New Song Session"_s << QStringList{u"u"_s} << QStringList{u" two\nlines "_s} << u" two\nlines "_s;
        // An assistant message first does not block titling, so the user message at the second
        // position becomes the title.
        QTest::newRow("a user message second titles after an assistant one")
            << u"New Song Session"_s << QStringList{u"a"_s, u"u"_s} << QStringList{u"Hello"_s, u"Rain song"_s}
            << u"Rain song"_s;
        // When the first user message comes third, after an assistant and a system message, the
        // default title stays.
        QTest::newRow("a user message third leaves the title")
            << u"New Song Session"_s << QStringList{u"a"_s, u"s"_s, u"u"_s}
            << QStringList{u"Hello"_s, u"note"_s, u"Rain song"_s} << u"New Song Session"_s;
        QTest::newRow("a titled session keeps its title")
            << u"Rain song"_s << QStringList{u"u"_s, u"a"_s, u"u"_s}
            << QStringList{u"Rain song"_s, u"Sure"_s, u"Make it sadder"_s} << u"Rain song"_s;
        // The first user message matches the default title, so the title looks unchanged and the
        // second user message still sets it.
        QTest::newRow("a first message equal to the default title leaves titling open")
            << u"New Song Session"_s << QStringList{u"u"_s, u"u"_s} << QStringList{u"New Song Session"_s, u"Sea song"_s}
            << u"Sea song"_s;
        QTest::newRow("an assistant message never titles")
            << u"New Song Session"_s << QStringList{u"a"_s} << QStringList{u"Hello"_s} << u"New Song Session"_s;
    }

    // Adds the row's messages in order to a fresh session whose title is set to the row's start
    // title, then checks the resulting title. It also checks that every message was appended, with
    // the last one at the end.
    void titling()
    {
        QFETCH(QString, startTitle);
        QFETCH(QStringList, roles);
        QFETCH(QStringList, contents);
        QFETCH(QString, title);

        ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
        conversation.title = startTitle;
        for (qsizetype i = 0; i < roles.size(); ++i) {
            // Any code other than "u" or "a" is taken as a system message.
            const auto role = roles[i] == u"u"_s ? ChatMessage::Role::user
                : roles[i] == u"a"_s             ? ChatMessage::Role::assistant
                                                 : ChatMessage::Role::system;
            conversation.addMessage(message(role, contents[i]));
        }
        QCOMPARE(conversation.title, title);
        QCOMPARE(conversation.messages.size(), roles.size());
        QCOMPARE(conversation.messages.last().content, contents.last());
    }

    void addingMarksTheSessionUpdated()
    {
        ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
        // Both times are moved back to 2020, so a later updatedAt shows that addMessage set it to
        // the current time while leaving createdAt alone.
        conversation.createdAt = conversation.updatedAt = utc(u"2020-01-01T00:00:00Z"_s);
        conversation.addMessage(message(ChatMessage::Role::user, u"hi"_s));
        QVERIFY(conversation.updatedAt > utc(u"2024-01-01T00:00:00Z"_s));
        QCOMPARE(conversation.createdAt, utc(u"2020-01-01T00:00:00Z"_s));
    }

    // apiMessages drops system messages and keeps the others in order, each as a role and content
    // pair with lower-case role names.
    void apiMessagesSkipSystemMessages()
    {
        ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
        conversation.addMessage(message(ChatMessage::Role::system, u"setup"_s));
        conversation.addMessage(message(ChatMessage::Role::user, u"Write about rain"_s));
        conversation.addMessage(message(ChatMessage::Role::system, u"note"_s));
        conversation.addMessage(message(ChatMessage::Role::assistant, u"Verse one"_s));
        const QList<QHash<QString, QString>> expected{{{u"role"_s, u"user"_s}, {u"content"_s, u"Write about rain"_s}},
                                                      {{u"role"_s, u"assistant"_s}, {u"content"_s, u"Verse one"_s}}};
        QCOMPARE(conversation.apiMessages(), expected);
    }

    // Message equality compares more than role and content: the timestamp and the id count too.
    void messageEquality()
    {
        const ChatMessage a = message(ChatMessage::Role::user, u"same"_s);
        ChatMessage b = a;
        QCOMPARE(a, b);
        // A single millisecond of difference in the timestamp makes two messages unequal.
        b.timestamp = b.timestamp.addMSecs(1);
        QVERIFY(a != b);
        // A newly made message with the same role and content gets its own id, so it differs from
        // a.
        QVERIFY(message(ChatMessage::Role::user, u"same"_s) != a); // a fresh id
    }

    // The fixture holds three sessions that vary in agentId form, zone offset and text escapes.
    // All three must be read.
    void readsTheFileTolerantly()
    {
        const QList<ChatConversation> sessions = ChatFileFormat::read(fixture(u"sessions.json"_s));
        QCOMPARE(sessions.size(), 3);
        // Reading keeps the file's order; the store sorts.
        QCOMPARE(sessions[0].title, u"Morning song"_s);
        QCOMPARE(sessions[0].id, QUuid(u"{6f1c2b7e-0d4a-4c5e-9b1f-2a3b4c5d6e01}"_s));
        QCOMPARE(sessions[0].agentId, std::nullopt); // null
        QCOMPARE(sessions[2].agentId, std::nullopt); // absent
        QCOMPARE(sessions[1].agentId, std::optional(u"tevrin"_s));

        // Offsets are turned into UTC; lower-case UUID digits are read.
        QCOMPARE(sessions[1].updatedAt, utc(u"2024-03-01T12:00:00Z"_s));
        QCOMPARE(sessions[2].updatedAt, utc(u"2024-03-01T11:00:00Z"_s));
        const QList<ChatMessage> &messages = sessions[1].messages;
        QCOMPARE(messages.size(), 3);
        // The expected UUID is written in upper case, while the file holds lower-case digits;
        // QUuid compares values, so both forms are equal.
        QCOMPARE(messages[1].id, QUuid(u"{A1B2C3D4-0000-4000-8000-000000000002}"_s));
        QCOMPARE(messages[1].timestamp, utc(u"2024-03-01T11:59:30Z"_s));
        QCOMPARE(messages[1].role, ChatMessage::Role::assistant);
        // The expected content includes an ellipsis and a newline.
        QCOMPARE(messages[1].content, u"Here is a verse\u2026\nSecond line"_s);
        QCOMPARE(messages[0].content, u"A song about trains/rain"_s);
        QCOMPARE(messages[2].role, ChatMessage::Role::system);
    }

    // Each row is a text that read must reject as a whole. One bad field anywhere fails the entire
    // file, rather than only skipping that session.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("text");

        const QByteArray message =
            R"({"id": "A1B2C3D4-0000-4000-8000-000000000001", "role": "user", "content": "hi", "timestamp": "2024-03-01T11:59:00Z"})";
        // Builds a one-session array from raw JSON pieces. An extra piece, if given, must start
        // with a comma, since it goes just before the closing brace.
        const auto session = [](const QByteArray &id, const QByteArray &title, const QByteArray &messages,
                                const QByteArray &updated, const QByteArray &extra = {}) -> QByteArray {
            return "[{\"id\": " + id + ", \"title\": " + title + ", \"messages\": " + messages
                + ", \"createdAt\": \"2024-03-01T09:00:00Z\", \"updatedAt\": " + updated + extra + "}]";
        };
        const QByteArray id = R"("6F1C2B7E-0D4A-4C5E-9B1F-2A3B4C5D6E01")";
        const QByteArray updated = R"("2024-03-01T10:00:00Z")";
        // Wraps one message text as the only message of an otherwise valid session.
        const auto withMessage = [&](const QByteArray &m) -> QByteArray {
            return session(id, "\"t\"", "[" + m + "]", updated);
        };

        QTest::newRow("the fixture: one bad role among good sessions") << fixture(u"unreadable.json"_s);
        QTest::newRow("not JSON") << QByteArray("[{\"id\": ");
        QTest::newRow("an object instead of an array") << QByteArray("{}");
        QTest::newRow("missing title") << QByteArray(R"([{"id": "6F1C2B7E-0D4A-4C5E-9B1F-2A3B4C5D6E01", "messages": [],
            "createdAt": "2024-03-01T09:00:00Z", "updatedAt": "2024-03-01T10:00:00Z"}])");
        QTest::newRow("title is a number") << session(id, "5", "[]", updated);
        QTest::newRow("title is null") << session(id, "null", "[]", updated);
        QTest::newRow("messages null") << session(id, "\"t\"", "null", updated);
        QTest::newRow("agentId a number") << session(id, "\"t\"", "[]", updated, ", \"agentId\": 7");
        // Only the bare 36-character form is read; the braced form is rejected.
        QTest::newRow("uuid in braces") << session("\"{6F1C2B7E-0D4A-4C5E-9B1F-2A3B4C5D6E01}\"", "\"t\"", "[]",
                                                   updated);
        QTest::newRow("uuid too short") << session("\"6F1C2B7E-0D4A-4C5E-9B1F-2A3B4C5D6E0\"", "\"t\"", "[]", updated);
        QTest::newRow("uuid not hexadecimal")
            << session("\"6F1C2B7E-0D4A-4C5E-9B1F-2A3B4C5D6EXY\"", "\"t\"", "[]", updated);
        // Dates must be whole seconds with a zone. A fraction, a missing zone, month 13 or a
        // number is rejected.
        QTest::newRow("date with a fraction") << session(id, "\"t\"", "[]", "\"2024-03-01T10:00:00.5Z\"");
        QTest::newRow("date without zone") << session(id, "\"t\"", "[]", "\"2024-03-01T10:00:00\"");
        QTest::newRow("date with month 13") << session(id, "\"t\"", "[]", "\"2024-13-01T10:00:00Z\"");
        QTest::newRow("date as a number") << session(id, "\"t\"", "[]", "1709287200");
        // Role names are case-sensitive, so "User" is not accepted.
        QTest::newRow("message role unknown") << withMessage(QByteArray(message).replace("\"user\"", "\"User\""));
        QTest::newRow("message without timestamp")
            << withMessage(QByteArray(message).replace(R"(, "timestamp": "2024-03-01T11:59:00Z")", ""));
        QTest::newRow("message content null") << withMessage(QByteArray(message).replace("\"hi\"", "null"));
        QTest::newRow("a message that is not an object") << withMessage("\"hi\"");
    }

    // The test passes only if read throws a JSONCodingError with a non-empty description. A read
    // that returns reports how many sessions it got.
    void unreadable()
    {
        QFETCH(QByteArray, text);
        try {
            const auto sessions = ChatFileFormat::read(text);
            QFAIL(qPrintable(u"read %1 sessions"_s.arg(sessions.size())));
        } catch (const JSONCodingError &error) {
            QVERIFY(!error.description().isEmpty());
        }
    }

    // Writes two sessions and compares the text byte for byte with a fixture. The title has a
    // slash and quotes, the content has a tab, a newline, a control character and an accented
    // letter, and both dates carry milliseconds. The updatedAt of 15:00:00.999+01:00 is
    // 14:00:00.999 in UTC.
    void writesTheExactLayout()
    {
        ChatConversation conversation;
        conversation.id = QUuid(u"{6f1c2b7e-0d4a-4c5e-9b1f-2a3b4c5d6e0a}"_s);
        conversation.title = u"Trains/rain \"live\""_s;
        conversation.createdAt = utc(u"2024-03-01T14:05:09.870Z"_s);
        conversation.updatedAt = utc(u"2024-03-01T15:00:00.999+01:00"_s);
        conversation.agentId = u"tevrin"_s;
        ChatMessage first(ChatMessage::Role::user, u"Caf\u00e9\tsong\nline\u0001"_s);
        first.id = QUuid(u"{a1b2c3d4-0000-4000-8000-00000000000f}"_s);
        first.timestamp = utc(u"2024-03-01T14:05:09.870Z"_s);
        conversation.messages.append(first);

        ChatConversation empty;
        empty.id = QUuid(u"{6f1c2b7e-0d4a-4c5e-9b1f-2a3b4c5d6e0b}"_s);
        empty.title = u"New Song Session"_s;
        empty.createdAt = empty.updatedAt = utc(u"2024-03-01T13:00:00Z"_s);

        // Sessions are written in the order given; write does not sort them.
        const QByteArray written = ChatFileFormat::write({conversation, empty});
        QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(fixture(u"written.json"_s)));
        // An empty list still gives a valid array, followed by a newline.
        QCOMPARE(ChatFileFormat::write({}), QByteArray("[]\n"));
    }

    void roundTrip()
    {
        // The content holds an emoji and a backslash, which must survive escaping both ways.
        ChatConversation conversation = ChatConversation::create(std::nullopt);
        conversation.addMessage(message(ChatMessage::Role::user, u"\U0001F3B8 riffs / chords"_s));
        conversation.addMessage(message(ChatMessage::Role::assistant, u"Back\\slash"_s));
        ChatConversation twin = ChatConversation::create(u"tevrin"_s);
        // The twin's updatedAt is set one millisecond later, to test the whole-second rounding
        // below.
        twin.updatedAt = conversation.updatedAt.addMSecs(1);

        const QByteArray written = ChatFileFormat::write({conversation, twin});
        // A session without an agent has no agentId key at all, rather than one written as null.
        QVERIFY(!written.contains("agentId\" : null"));
        const QJsonArray parsed = QJsonDocument::fromJson(written).array();
        QVERIFY(!parsed[0].toObject().contains(u"agentId"_s));
        QCOMPARE(parsed[1].toObject().value(u"agentId"_s).toString(), u"tevrin"_s);

        const QList<ChatConversation> read = ChatFileFormat::read(written);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].id, conversation.id);
        QCOMPARE(read[0].title, conversation.title);
        QCOMPARE(read[0].agentId, std::nullopt);
        QCOMPARE(read[0].messages.size(), 2);
        QCOMPARE(read[0].messages[0].content, conversation.messages[0].content);
        QCOMPARE(read[0].messages[1].content, u"Back\\slash"_s);
        QCOMPARE(read[0].messages[0].id, conversation.messages[0].id);
        // Whole seconds: the fraction is dropped, so times within one second read back equal.
        QCOMPARE(read[0].messages[0].timestamp.time().msec(), 0);
        QCOMPARE(read[0].createdAt.toSecsSinceEpoch(), conversation.createdAt.toSecsSinceEpoch());
        // Adding one millisecond to .999 crosses into the next second, so the times would read
        // back a second apart. For example, 12:00:00.999 becomes 12:00:01.000. For .400 and .401,
        // both read back as 12:00:00 and compare equal.
        if (conversation.updatedAt.time().msec() != 999)
            QCOMPARE(read[0].updatedAt, read[1].updatedAt);
    }
};

// Runs the test with a console-only application object.
QTEST_GUILESS_MAIN(TestChatFile)
#include "tst_chatfile.moc"
