// The chat round trip without widgets: sending, the reply's session, failures and retry,
// selection and hand-over; scripted, and against the stand-in with streaming.

#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatRoundTrip.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"

#include "bridge/AppLog.h"
#include "support/BackendRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TestKit::FakeBackend;

namespace {

// Builds the scripted result for the chat method: an object whose only field is the reply text.
// init installs it, and aMissingReplyTextIsStoredAsNoResponse replaces it with an object that has
// no text field.
JSONValue reply(const QString &text)
{
    return JSONValue::object({{u"text"_s, text}});
}

// Returns the parameters a recorded call carried, as a Qt JSON object. A call without parameters
// gives an empty object, so a lookup such as value("history") yields an undefined value instead of
// dereferencing nothing.
QJsonObject paramsOf(const FakeBackend::Call &call)
{
    return call.params ? call.params->qt().toObject() : QJsonObject();
}

// Flattens a conversation into "role:content" strings in message order; a user message "rain"
// becomes "user:rain". An absent conversation gives an empty list, so a deleted or missing session
// can still be compared.
QStringList contents(const std::optional<ChatConversation> &conversation)
{
    QStringList list;
    if (conversation)
        for (const ChatMessage &message : conversation->messages)
            list.append(ChatMessage::roleText(message.role) + u':' + message.content);
    return list;
}

} // namespace

