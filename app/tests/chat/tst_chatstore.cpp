// The conversation store: loading, ordering, the operations, and saving to the file.

#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatFileFormat.h"
#include "support/StderrCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads a file from the source tree's chat/fixtures folder. A missing fixture stops the whole run
// through qFatal, not just the current test.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(LYRANTIS_TEST_DIR "/chat/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unopenable file gives empty bytes, so a comparison against expected contents
    // fails cleanly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // Opening write-only truncates any existing file. The parent folder must already exist, which
    // is why callers create it first.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QJsonArray fileArray(const QString &path)
{
    // A missing or non-array file parses to an empty array.
    return QJsonDocument::fromJson(readAll(path)).array();
}

QStringList titles(const QList<ChatConversation> &sessions)
{
    QStringList list;
    for (const ChatConversation &session : sessions)
        list.append(session.title);
    return list;
}

// Titles in the order they sit in the file, compared against the in-memory order to show what was
// actually saved.
QStringList fileTitles(const QString &path)
{
    QStringList list;
    for (const QJsonValue &session : fileArray(path))
        list.append(session.toObject().value(u"title"_s).toString());
    return list;
}

// Builds a session for agent "tevrin" whose created and updated times both equal the given ISO
// time, so sorting depends only on that time.
ChatConversation session(const QString &title, const QString &updated)
{
    ChatConversation conversation = ChatConversation::create(u"tevrin"_s);
    conversation.title = title;
    conversation.createdAt = conversation.updatedAt = QDateTime::fromString(updated, Qt::ISODate);
    return conversation;
}

} // namespace

class TestChatStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The store must create the LyrantisAgent folder itself; init leaves only the empty temporary
    // folder.
    QString path() const { return m_dir.filePath(u"LyrantisAgent/conversations.json"_s); }
    // Three sessions written in the order A, B, C; B newest, then C.
    void writeThree()
    {
        // writeAll does not create folders, so the folder is made first.
        QDir().mkpath(m_dir.filePath(u"LyrantisAgent"_s));
        writeAll(path(),
                 ChatFileFormat::write({session(u"A"_s, u"2024-03-01T10:00:00Z"_s),
                                        session(u"B"_s, u"2024-03-01T12:00:00Z"_s),
                                        session(u"C"_s, u"2024-03-01T11:00:00Z"_s)}));
    }

