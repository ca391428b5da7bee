// The chat screen through its widgets: texts, labels and hints, the composer's keys and
// enabling, the error row, the session list with its delete confirmation, the payload, the
// song card, the message rows and the survival of the sessions across a restart.

#include "bridge/records/RecordCoding.h"
#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "chat/ChatInputField.h"
#include "chat/ChatMessageArea.h"
#include "chat/ChatSongCard.h"
#include "chat/ChatView.h"
#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatFileFormat.h"
#include "chat/core/ChatMessageListModel.h"
#include "chat/core/ChatRoundTrip.h"
#include "chat/core/ChatSessionListModel.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "song/SongActionsView.h"
#include "ui/InfoBanner.h"
#include "ui/testing/TestSeams.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using TestKit::FakeBackend;
using TestKit::findByAccessibleName;

class TestChatView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeBackend *m_backend = nullptr;
    ChatConversationStore *m_store = nullptr;
    PendingPayloadSlot *m_slot = nullptr;
    std::unique_ptr<QWidget> m_owner; // owns everything of one test
    ChatView *m_view = nullptr;
    std::unique_ptr<TestSeams> m_seams;

    QString path() const { return m_dir->filePath(u"conversations.json"_s); }

    void build()
    {
        m_view = new ChatView(m_backend, m_store, m_slot->binding(AppTab::chat), m_owner.get());
        m_owner->resize(900, 640);
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    }
    void connectBackend()
    {
        m_backend->results.insert(u"status"_s, TestKit::statusJson(true));
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(m_backend->isConnected());
    }
    ChatInputField *input() const { return findByAccessibleName<ChatInputField>(m_view, u"Message input"_s); }
    QToolButton *sendButton() const { return findByAccessibleName<QToolButton>(m_view, u"Send message"_s); }
    QListView *sessionList() const { return m_view->findChild<QListView *>(u"chatSessionList"_s); }
    ChatMessageListModel *messages() const { return m_view->findChild<ChatMessageArea *>()->messageModel(); }
    QStringList messageRows() const
    {
        QStringList rows;
        for (int row = 0; row < messages()->rowCount(); ++row)
            rows.append(messages()->index(row).data(Qt::AccessibleTextRole).toString());
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_owner = std::make_unique<QWidget>();
        m_backend = new FakeBackend;
        m_backend->setParent(m_owner.get());
        m_backend->results.insert(u"chat_lyrantis"_s, TestKit::json(R"({"text": "A verse for you."})"));
        m_store = new ChatConversationStore(path(), m_owner.get());
        m_slot = new PendingPayloadSlot(m_owner.get());
        m_seams = std::make_unique<TestSeams>();
    }

    void cleanup()
    {
        m_owner.reset();
        m_seams.reset();
        m_dir.reset();
    }

    void textsLabelsAndHints()
    {
        build();
        QCOMPARE(m_view->agent().name, u"Tevrin"_s);
        QCOMPARE(m_view->agent().description, u"Your AI lyrantis \u2014 turns conversations into songs"_s);
        auto *newSession = findByAccessibleName<QToolButton>(m_view, u"New session"_s);
        QVERIFY(newSession);
        QCOMPARE(newSession->accessibleDescription(), u"Create a new chat session"_s);
        QCOMPARE(input()->accessibleDescription(), u"Type your message to Tevrin"_s);
        QCOMPARE(input()->placeholderText(), u"Write a song about..."_s);
        QCOMPARE(sendButton()->accessibleDescription(), u"Send your message to Tevrin"_s);
        QCOMPARE(sendButton()->toolTip(), u"Send message (Ctrl+Return)"_s);
        auto *name = m_view->findChild<QLabel *>(u"sidebarAgentName"_s);
        QCOMPARE(name->text(), u"Tevrin"_s);
        auto *banner = m_view->findChild<InfoBanner *>(u"chatOfflineBanner"_s);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->message(),
                 u"Backend not responding. Check that the Python server is running, or reconnect in Settings."_s);
        QCOMPARE(banner->icon(), u"exclamationmark.triangle"_s);
    }

    void firstShowOpensOneSessionWithThePlaceholder()
    {
        build();
        QCOMPARE(m_store->conversations().size(), 1);
        m_view->hide();
        m_view->show();
        QCOMPARE(m_store->conversations().size(), 1);
        QCOMPARE(messageRows(), QStringList{u"Start writing with Tevrin"_s});
        QCOMPARE(sessionList()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 u"New Song Session, 0 messages"_s);
        QCOMPARE(sessionList()->currentIndex().row(), 0);
    }

    void returnSendsAndShiftReturnAddsALine()
    {
        build();
        connectBackend();
        input()->setFocus();
        QVERIFY(!sendButton()->isEnabled());
        QTest::keyClicks(input(), u"Rain"_s);
        QVERIFY(sendButton()->isEnabled());
        QTest::keyClick(input(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input(), u"in Lisbon"_s);
        QCOMPARE(input()->toPlainText(), u"Rain\nin Lisbon"_s);
        QCOMPARE(m_view->inputText(), u"Rain\nin Lisbon"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messageRows(), (QStringList{u"You: Rain\nin Lisbon"_s, u"Tevrin: A verse for you."_s}));
        QCOMPARE(input()->toPlainText(), QString());
        QCOMPARE(m_store->currentConversation()->title, u"Rain\nin Lisbon"_s);
        QCOMPARE(sessionList()->model()->index(0, 0).data(ChatSessionListModel::MessageCountRole).toInt(), 2);
    }

    void returnWorksOfflineWhileTheSendButtonDoesNot()
    {
        build();
        QVERIFY(!m_backend->isConnected());
        QTest::keyClicks(input(), u"hello"_s);
        QVERIFY(!sendButton()->isEnabled());
        sendButton()->click();
        QVERIFY(m_backend->calls.isEmpty());
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(m_backend->methods(), QStringList{u"chat_lyrantis"_s});
    }

    void whitespaceKeepsTheSendButtonDisabled()
    {
        build();
        connectBackend();
        QTest::keyClicks(input(), u"   "_s);
        QVERIFY(!sendButton()->isEnabled());
        QTest::keyClick(input(), Qt::Key_Return);
        QCOMPARE(input()->toPlainText(), u"   "_s);
        QVERIFY(!m_backend->methods().contains(u"chat_lyrantis"_s));
    }

    void shortcutsBelongToTheShownScreen()
    {
        build();
        connectBackend();
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
        input()->setFocus();
        QTest::keyClick(input(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_store->conversations().size(), 2);
        QTest::keyClicks(input(), u"hello"_s);
        QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(m_backend->methods().count(u"chat_lyrantis"_s), 1);

        // Hidden (another tab shown), the screen's shortcuts do nothing.
        m_view->hide();
        QTest::keyClick(m_owner.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_store->conversations().size(), 2);
    }

    void aFailedSendShowsTheErrorRowWithRetry()
    {
        build();
        connectBackend();
        m_backend->failures.insert(u"chat_lyrantis"_s, RPCClientError::Case::timeout);
        QTest::keyClicks(input(), u"hello"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        auto *errorRow = m_view->findChild<QWidget *>(u"chatErrorRow"_s);
        QTRY_VERIFY(errorRow->isVisible());
        QCOMPARE(errorRow->accessibleName(), u"Error: Backend request timed out."_s);
        auto *retry = findByAccessibleName<QPushButton>(m_view, u"Retry sending message"_s);
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), u"Retry"_s);
        m_backend->failures.clear();
        retry->click();
        QTRY_VERIFY(!errorRow->isVisible());
        QCOMPARE(messageRows(), (QStringList{u"You: hello"_s, u"Tevrin: A verse for you."_s}));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("confirmed") << u"Delete"_s << 1;
        QTest::newRow("cancelled") << u"Cancel"_s << 2;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        build();
        m_store->createNew();
        const QUuid current = m_store->currentConversation()->id;
        const QUuid other = m_store->conversations()[1].id;
        m_seams->messageBoxes().nextAnswers = {answer};

        // The row's context menu command, on the session that is not current.
        const QModelIndex row = sessionList()->model()->index(1, 0);
        Q_EMIT sessionList()->customContextMenuRequested(sessionList()->visualRect(row).center());
        auto *menu = m_view->findChild<QMenu *>(u"sessionContextMenu"_s);
        QVERIFY(menu);
        QAction *remove = menu->findChild<QAction *>(u"deleteSessionAction"_s);
        QCOMPARE(remove->text(), u"Delete"_s);
        remove->trigger();

        QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
        const MessageBoxes::Message &alert = m_seams->messageBoxes().shown.first();
        QCOMPARE(alert.title, u"Delete this session?"_s);
        QCOMPARE(alert.informativeText, u"This cannot be undone."_s);
        QCOMPARE(alert.buttons.size(), 2);
        QCOMPARE(alert.buttons[0].text, u"Delete"_s);
        QCOMPARE(alert.buttons[1].text, u"Cancel"_s);
        QCOMPARE(m_store->conversations().size(), left);
        QCOMPARE(m_store->currentConversation()->id, current);
        QVERIFY(!m_view->pendingDeleteId());
        if (left == 1)
            QVERIFY(!m_store->conversation(other));
    }

    void aPromptOpensANewSessionUnsent()
    {
        build();
        TabNavigationPayload personOnly;
        personOnly.person = u"Ana"_s;
        m_slot->fill(personOnly, AppTab::chat);
        QCOMPARE(m_store->conversations().size(), 1);
        QVERIFY(m_slot->payload()); // left in the slot

        TabNavigationPayload prompt;
        prompt.prompt = u"A song about the harbour"_s;
        m_slot->fill(prompt, AppTab::chat);
        QCOMPARE(m_store->conversations().size(), 2);
        QCOMPARE(input()->toPlainText(), u"A song about the harbour"_s);
        QVERIFY(m_store->currentConversation()->messages.isEmpty());
        QVERIFY(!m_slot->payload());
        QVERIFY(m_backend->calls.isEmpty());
    }

    void aPayloadWaitingBeforeTheScreenIsLeftAlone()
    {
        TabNavigationPayload prompt;
        prompt.prompt = u"early"_s;
        m_slot->fill(prompt, AppTab::chat);
        build();
        QCOMPARE(input()->toPlainText(), QString());
        QVERIFY(m_slot->payload());
    }

    void theSongCardFollowsTheLastChatSong()
    {
        build();
        auto *card = m_view->findChild<ChatSongCard *>();
        QVERIFY(!card->isVisibleTo(m_view));
        Song song = RecordCoding::decode<Song>(TestKit::json(
            R"({"id": "s1", "genre": "folk", "structure": [{"section": "Verse", "lyrics": "one\\ntwo\\nthree\\nfour"}]})"));
        m_backend->setLastChatSong(song);
        QVERIFY(card->isVisibleTo(m_view));
        QCOMPARE(card->accessibleName(), u"Generated song: Untitled. Saved to library."_s);
        QCOMPARE(card->findChild<QLabel *>(u"songCardTitle"_s)->text(), u"Untitled"_s);
        QCOMPARE(card->findChild<QLabel *>(u"songCardGenre"_s)->text(), u"folk"_s);
        QCOMPARE(card->findChild<QLabel *>(u"songCardSaved"_s)->text(), u"Saved to library"_s);
        QVERIFY(card->findChild<QLabel *>(u"songCardLyrics"_s)->text().startsWith(u"one\ntwo\nthree"_s));
        // The card carries the song's action bar, following the newest song.
        QVERIFY(card->actions());
        QVERIFY(card->actions()->isVisibleTo(m_view));
        QCOMPARE(card->actions()->song().id, std::optional(u"s1"_s));
        Song next = song;
        next.id = u"s2"_s;
        m_backend->setLastChatSong(next);
        QCOMPARE(card->findChildren<SongActionsView *>().size(), 1);
        QCOMPARE(card->actions()->song().id, std::optional(u"s2"_s));

        // The new-session button removes it and keeps the composer's text.
        QTest::keyClicks(input(), u"draft"_s);
        findByAccessibleName<QToolButton>(m_view, u"New session"_s)->click();
        QVERIFY(!card->isVisibleTo(m_view));
        QCOMPARE(input()->toPlainText(), u"draft"_s);
    }

    void liveRowsFollowTheReply()
    {
        build();
        connectBackend();
        m_backend->held.insert(u"chat_lyrantis"_s);
        QTest::keyClicks(input(), u"hello"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messages()->liveKind(), std::optional(ChatMessageListModel::Kind::thinking));
        QCOMPARE(messageRows().last(), u"Thinking..."_s);
        QVERIFY(!sendButton()->isEnabled());
        // Return while the reply is awaited starts nothing.
        QTest::keyClicks(input(), u"again"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QCOMPARE(input()->toPlainText(), u"again"_s);
        m_backend->held.clear();
        QTRY_VERIFY(!messages()->liveKind());
        QCOMPARE(m_backend->methods().count(u"chat_lyrantis"_s), 1);
        QCOMPARE(messageRows(), (QStringList{u"You: hello"_s, u"Tevrin: A verse for you."_s}));
    }

    void thousandsOfMessagesStayInOneModel()
    {
        ChatConversation session = ChatConversation::create(u"tevrin"_s);
        for (int i = 0; i < 3000; ++i)
            session.addMessage(ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user,
                                           u"Line %1 of a long session"_s.arg(i)));
        session.addMessage(ChatMessage(ChatMessage::Role::system, u"hidden"_s));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ChatFileFormat::write({session}));
        file.close();
        delete m_store;
        m_store = new ChatConversationStore(path(), m_owner.get());
        build();
        QCOMPARE(messages()->rowCount(), 3000);
        QSignalSpy inserted(messages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(messages(), &QAbstractItemModel::modelReset);
        m_store->addMessage(ChatMessage(ChatMessage::Role::user, u"one more"_s));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(messageRows().last(), u"You: one more"_s);
    }

    void sessionsSurviveARestart()
    {
        build();
        connectBackend();
        QTest::keyClicks(input(), u"keep me"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(m_store->currentConversation()->messages.size(), 2);
        m_owner.reset();

        m_owner = std::make_unique<QWidget>();
        m_backend = new FakeBackend;
        m_backend->setParent(m_owner.get());
        m_store = new ChatConversationStore(path(), m_owner.get());
        m_slot = new PendingPayloadSlot(m_owner.get());
        build();
        QCOMPARE(m_store->conversations().size(), 1);
        QCOMPARE(messageRows(), (QStringList{u"You: keep me"_s, u"Tevrin: A verse for you."_s}));
        QCOMPARE(sessionList()->model()->index(0, 0).data().toString(), u"keep me"_s);
    }
};

TESTKIT_GUI_MAIN(TestChatView)
#include "tst_chatview.moc"