// Each test gets a fresh temporary folder, fake backend, store and round trip from init. The round
// trip is given the backend and store as raw pointers, so those two must outlive it.
class TestChatRoundTrip : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<ChatConversationStore> m_store;
    std::unique_ptr<ChatRoundTrip> m_chat;

    // Counts every exchangeFinished signal since init; finished compares this count with
    // m_expectedExchanges.
    std::unique_ptr<QSignalSpy> m_finished;
    // Running total of exchanges the test has waited for. It is reset in init so that counts never
    // carry over between tests.
    int m_expectedExchanges = 0;

    QString path() const { return m_dir->filePath(u"conversations.json"_s); }
    // Waits for the next exchange to end (a scripted answer may end it at once).
    void finished()
    {
        // Incrementing first makes the wait cumulative. A test's second call waits for a second
        // signal and does not pass on the first one already recorded.
        ++m_expectedExchanges;
        // QTRY polls while processing events for up to 10 seconds, which lets replies released
        // from hold be delivered. If the signal already fired synchronously, the comparison passes
        // at once.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_finished->size()), m_expectedExchanges, 10000);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_backend = std::make_unique<FakeBackend>();
        // Unless a test overrides it, an unheld chat_lyrantis call answers with "Here is a
        // verse.".
        m_backend->results.insert(u"chat_lyrantis"_s, reply(u"Here is a verse."_s));
        m_store = std::make_unique<ChatConversationStore>(path());
        m_chat = std::make_unique<ChatRoundTrip>(m_backend.get(), m_store.get());
        // The spy exists before any test step runs, so no exchangeFinished emission can be missed.
        m_finished = std::make_unique<QSignalSpy>(m_chat.get(), &ChatRoundTrip::exchangeFinished);
        m_expectedExchanges = 0;
    }

    void cleanup()
    {
        // Teardown runs in reverse order of creation. The spy and round trip go before the store
        // and backend they point at, and the folder goes last because the store's file lives in
        // it.
        m_finished.reset();
        m_chat.reset();
        m_store.reset();
        m_backend.reset();
        m_dir.reset();
    }

    void appearingOpensOneFirstSession()
    {
        // A second appear adds no session: a session is opened only when none exists yet.
        m_chat->appear();
        m_chat->appear();
        QCOMPARE(m_store->conversations().size(), 1);
        QCOMPARE(m_store->currentConversation()->title, u"New Song Session"_s);
    }

    void blankTextSendsNothing()
    {
        m_chat->appear();
        // Whitespace-only input counts as blank. canSend is false, and sendMessage leaves the
        // input, the backend calls, the session and lastSentMessage untouched.
        m_chat->setInputText(u"   \n"_s);
        QVERIFY(!m_chat->canSend());
        m_chat->sendMessage();
        QCOMPARE(m_chat->inputText(), u"   \n"_s);
        QVERIFY(m_backend->calls.isEmpty());
        QVERIFY(m_store->currentConversation()->messages.isEmpty());
        QVERIFY(!m_chat->lastSentMessage());
    }

    void sendingStoresTheBareWordAndItsReply()
    {
        m_chat->appear();
        // Leftover streaming state is planted so the test can show that sending clears it before
        // the request goes out.
        m_backend->setStreamingText(u"left over"_s);
        m_backend->setIsStreaming(true);
        // Holding the method keeps the reply pending, so the state between sending and answering
        // can be inspected.
        m_backend->held.insert(u"chat_lyrantis"_s);
        m_chat->setInputText(u"  rain \n"_s);
        m_chat->sendMessage();
        // The text is trimmed, so "  rain \n" is sent and stored as "rain". The input is emptied,
        // and the first message also becomes the session title.
        QCOMPARE(m_chat->inputText(), QString());
        QCOMPARE(m_chat->lastSentMessage(), std::optional(u"rain"_s));
        QCOMPARE(m_backend->streamingText(), QString());
        QVERIFY(!m_backend->isStreaming());
        QCOMPARE(m_store->currentConversation()->title, u"rain"_s);
        QCOMPARE(contents(m_store->currentConversation()), QStringList{u"user:rain"_s});
        QVERIFY(m_chat->isAwaitingReply());
        // Releasing the hold lets the fake backend deliver the scripted reply; finished then waits
        // for the exchange to end.
        m_backend->held.clear();
        finished();

        QCOMPARE(m_backend->methods(), QStringList{u"chat_lyrantis"_s});
        const FakeBackend::Call &call = m_backend->calls.first();
        QCOMPARE(call.timeout, 300.0);
        QCOMPARE(paramsOf(call).value(u"message"_s).toString(), u"rain"_s);
        const QJsonArray history = paramsOf(call).value(u"history"_s).toArray();
        // The history already ends with the new user message, so in a fresh session it holds
        // exactly that one message.
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].toObject(), (QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, u"rain"_s}}));

        QCOMPARE(contents(m_store->currentConversation()),
                 (QStringList{u"user:rain"_s, u"assistant:Here is a verse."_s}));
        // Success clears lastSentMessage and error, which leaves a later retry nothing to resend.
        QVERIFY(!m_chat->lastSentMessage());
        QVERIFY(!m_chat->error());
        QVERIFY(!m_chat->isAwaitingReply());
        // Saved: a fresh store reads both messages back.
        ChatConversationStore reread(path());
        QCOMPARE(contents(reread.currentConversation()), contents(m_store->currentConversation()));
    }

    void historyHoldsTheLastTwentyEndingWithTheNewMessage()
    {
        m_chat->appear();
        // This adds 30 messages, "0" to "29", with even numbers as user and odd numbers as
        // assistant. Sending "newest" makes 31, and the last 20 of them start at "11".
        for (int i = 0; i < 30; ++i)
            m_store->addMessage(
                ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user, QString::number(i)));
        m_chat->setInputText(u"newest"_s);
        m_chat->sendMessage();
        finished();
        const QJsonArray history = paramsOf(m_backend->calls.first()).value(u"history"_s).toArray();
        QCOMPARE(history.size(), 20);
        QCOMPARE(history.first().toObject().value(u"content"_s).toString(), u"11"_s);
        QCOMPARE(history.last().toObject().value(u"content"_s).toString(), u"newest"_s);
    }

    void aSendWithoutASessionOpensOne()
    {
        // appear is not called, so there is no session. sendMessage must open one synchronously,
        // which is checked before any waiting.
        QVERIFY(!m_store->currentConversation());
        m_chat->setInputText(u"hello there"_s);
        m_chat->sendMessage();
        QCOMPARE(m_store->conversations().size(), 1);
        finished();
        QCOMPARE(contents(m_store->currentConversation()),
                 (QStringList{u"user:hello there"_s, u"assistant:Here is a verse."_s}));
        QCOMPARE(m_store->currentConversation()->title, u"hello there"_s);
    }

    void noSecondExchangeWhileAReplyIsAwaited()
    {
        m_chat->appear();
        m_backend->held.insert(u"chat_lyrantis"_s);
        m_chat->setInputText(u"first"_s);
        m_chat->sendMessage();
        QVERIFY(m_chat->isAwaitingReply());
        m_chat->setInputText(u"second"_s);
        QVERIFY(!m_chat->canSend());
        m_chat->sendMessage();
        // While a reply is awaited, both a second send and a retry do nothing: the input keeps
        // "second" and only one call is recorded.
        m_chat->retryLastMessage();
        QCOMPARE(m_chat->inputText(), u"second"_s);
        QCOMPARE(m_backend->calls.size(), 1);
        m_backend->held.clear();
        finished();
        QCOMPARE(contents(m_store->currentConversation()),
                 (QStringList{u"user:first"_s, u"assistant:Here is a verse."_s}));
    }

    void aReplyLandsInTheSessionItWasSentFrom()
    {
        m_chat->appear();
        // The id is taken before sending so that the reply can be found in its original session
        // after another session becomes current.
        const QUuid sentFrom = m_store->currentConversation()->id;
        m_backend->held.insert(u"chat_lyrantis"_s);
        m_chat->setInputText(u"about the sea"_s);
        m_chat->sendMessage();

        m_chat->startNewSession(); // another session becomes current while the reply is pending
        const QUuid other = m_store->currentConversation()->id;
        m_backend->held.clear();
        finished();

        QCOMPARE(m_store->currentConversation()->id, other);
        QVERIFY(m_store->currentConversation()->messages.isEmpty());
        QCOMPARE(contents(m_store->conversation(sentFrom)),
                 (QStringList{u"user:about the sea"_s, u"assistant:Here is a verse."_s}));
        // The session that received the reply moves to the front of the list even though it is no
        // longer current.
        QCOMPARE(m_store->conversations().first().id, sentFrom);
    }

    void aReplyForADeletedSessionIsDropped()
    {
        m_chat->appear();
        m_backend->held.insert(u"chat_lyrantis"_s);
        m_chat->setInputText(u"gone soon"_s);
        m_chat->sendMessage();
        const QUuid sentFrom = m_store->currentConversation()->id;
        m_chat->startNewSession();
        // The sending session is deleted while its reply is pending. The reply is then discarded,
        // only the new empty session remains, and lastSentMessage is still cleared.
        m_store->deleteConversation(sentFrom);
        m_backend->held.clear();
        finished();
        QCOMPARE(m_store->conversations().size(), 1);
        QVERIFY(m_store->currentConversation()->messages.isEmpty());
        QVERIFY(!m_chat->lastSentMessage());
    }

    void aFailureKeepsTheMessageForRetry()
    {
        m_chat->appear();
        // The fake backend answers this method with a server error; the error text checked below
        // is what that case produces.
        m_backend->failures.insert(u"chat_lyrantis"_s, RPCClientError::Case::serverError);
        m_chat->setInputText(u"a song about rain"_s);
        m_chat->sendMessage();
        finished();
        QCOMPARE(m_chat->error(), std::optional(u"Server error (-32000): Unknown provider"_s));
        QCOMPARE(m_chat->lastSentMessage(), std::optional(u"a song about rain"_s));
        // After a failure, the user message stays in its session without a reply, and
        // lastSentMessage keeps the text for retry.
        QCOMPARE(contents(m_store->currentConversation()), (QStringList{u"user:a song about rain"_s}));

        // Retried from another session: it goes back to the session of the failed message.
        const QUuid failedIn = m_store->currentConversation()->id;
        m_chat->startNewSession();
        m_backend->failures.clear();
        // retryLastMessage clears the error at once, before any answer arrives.
        m_chat->retryLastMessage();
        QVERIFY(!m_chat->error());
        finished();
        QCOMPARE(m_backend->calls.size(), 2);
        QCOMPARE(paramsOf(m_backend->calls[1]).value(u"message"_s).toString(), u"a song about rain"_s);
        // The history holds one message, so the retry does not add the user message a second time;
        // the stored session below confirms there is a single user entry.
        QCOMPARE(paramsOf(m_backend->calls[1]).value(u"history"_s).toArray().size(), 1);
        QCOMPARE(contents(m_store->conversation(failedIn)),
                 (QStringList{u"user:a song about rain"_s, u"assistant:Here is a verse."_s}));
        QVERIFY(!m_chat->lastSentMessage());
        QVERIFY(!m_chat->error());
    }

    void aRetryWhoseSessionWasDeletedGoesToTheCurrentOne()
    {
        m_chat->appear();
        m_backend->failures.insert(u"chat_lyrantis"_s, RPCClientError::Case::timeout);
        m_chat->setInputText(u"lonely"_s);
        m_chat->sendMessage();
        finished();
        // With the failed message's session deleted there is no current session. The retried
        // exchange still ends in a current session that holds both the resent user message and the
        // reply.
        m_store->deleteConversation(m_store->currentConversation()->id);
        QVERIFY(!m_store->currentConversation());
        m_backend->failures.clear();
        m_chat->retryLastMessage();
        finished();
        QCOMPARE(contents(m_store->currentConversation()),
                 (QStringList{u"user:lonely"_s, u"assistant:Here is a verse."_s}));
    }

    void aMissingReplyTextIsStoredAsNoResponse()
    {
        // An empty result object has no text field; the reply is then stored as "No response.". No
        // appear is called, so the send opens the session.
        m_backend->results.insert(u"chat_lyrantis"_s, JSONValue::object());
        m_chat->setInputText(u"hello"_s);
        m_chat->sendMessage();
        finished();
        QCOMPARE(contents(m_store->currentConversation()), (QStringList{u"user:hello"_s, u"assistant:No response."_s}));
    }

    void songCardClearing()
    {
        m_chat->appear();
        // Two sessions now exist: the new current one at index 0 and the one opened by appear at
        // index 1.
        m_chat->startNewSession();
        const QUuid older = m_store->conversations()[1].id;
        Song song;
        song.id = u"s1"_s;
        // Puts the song card back before each step, so each step shows on its own whether the card
        // gets cleared.
        const auto resetSong = [&] { m_backend->setLastChatSong(song); };

        resetSong();
        m_chat->setInputText(u"kept"_s);
        // A new session clears the card but keeps unsent input text.
        m_chat->startNewSession();
        QVERIFY(!m_backend->lastChatSong());
        QCOMPARE(m_chat->inputText(), u"kept"_s);

        resetSong();
        QVERIFY(m_chat->selectConversation(older));
        QVERIFY(!m_backend->lastChatSong());
        QCOMPARE(m_store->currentConversation()->id, older);

        resetSong();
        // An unknown id makes selectConversation return false and leaves both the card and the
        // current session alone.
        QVERIFY(!m_chat->selectConversation(QUuid::createUuid()));
        QVERIFY(m_backend->lastChatSong());

        m_chat->takePrompt(u"Write about the harbour"_s); // a hand-over keeps the card
        QVERIFY(m_backend->lastChatSong());
        QCOMPARE(m_chat->inputText(), u"Write about the harbour"_s);
        // The fourth session comes from takePrompt, after appear and two startNewSession calls. It
        // opens an empty session, fills the input and sends nothing.
        QCOMPARE(m_store->conversations().size(), 4);
        QVERIFY(m_store->currentConversation()->messages.isEmpty());
        QVERIFY(m_backend->calls.isEmpty());

        // Sending clears the card before the exchange finishes.
        m_chat->sendMessage();
        QVERIFY(!m_backend->lastChatSong());
        finished();
    }

    void canSendNeedsAConnectedBackend()
    {
        m_chat->setInputText(u"text"_s);
        QVERIFY(!m_backend->isConnected());
        QVERIFY(!m_chat->canSend());
        // Return still sends while the backend does not answer; the request operation restarts it.
        m_chat->sendMessage();
        // The fake records the call even though it is not connected.
        QCOMPARE(m_backend->calls.size(), 1);
        finished();
    }

    void roundTripWithTheStandIn()
    {
        TESTKIT_REQUIRE_STAND_IN();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        AppLog::setSink([](const QByteArray &) {});
        FakeBackend backend(FakeBackend::Mode::passThrough);
        ChatConversationStore store(path());
        ChatRoundTrip chat(&backend, &store);
        backend.start();
        // Sending waits until the backend is connected and auto-ingesting has stopped; canSend is
        // then expected to be true.
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend.isAutoIngesting(), 20000);

        chat.appear();
        QStringList pieces;
        QList<bool> thinkingSeen;
        // Records each non-empty streaming text together with the thinking flag at that moment.
        // Empty values, such as the clearing at send and at the end, are skipped.
        connect(&backend, &BackendViewModel::streamingTextChanged, this, [&] {
            if (backend.streamingText().isEmpty())
                return;
            pieces.append(backend.streamingText());
            thinkingSeen.append(backend.isThinking());
        });
        chat.setInputText(u"Write a song about the rain in Lisbon"_s);
        QVERIFY(chat.canSend());
        chat.sendMessage();
        QVERIFY(!chat.canSend());
        // QSignalSpy::wait returns true once a new emission arrives within the timeout. The same
        // spy is reused for the follow-up, which waits for a second emission.
        QSignalSpy done(&chat, &ChatRoundTrip::exchangeFinished);
        QVERIFY(done.wait(60000));
        QVERIFY2(!chat.error(), qPrintable(chat.error().value_or(QString())));

        const ChatConversation session = *store.currentConversation();
        QCOMPARE(session.messages.size(), 2);
        const QString replyText = session.messages[1].content;
        QVERIFY(pieces.size() > 1); // streamed in pieces
        // The backend reports thinking for every non-empty piece seen while streaming.
        QVERIFY(!thinkingSeen.contains(false));
        // The text streamed so far always led up to the stored reply.
        for (const QString &piece : std::as_const(pieces))
            QVERIFY(replyText.startsWith(piece));
        QCOMPARE(pieces.last(), replyText);
        QCOMPARE(backend.streamingText(), QString());
        QVERIFY(!backend.isStreaming());
        QVERIFY(!backend.isThinking());
        // After a streamed exchange, the backend holds a chat song and a non-empty library.
        QVERIFY(backend.lastChatSong());
        QVERIFY(!backend.librarySongs().isEmpty());

        // A follow-up carries the history of both messages.
        chat.setInputText(u"make it sadder"_s);
        chat.sendMessage();
        QVERIFY(done.wait(60000));
        QVERIFY(!chat.error());
        QCOMPARE(store.currentConversation()->messages.size(), 4);
        const QJsonArray history = paramsOf(backend.calls.last()).value(u"history"_s).toArray();
        // Three entries: the two stored messages of the first exchange plus the new one.
        QCOMPARE(history.size(), 3);

        // The sessions survive a restart of the application.
        ChatConversationStore reread(path());
        QCOMPARE(contents(reread.currentConversation()), contents(store.currentConversation()));

        backend.shutdown();
        AppLog::setSink({});
    }
};

QTEST_GUILESS_MAIN(TestChatRoundTrip)
#include "tst_chatroundtrip.moc"