private Q_SLOTS:
    void init()
    {
        // The temporary folder is shared by all tests, so it is emptied and recreated to start
        // each test without a file.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void defaultLocation()
    {
        // Only the ending is checked; the folder in front of it is left open.
        QVERIFY(ChatConversationStore::defaultSavePath().endsWith(u"/LyrantisAgent/conversations.json"_s));
    }

    void firstStartCreatesTheFolderAndWritesOnFirstChange()
    {
        // Captures stderr to show that a missing file is a normal first start and logs nothing.
        StderrCapture capture;
        ChatConversationStore store(path());
        QVERIFY(QFileInfo(path()).absoluteDir().exists());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(store.conversations().isEmpty());
        QVERIFY(!store.currentConversation());
        QCOMPARE(capture.text(), QString());

        store.createNew();
        const QJsonArray written = fileArray(path());
        QCOMPARE(written.size(), 1);
        const QJsonObject object = written[0].toObject();
        QCOMPARE(object.value(u"title"_s).toString(), u"New Song Session"_s);
        QCOMPARE(object.value(u"messages"_s).toArray().size(), 0);
        QVERIFY(object.value(u"messages"_s).isArray());
        QCOMPARE(object.value(u"agentId"_s).toString(), u"tevrin"_s);
        // The file that gets written must be readable and writable by its owner, and none of the
        // masked permission bits may be set.
        const QFileDevice::Permissions permissions = QFileInfo(path()).permissions();
        QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(permissions & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    }

    void savingMakesAnOpenFileOwnerOnly()
    {
        writeThree();
        // The file starts with wider permissions; saving must leave none of the masked bits set.
        QFile::setPermissions(path(), QFileDevice::Permissions(0x6644));
        ChatConversationStore store(path());
        store.save();
        QCOMPARE(QFileInfo(path()).permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
    }

    void loadingSortsNewestFirst()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(), fixture(u"sessions.json"_s));
        ChatConversationStore store(path());
        // Sessions are ordered by update time, newest first, and the newest becomes current. A
        // readable file is not set aside as .unreadable.
        QCOMPARE(titles(store.conversations()), (QStringList{u"Noon song"_s, u"Late morning"_s, u"Morning song"_s}));
        QVERIFY(store.currentConversation());
        QCOMPARE(store.currentConversation()->title, u"Noon song"_s);
        QVERIFY(!QFile::exists(path() + u".unreadable"_s));
    }

    void equalTimesKeepTheFileOrder()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(),
                 ChatFileFormat::write({session(u"first"_s, u"2024-03-01T10:00:00Z"_s),
                                        session(u"older"_s, u"2024-03-01T09:00:00Z"_s),
                                        session(u"second"_s, u"2024-03-01T10:00:00Z"_s)}));
        ChatConversationStore store(path());
        // "first" and "second" share 10:00 and keep their file order; "older" at 09:00 goes last.
        QCOMPARE(titles(store.conversations()), (QStringList{u"first"_s, u"second"_s, u"older"_s}));
    }

    void addingMovesTheSessionToTheFront()
    {
        writeThree();
        ChatConversationStore store(path());
        // Loaded as B (12:00), C (11:00), A (10:00), so index 2 is A.
        QCOMPARE(titles(store.conversations()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        QVERIFY(store.selectConversation(store.conversations()[2].id));
        QCOMPARE(fileTitles(path()), (QStringList{u"A"_s, u"B"_s, u"C"_s})); // selecting saves nothing

        QSignalSpy listChanged(&store, &ChatConversationStore::conversationsChanged);
        // A message moves A to the front, saves, and emits conversationsChanged once. The file
        // order A, B, C now mirrors memory.
        store.addMessage(ChatMessage(ChatMessage::Role::user, u"hello"_s));
        QCOMPARE(titles(store.conversations()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(store.currentConversation()->title, u"A"_s);
        QCOMPARE(store.currentConversation()->messages.size(), 1);
        QCOMPARE(store.conversations()[0].messages.size(), 1);
        QCOMPARE(fileTitles(path()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(fileArray(path())[0].toObject().value(u"messages"_s).toArray().size(), 1);
        QCOMPARE(listChanged.size(), 1);
    }

    void addingToANamedSessionLeavesTheCurrentOne()
    {
        writeThree();
        ChatConversationStore store(path());
        const QUuid current = store.currentConversation()->id; // B
        const QUuid other = store.conversations()[2].id; // A
        // Adding to an explicit id returns true, fills that session, moves it to the front and
        // leaves the current one unchanged.
        QVERIFY(store.addMessage(ChatMessage(ChatMessage::Role::assistant, u"late reply"_s), other));
        QCOMPARE(store.currentConversation()->id, current);
        QVERIFY(store.currentConversation()->messages.isEmpty());
        QCOMPARE(store.conversations()[0].id, other);
        QCOMPARE(store.conversations()[0].messages.size(), 1);

        store.deleteConversation(other);
        // The deletion already rewrote the file; adding to the removed id returns false and writes
        // nothing more.
        QVERIFY(!store.addMessage(ChatMessage(ChatMessage::Role::assistant, u"dropped"_s), other));
        QCOMPARE(fileTitles(path()), (QStringList{u"B"_s, u"C"_s}));
    }

    void addingWithoutACurrentSessionDoesNothing()
    {
        ChatConversationStore store(path());
        // With no current session, the message is dropped and no file is created.
        store.addMessage(ChatMessage(ChatMessage::Role::user, u"lost"_s));
        QVERIFY(store.conversations().isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("deleted"); // "" for an id no session has
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("currentAfter"); // "" for none

        // Each row starts from B, C, A, makes one session current and then deletes the session
        // with the given title.
        QTest::newRow("the current one: the newest left becomes current")
            << u"B"_s << u"B"_s << QStringList{u"C"_s, u"A"_s} << u"C"_s;
        QTest::newRow("another one: the current stays") << u"B"_s << u"A"_s << QStringList{u"B"_s, u"C"_s} << u"B"_s;
        QTest::newRow("the current third one") << u"A"_s << u"A"_s << QStringList{u"B"_s, u"C"_s} << u"B"_s;
        // idOf returns a fresh random id for the empty title, so nothing is removed, yet the file
        // is written again.
        QTest::newRow("an unknown id still rewrites the file")
            << u"C"_s << QString() << QStringList{u"B"_s, u"C"_s, u"A"_s} << u"C"_s;
    }

    void deleting()
    {
        QFETCH(QString, current);
        QFETCH(QString, deleted);
        QFETCH(QStringList, left);
        QFETCH(QString, currentAfter);

        writeThree();
        ChatConversationStore store(path());
        const auto idOf = [&](const QString &title) {
            for (const ChatConversation &c : store.conversations())
                if (c.title == title)
                    return c.id;
            return QUuid::createUuid();
        };
        QVERIFY(store.selectConversation(idOf(current)));
        // Removing the file means the final check can only pass if deleteConversation writes it.
        QFile::remove(path());
        // Whoever hears of the shorter list already sees the session that is current after it.
        QStringList currentWhenListChanged;
        connect(&store, &ChatConversationStore::conversationsChanged, this, [&] {
            currentWhenListChanged.append(store.currentConversation() ? store.currentConversation()->title : QString());
        });
        store.deleteConversation(idOf(deleted));
        QCOMPARE(titles(store.conversations()), left);
        QCOMPARE(store.currentConversation()->title, currentAfter);
        // One conversationsChanged signal when a session is removed, none for an unknown id.
        QCOMPARE(currentWhenListChanged, deleted.isEmpty() ? QStringList() : QStringList{currentAfter});
        QCOMPARE(fileTitles(path()), left);
    }

    void deletingTheOnlySessionWritesAnEmptyArray()
    {
        ChatConversationStore store(path());
        store.createNew();
        store.deleteConversation(store.currentConversation()->id);
        QVERIFY(!store.currentConversation());
        QVERIFY(store.conversations().isEmpty());
        // An empty store saves exactly "[]" followed by a newline.
        QCOMPARE(readAll(path()), QByteArray("[]\n"));
    }

    void createNewTwice()
    {
        ChatConversationStore store(path());
        store.createNew();
        const QUuid first = store.currentConversation()->id;
        store.createNew();
        // Each createNew puts a new default-titled session at the front, makes it current and
        // saves.
        QCOMPARE(titles(store.conversations()), (QStringList{u"New Song Session"_s, u"New Song Session"_s}));
        QVERIFY(store.currentConversation()->id != first);
        QCOMPARE(store.conversations()[0].id, store.currentConversation()->id);
        QCOMPARE(store.conversations()[1].id, first);
        QCOMPARE(fileArray(path()).size(), 2);
    }

    void historyHoldsTheLastTwentyUserAndAssistantMessages()
    {
        ChatConversationStore store(path());
        // Without a current session, the history is empty.
        QVERIFY(store.currentApiMessages().isEmpty());
        store.createNew();
        // 25 user and assistant messages, 0 to 24, with system messages added before 3, 13 and 23.
        // System messages are left out of the history, and the last 20 of the rest begin at 5, an
        // odd number and so an assistant message.
        for (int i = 0; i < 25; ++i) {
            if (i % 10 == 3)
                store.addMessage(ChatMessage(ChatMessage::Role::system, u"system %1"_s.arg(i)));
            store.addMessage(
                ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user, u"message %1"_s.arg(i)));
        }
        const auto history = store.currentApiMessages();
        QCOMPARE(history.size(), 20);
        QCOMPARE(history.first().value(u"content"_s), u"message 5"_s);
        QCOMPARE(history.first().value(u"role"_s), u"assistant"_s);
        QCOMPARE(history.last().value(u"content"_s), u"message 24"_s);
        // Asking by the current id gives the same list as currentApiMessages.
        QCOMPARE(store.apiMessages(store.currentConversation()->id), history);
    }

    void anUnreadableFileIsKeptAside()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        const QByteArray unreadable = fixture(u"unreadable.json"_s);
        writeAll(path(), unreadable);

        StderrCapture capture;
        ChatConversationStore store(path());
        QVERIFY(store.conversations().isEmpty());
        QVERIFY(!store.currentConversation());
        // Loading an unreadable file leaves the store empty, logs exactly one error line, and does
        // not touch the file.
        QCOMPARE(capture.linesStartingWith(u"[ERROR] Failed to load conversations: "_s).size(), 1);
        QCOMPARE(readAll(path()), unreadable); // loading alone changes nothing

        store.createNew();
        // The first save copies the unreadable bytes to .unreadable before writing. The second
        // save finds the file readable and makes no further copy.
        QCOMPARE(readAll(path() + u".unreadable"_s), unreadable);
        QCOMPARE(fileArray(path()).size(), 1);
        store.createNew();
        QCOMPARE(readAll(path() + u".unreadable"_s), unreadable);
        QVERIFY(!QFile::exists(path() + u".unreadable-2"_s));

        // A later unreadable file does not replace the first one kept.
        writeAll(path(), "not json");
        ChatConversationStore again(path());
        again.save();
        QCOMPARE(readAll(path() + u".unreadable"_s), unreadable);
        // A second unreadable file goes to .unreadable-2 instead of overwriting the first. With
        // nothing loaded, the save writes an empty array.
        QCOMPARE(readAll(path() + u".unreadable-2"_s), QByteArray("not json"));
        QCOMPARE(readAll(path()), QByteArray("[]\n"));
    }

    void aFailedSaveIsLoggedAndKeepsMemory()
    {
        // The folder cannot be made: its parent is a file.
        writeAll(m_dir.filePath(u"blocker"_s), "file");
        StderrCapture capture;
        ChatConversationStore store(m_dir.filePath(u"blocker/LyrantisAgent/conversations.json"_s));
        // The save fails, but the new session stays in memory and one save error is logged.
        store.createNew();
        QCOMPARE(store.conversations().size(), 1);
        QCOMPARE(capture.linesStartingWith(u"[ERROR] Failed to save conversations: "_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestChatStore)
#include "tst_chatstore.moc"
