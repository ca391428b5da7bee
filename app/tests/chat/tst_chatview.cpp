// The chat screen through its widgets: texts, labels and hints, the composer's keys and
// enabling, the error row, the session list with its menu, delete confirmation and assistive
// selection, the payload, the song card, the message rows, their wrapping, selectable text and
// scrolling, and the survival of the sessions across a restart.

#include "bridge/records/RecordCoding.h"
#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "chat/ChatBubbleDelegate.h"
#include "chat/ChatInputField.h"
#include "chat/ChatMessageArea.h"
#include "chat/ChatSelectableText.h"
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

#include <QAccessible>
#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using TestKit::FakeBackend;
using TestKit::findByAccessibleName;

// Every test starts from init with a new temporary directory, an owner widget, a fake backend, a
// store file and a payload slot, and cleanup drops them again. The view is made later by build, so
// a test can first set backend answers or write sessions to the file.
class TestChatView : public QObject
{
    Q_OBJECT

private:
    // Holds the store's file; it must outlive the store, which is parented to the owner and so is
    // destroyed first in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeBackend *m_backend = nullptr;
    // Parented to the owner; writeSessions deletes it and makes a new one that reads the file just
    // written.
    ChatConversationStore *m_store = nullptr;
    PendingPayloadSlot *m_slot = nullptr;
    std::unique_ptr<QWidget> m_owner; // owns everything of one test
    ChatView *m_view = nullptr;
    // The message box answers and the clipboard that the tests queue and read are reached through
    // it.
    std::unique_ptr<TestSeams> m_seams;

    // The same path is used again after a restart, so a second store reads what the first one
    // wrote.
    QString path() const { return m_dir->filePath(u"conversations.json"_s); }

    // The view is given the store and the slot's chat binding at construction, so the store must
    // be in its final state before this runs. The window must be exposed before visual rects,
    // focus or grabs mean anything.
    void build()
    {
        m_view = new ChatView(m_backend, m_store, m_slot->binding(AppTab::chat), m_owner.get());
        m_owner->resize(900, 640);
        m_view->resize(m_owner->size());
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    }
    // The status answer is queued and fetchStatus is run to its end, so the backend counts as
    // connected; the send button is only enabled when it is, as the offline test shows.
    void connectBackend()
    {
        m_backend->results.insert(u"status"_s, TestKit::statusJson(true));
        QVERIFY(TestKit::run(m_backend->fetchStatus()));
        QVERIFY(m_backend->isConnected());
    }
    ChatInputField *input() const { return findByAccessibleName<ChatInputField>(m_view, u"Message input"_s); }
    QToolButton *sendButton() const { return findByAccessibleName<QToolButton>(m_view, u"Send message"_s); }
    QListView *sessionList() const { return m_view->findChild<QListView *>(u"chatSessionList"_s); }
    ChatMessageArea *messageArea() const { return m_view->findChild<ChatMessageArea *>(); }
    ChatMessageListModel *messages() const { return messageArea()->messageModel(); }
    QUuid sessionAt(int row) const { return m_store->conversations().at(row).id; }
    // Gives -1 unless exactly one index is selected, so both no selection and several selected
    // read as -1.
    int selectedSessionRow() const
    {
        const QModelIndexList selected = sessionList()->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.first().row() : -1;
    }
    // A press (and release) of a pointer button on a session row, delivered through the window as
    // the platform does: a right-button press also asks for the context menu there.
    void clickSessionRow(int row, Qt::MouseButton button)
    {
        // The row's centre is mapped into the top-level widget, because the events go to its
        // window handle and not to the viewport.
        QWidget *viewport = sessionList()->viewport();
        const QRect rect = sessionList()->visualRect(sessionList()->model()->index(row, 0));
        const QPoint at = viewport->mapTo(m_owner.get(), rect.center());
        QTest::mousePress(m_owner->windowHandle(), button, {}, at);
        QTest::mouseRelease(m_owner->windowHandle(), button, {}, at);
    }
    // Menus are searched by object name and only a visible one is returned, so a null result means
    // no session menu is showing and a QTRY on it waits for the menu to close.
    QMenu *shownSessionMenu() const
    {
        for (QMenu *menu : m_view->findChildren<QMenu *>(u"sessionContextMenu"_s))
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    void chooseFromMenu(QMenu *menu, const QString &actionName)
    {
        // The action is found by its object name and clicked at the centre of its geometry in the
        // menu, the way a pointer would choose it.
        QAction *action = menu->findChild<QAction *>(actionName);
        QVERIFY(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    // The sessions are written in the file format and the store is rebuilt from the file, so this
    // must run before build hands the store to the view.
    void writeSessions(const QList<ChatConversation> &sessions)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ChatFileFormat::write(sessions));
        file.close();
        delete m_store;
        m_store = new ChatConversationStore(path(), m_owner.get());
    }
    // Each row's accessible text, such as "You: hello", so the tests compare whole rows with their
    // speakers.
    QStringList messageRows() const
    {
        QStringList rows;
        for (int row = 0; row < messages()->rowCount(); ++row)
            rows.append(messages()->index(row).data(Qt::AccessibleTextRole).toString());
        return rows;
    }

private Q_SLOTS:
    // The chat method gets a fixed reply here, which is the second row the sending tests expect.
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

    // The owner goes first, taking the view, backend, store and slot with it, and only then are
    // the seams and the temporary directory released.
    void cleanup()
    {
        m_owner.reset();
        m_seams.reset();
        m_dir.reset();
    }

    // No connectBackend here, so the offline banner must be visible with its message and icon.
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

    // Hiding and showing the view again must not open a second session; the one session shows only
    // the placeholder row and its list row counts 0 messages.
    void firstShowOpensOneSessionWithThePlaceholder()
    {
        build();
        QCOMPARE(m_store->conversations().size(), 1);
        m_view->hide();
        m_view->show();
        QCOMPARE(m_store->conversations().size(), 1);
        QCOMPARE(messageRows(),
                 QStringList{u"Start writing with Tevrin. Tell me about the song you want to write..."_s});
        QCOMPARE(sessionList()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 u"New Song Session, 0 messages"_s);
        QCOMPARE(sessionList()->currentIndex().row(), 0);
    }

    // The send button is only enabled once the composer has text and the backend is connected.
    // Shift+Return adds a newline and Return sends the whole text. After the reply the composer is
    // empty, the session title is the first message, and the list counts two messages, the user's
    // and the reply.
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

    // Offline, the disabled button's click reaches no backend call, yet Return still sends; the
    // QTRY waits for the single chat call.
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

    // Only spaces: the button stays disabled and Return neither sends nor clears the composer.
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

    // Typing right after making a session goes into the composer, by button and by Ctrl+N.
    // The window opening on Chat (the application starting there): typing goes to the composer.
    void typingGoesToTheComposerWhenItsWindowOpens()
    {
        build();
        // Focus only goes to a widget in an active window, so the test waits for activation before
        // reading the focus widget.
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
        QCOMPARE(QApplication::focusWidget(), input());
        QTest::keyClicks(QApplication::focusWidget(), u"rain"_s);
        QCOMPARE(input()->toPlainText(), u"rain"_s);
    }

    // The button and Ctrl+N each make a session and move focus to the composer; the second time
    // focus starts in the session list, so Ctrl+N must work from there and still end in the
    // composer.
    void aNewSessionTakesTheTypingAtOnce()
    {
        build();
        connectBackend();
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
        auto *button = m_view->findChild<QToolButton *>(u"newSessionButton"_s);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_store->conversations().size(), 2);
        QTest::keyClicks(QApplication::focusWidget(), u"rain"_s);
        QCOMPARE(input()->toPlainText(), u"rain"_s);

        input()->clear();
        sessionList()->setFocus();
        QTest::keyClick(sessionList(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_store->conversations().size(), 3);
        QTest::keyClicks(QApplication::focusWidget(), u"snow"_s);
        QCOMPARE(input()->toPlainText(), u"snow"_s);
    }

    // Ctrl+N and Ctrl+Return act while the view is shown. Once it is hidden, Ctrl+N sent to the
    // owner creates nothing, so the count stays at 2.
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

    // A timeout is queued for the chat method. After the failures are cleared, Retry sends again
    // and the error row hides; the rows then hold one user message and one reply, so a retry does
    // not add the user message a second time.
    void aFailedSendShowsTheErrorRowWithRetry()
    {
        build();
        connectBackend();
        m_backend->failures.insert(u"chat_lyrantis"_s, RPCClientError::Case::timeout);
        QTest::keyClicks(input(), u"hello"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        auto *errorRow = m_view->findChild<QWidget *>(u"chatErrorRow"_s);
        QTRY_VERIFY(errorRow->isVisible());
        // Said as an alert, named with the failure.
        QCOMPARE(errorRow->accessibleName(), u"Backend request timed out."_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(errorRow)->role(), QAccessible::AlertMessage);
        auto *retry = findByAccessibleName<QPushButton>(m_view, u"Retry sending message"_s);
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), u"Retry"_s);
        m_backend->failures.clear();
        retry->click();
        QTRY_VERIFY(!errorRow->isVisible());
        QCOMPARE(messageRows(), (QStringList{u"You: hello"_s, u"Tevrin: A verse for you."_s}));
    }

    // left is how many sessions remain: 2 when the menu is closed or the deletion cancelled, 1
    // when it is confirmed.
    void theSessionMenuLeavesTheCurrentSession_data()
    {
        QTest::addColumn<QString>("answer"); // "" closes the menu with Escape
        QTest::addColumn<int>("left");
        QTest::newRow("closed") << QString() << 2;
        QTest::newRow("cancelled") << u"Cancel"_s << 2;
        QTest::newRow("confirmed") << u"Delete"_s << 1;
    }

    // Two sessions with row 0 current, a song card shown, and the confirmation answer queued
    // before the menu opens. The checks at the end hold for all three answers.
    void theSessionMenuLeavesTheCurrentSession()
    {
        QFETCH(QString, answer);
        QFETCH(int, left);
        build();
        m_store->createNew();
        const QUuid current = sessionAt(0);
        const QUuid other = sessionAt(1);
        auto *card = m_view->findChild<ChatSongCard *>();
        m_backend->setLastChatSong(RecordCoding::decode<Song>(TestKit::json(R"({"id": "s1", "title": "Tide"})")));
        QVERIFY(card->isVisibleTo(m_view));
        if (!answer.isEmpty())
            m_seams->messageBoxes().nextAnswers = {answer};

        // A right-button press on the session that is not current opens its menu, and only that.
        clickSessionRow(1, Qt::RightButton);
        QMenu *menu = shownSessionMenu();
        QVERIFY(menu);
        // The right-button press leaves the current session, the selection and the song card as
        // they were.
        QCOMPARE(m_store->currentConversation()->id, current);
        QCOMPARE(selectedSessionRow(), 0);
        QVERIFY(card->isVisibleTo(m_view));
        QAction *remove = menu->findChild<QAction *>(u"deleteSessionAction"_s);
        QCOMPARE(remove->text(), u"Delete"_s);
        // A screen reader reads which thing it deletes.
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(menu)->child(0);
        QCOMPARE(item->text(QAccessible::Name), u"Delete session"_s);
        QCOMPARE(item->text(QAccessible::Description), u"Permanently delete this chat session"_s);
        QCOMPARE(item->role(), QAccessible::MenuItem);

        // Escape must show no message box at all. Choosing Delete shows exactly one box, with its
        // two buttons in the order Delete, Cancel.
        if (answer.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            QVERIFY(m_seams->messageBoxes().shown.isEmpty());
        } else {
            chooseFromMenu(menu, u"deleteSessionAction"_s);
            QCOMPARE(m_seams->messageBoxes().shown.size(), 1);
            const MessageBoxes::Message &alert = m_seams->messageBoxes().shown.first();
            QCOMPARE(alert.title, u"Delete this session?"_s);
            QCOMPARE(alert.informativeText, u"This cannot be undone."_s);
            QCOMPARE(alert.buttons.size(), 2);
            QCOMPARE(alert.buttons[0].text, u"Delete"_s);
            QCOMPARE(alert.buttons[1].text, u"Cancel"_s);
        }
        // Whatever the answer, once the menu is gone the current session and the selection stay on
        // row 0, no deletion is left pending, and the other session exists only if it was not
        // deleted.
        QTRY_VERIFY(!shownSessionMenu());
        QCOMPARE(m_store->conversations().size(), left);
        QCOMPARE(m_store->currentConversation()->id, current);
        QCOMPARE(selectedSessionRow(), 0);
        QCOMPARE(sessionList()->currentIndex().row(), 0);
        QVERIFY(card->isVisibleTo(m_view));
        QVERIFY(!m_view->pendingDeleteId());
        QCOMPARE(m_store->conversation(other).has_value(), left == 2);
    }

    // Three sessions. The middle one is chosen with a left click and then deleted through its
    // menu, with the confirmation answered Delete.
    void deletingTheCurrentSessionMakesTheFirstLeftCurrent()
    {
        build();
        connectBackend();
        m_store->createNew();
        m_store->createNew();
        const QList<QUuid> ids{sessionAt(0), sessionAt(1), sessionAt(2)};

        // The middle session, chosen with the pointer, deleted through its menu.
        clickSessionRow(1, Qt::LeftButton);
        QCOMPARE(m_store->currentConversation()->id, ids[1]);
        QCOMPARE(selectedSessionRow(), 1);
        m_seams->messageBoxes().nextAnswers = {u"Delete"_s};
        clickSessionRow(1, Qt::RightButton);
        QMenu *menu = shownSessionMenu();
        QVERIFY(menu);
        chooseFromMenu(menu, u"deleteSessionAction"_s);

        QCOMPARE(m_store->conversations().size(), 2);
        // After the current session is deleted, the session at row 0 becomes current and selected.
        QCOMPARE(m_store->currentConversation()->id, ids[0]);
        QCOMPARE(selectedSessionRow(), 0);
        // A message sent next goes into that session.
        QTest::keyClicks(input(), u"next"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        // Two messages, the user's and the reply, land in that session, while the third session
        // stays empty.
        QTRY_COMPARE(m_store->conversation(ids[0])->messages.size(), 2);
        QVERIFY(m_store->conversation(ids[2])->messages.isEmpty());
        QCOMPARE(selectedSessionRow(), 0);
    }

    // The newer session made by createNew is row 0, so row 1 is the older one. The first action a
    // row offers is used.
    void assistiveTechnologyChoosesASessionAndReadsThePlaceholder()
    {
        build();
        m_store->createNew();
        const QUuid older = sessionAt(1);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sessionList());
        QVERIFY(list);
        QAccessibleInterface *row = list->child(1);
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), u"New Song Session, 0 messages"_s);
        QAccessibleActionInterface *actions = row->actionInterface();
        QVERIFY(actions);
        QVERIFY(!actions->actionNames().isEmpty());
        const QString action = actions->actionNames().first();

        // The row's action selects it, which chooses the session.
        actions->doAction(action);
        QCOMPARE(m_store->currentConversation()->id, older);
        QCOMPARE(selectedSessionRow(), 1);
        // The same action on the chosen row again leaves it chosen.
        list->child(1)->actionInterface()->doAction(action);
        QCOMPARE(m_store->currentConversation()->id, older);
        // QTRY because the selection after the second action may be set again later rather than at
        // once.
        QTRY_COMPARE(selectedSessionRow(), 1);

        // The empty session's placeholder reads its headline and the line under it.
        QAccessibleInterface *area = QAccessible::queryAccessibleInterface(messageArea());
        QVERIFY(area && area->child(0));
        QCOMPARE(area->child(0)->text(QAccessible::Name),
                 u"Start writing with Tevrin. Tell me about the song you want to write..."_s);
    }

    // A payload with only a person opens nothing and stays in the slot. A prompt opens a new
    // session with the prompt in the composer, unsent, and empties the slot with no backend call.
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

    // A payload filled before the view exists is not taken by build: the composer stays empty and
    // the slot keeps it.
    void aPayloadWaitingBeforeTheScreenIsLeftAlone()
    {
        TabNavigationPayload prompt;
        prompt.prompt = u"early"_s;
        m_slot->fill(prompt, AppTab::chat);
        build();
        QCOMPARE(input()->toPlainText(), QString());
        QVERIFY(m_slot->payload());
    }

    // The card is hidden until the backend has a last chat song. The song has no title, so the
    // card reads "Untitled". "\\n" in the raw string is a JSON escape, so the lyrics decode to
    // real newlines.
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
        // A newer song retargets the one action bar instead of adding a second.
        QCOMPARE(card->findChildren<SongActionsView *>().size(), 1);
        QCOMPARE(card->actions()->song().id, std::optional(u"s2"_s));

        // The new-session button removes it and keeps the composer's text.
        QTest::keyClicks(input(), u"draft"_s);
        findByAccessibleName<QToolButton>(m_view, u"New session"_s)->click();
        QVERIFY(!card->isVisibleTo(m_view));
        QCOMPARE(input()->toPlainText(), u"draft"_s);
    }

    // The song card's buttons come before the message input on Tab, as the card shows above it.
    void theSongCardComesBeforeTheInputOnTab()
    {
        // Backtab from the composer must land inside the card. Tab is then pressed from each
        // focused widget until focus leaves the card, and it must arrive at the composer.
        build();
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
        m_backend->setLastChatSong(RecordCoding::decode<Song>(TestKit::json(R"({"id": "s1", "title": "Tide"})")));
        auto *card = m_view->findChild<ChatSongCard *>();
        QVERIFY(card->actions() && card->actions()->isVisibleTo(m_view));
        input()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input(), Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && card->isAncestorOf(focus), focus ? qPrintable(focus->accessibleName()) : "no focus");
        // Tab from the card's last button comes to the input.
        QWidget *last = focus;
        while (last && card->isAncestorOf(last)) {
            QTest::keyClick(last, Qt::Key_Tab);
            last = QApplication::focusWidget();
        }
        QCOMPARE(last, input());
    }

    // held keeps the chat call unanswered, so a thinking row shows last and the button is
    // disabled. A second Return does not take the text or start a call. Once released, there was
    // one call in all and the live row is gone.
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

    // 3000 alternating messages plus one system message give 3000 rows, so the system message is
    // never shown. Adding one more must insert a single row and never reset the model.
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

    // The reply is set before build so the first send gets it. Its link is wider than the bubble,
    // and the rest is plain words.
    void aReplyWrapsAtWordsAndLooksTheSameWhenSelectable()
    {
        const QString link = u"https://example.com/harbour/library/archive/2024/songs-about-trains-and-rain/"
                             "lyrics-and-chords-for-the-night-ferry-leaving-the-quay/index.html"_s;
        const QString reply = u"Harbour lights fall on the library steps while the last train leaves the "
                              "station, and the rain keeps time on the roof of the waiting room. Read "_s
            + link + u" for the whole verse and chorus we wrote together. The library of old harbour songs "
                     "holds a hundred more verses like this one, and the night ferry carries the rest across the "
                     "water to the lighthouse keeper, who sings them to the gulls until the morning comes."_s;
        m_backend->results.insert(u"chat_lyrantis"_s, JSONValue::fromQt(QJsonObject{{u"text"_s, reply}}));
        build();
        connectBackend();
        QTest::keyClicks(input(), u"Write about the harbour"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messageRows().size(), 2);
        QCOMPARE(messageRows().last(), u"Tevrin: "_s + reply);

        ChatMessageArea *area = messageArea();
        // The row is only checked once it lies fully inside the viewport, so the grabs below show
        // the whole bubble.
        QTRY_VERIFY(area->viewport()->rect().contains(area->visualRect(messages()->index(1))));
        const QRect row = area->visualRect(messages()->index(1));
        const QImage painted = area->viewport()->grab().toImage();
        // Repainting only a part of the bubble paints the same text there.
        for (const QRect &part : {row.adjusted(0, row.height() / 2, 0, 0), row.adjusted(0, 0, 0, -row.height() / 2)})
            QCOMPARE(area->viewport()->grab(part).toImage(), painted.copy(part));

        // A click on the bubble's text puts up its selectable text, which shows what was painted.
        const QPoint onText = row.topLeft()
            + QPoint(ChatBubbleDelegate::edgePadding + ChatBubbleDelegate::messageAvatarSize + 8
                         + ChatBubbleDelegate::bubblePadding + 4,
                     ChatBubbleDelegate::rowGap / 2 + ChatBubbleDelegate::bubblePadding + 4);
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, onText);
        auto *text = area->findChild<ChatSelectableText *>();
        QVERIFY(text);
        QVERIFY(text->isVisible());
        QCOMPARE(text->accessibleName(), u"Tevrin: "_s + reply);
        // With the selectable text over the bubble, the viewport grab must be pixel for pixel what
        // was painted before.
        QCOMPARE(area->viewport()->grab().toImage(), painted);

        // Lines end between words; only the link, wider than the bubble, is broken inside.
        const QStringList lines = text->lines();
        QVERIFY(lines.size() >= 5);
        QCOMPARE(lines.join(QString()), reply);
        const qsizetype linkStart = reply.indexOf(link);
        const qsizetype linkEnd = linkStart + link.size();
        qsizetype end = 0;
        int breaksInLink = 0;
        // end is the offset after each line but the last. A break inside the link is counted; any
        // other break must come right after a space. For example, a first line "Harbour lights "
        // gives end 15, and reply[14] is a space.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            end += lines.at(i).size();
            if (end > linkStart && end < linkEnd)
                ++breaksInLink;
            else
                QVERIFY2(reply.at(end - 1) == u' ', qPrintable(u"a line ends inside a word: "_s + lines.at(i)));
        }
        QVERIFY(breaksInLink >= 1);

        // A double click selects a word, which the copy keys copy.
        const QPoint onFirstWord = text->mapFrom(area->viewport(), onText);
        // The click point is mapped into the text widget, so the double click falls on the first
        // word.
        QTest::mouseDClick(text, Qt::LeftButton, {}, onFirstWord);
        QCOMPARE(text->selectedText(), u"Harbour"_s);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(m_seams->clipboard().text(), u"Harbour"_s);
    }

    // The long session is a day older and written second, so the short one opens first. Message
    // lengths cycle through 1 to 7 repeats of the phrase.
    void switchingToALongSessionShowsTheNewestMessage()
    {
        // Messages of many lengths: some of them wrap again once the scroll bar takes its width.
        ChatConversation longSession = ChatConversation::create(u"tevrin"_s);
        const QString words = u"rain over the harbour lights and a slow train home "_s;
        for (int i = 0; i < 3000; ++i)
            longSession.addMessage(ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user,
                                               u"Message %1: "_s.arg(i) + words.repeated(1 + i % 7)));
        longSession.updatedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        ChatConversation shortSession = ChatConversation::create(u"tevrin"_s);
        shortSession.addMessage(ChatMessage(ChatMessage::Role::user, u"hello"_s));
        writeSessions({shortSession, longSession});
        build();
        QCOMPARE(m_store->currentConversation()->id, shortSession.id);

        clickSessionRow(1, Qt::LeftButton);
        QCOMPARE(m_store->currentConversation()->id, longSession.id);
        ChatMessageArea *area = messageArea();
        const QPersistentModelIndex newest = messages()->index(messages()->rowCount() - 1);
        QCOMPARE(newest.data(Qt::AccessibleTextRole).toString(),
                 u"Tevrin: Message 2999: "_s + words.repeated(1 + 2999 % 7));
        const auto newestInView = [&] { return area->viewport()->rect().contains(area->visualRect(newest)); };
        // The newest row must come into view after the switch, and still be there after the 400 ms
        // wait, once the rows have been measured again.
        QTRY_VERIFY(newestInView());
        // Still there after the rows were measured again at the narrower width.
        QTest::qWait(400);
        QVERIFY(newestInView());
    }

    // A second view on the same store, with no payload binding, in its own window. Each view keeps
    // its own current session and selection.
    void twoWindowsShowTwoSessions()
    {
        ChatConversation older = ChatConversation::create(u"tevrin"_s);
        older.addMessage(ChatMessage(ChatMessage::Role::user, u"about the harbour"_s));
        older.updatedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        ChatConversation newer = ChatConversation::create(u"tevrin"_s);
        newer.addMessage(ChatMessage(ChatMessage::Role::user, u"about the train"_s));
        writeSessions({newer, older});
        build();
        connectBackend();
        // A second main window's chat screen over the same store.
        QWidget second;
        auto *other = new ChatView(m_backend, m_store, nullptr, &second);
        second.resize(900, 640);
        other->resize(second.size());
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        auto *otherList = other->findChild<QListView *>(u"chatSessionList"_s);
        auto *otherArea = other->findChild<ChatMessageArea *>();
        const auto shownRows = [](ChatMessageArea *area) {
            QStringList rows;
            for (int row = 0; row < area->messageModel()->rowCount(); ++row)
                rows.append(area->messageModel()->index(row).data(Qt::AccessibleTextRole).toString());
            return rows;
        };
        QCOMPARE(shownRows(otherArea), QStringList{u"You: about the train"_s});

        // The older session chosen with the pointer in the second window: the first stays.
        const QRect rect = otherList->visualRect(otherList->model()->index(1, 0));
        const QPoint at = otherList->viewport()->mapTo(&second, rect.center());
        QTest::mousePress(second.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(second.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(shownRows(otherArea), QStringList{u"You: about the harbour"_s});
        // The second window's pointer choice changes only its own rows and selection; the first
        // stays on the newer session at row 0.
        QCOMPARE(messageRows(), QStringList{u"You: about the train"_s});
        QCOMPARE(selectedSessionRow(), 0);
        QCOMPARE(otherList->selectionModel()->selectedIndexes().value(0).row(), 1);

        // A message sent in the first window goes into its own session and shows there only.
        QTest::keyClicks(input(), u"more trains"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messageRows().size(), 3);
        QCOMPARE(m_store->conversation(newer.id)->messages.size(), 3);
        QCOMPARE(shownRows(otherArea), QStringList{u"You: about the harbour"_s});

        // A new session in the second window leaves the first on its session.
        QTest::mouseClick(findByAccessibleName<QToolButton>(other, u"New session"_s), Qt::LeftButton);
        // The second window's new session shows the placeholder there, while the first window's
        // rows and its selected id stay on the newer session.
        QCOMPARE(m_store->conversations().size(), 3);
        QCOMPARE(otherArea->messageModel()->kindAt(0), ChatMessageListModel::Kind::placeholder);
        QCOMPARE(messageRows().first(), u"You: about the train"_s);
        QCOMPARE(sessionList()->selectionModel()->selectedIndexes().value(0).data(ChatSessionListModel::IdRole).toUuid(),
                 newer.id);
    }

    // The reply is held, so the thinking row shows in the session that sent.
    void onlyTheWaitingSessionShowsTheWait()
    {
        build();
        connectBackend();
        const QUuid waiting = m_store->currentConversation()->id;
        m_backend->held.insert(u"chat_lyrantis"_s);
        QTest::keyClicks(input(), u"a song about the ferry"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messages()->liveKind(), std::optional(ChatMessageListModel::Kind::thinking));

        // Another session: no thinking row, no scroll bar.
        QTest::mouseClick(findByAccessibleName<QToolButton>(m_view, u"New session"_s), Qt::LeftButton);
        // A new session shows only its placeholder, with no live row and no scroll bar.
        QVERIFY(m_store->currentConversation()->id != waiting);
        QCOMPARE(messages()->liveKind(), std::nullopt);
        QCOMPARE(messages()->rowCount(), 1);
        QCOMPARE(messages()->kindAt(0), ChatMessageListModel::Kind::placeholder);
        QVERIFY(!messageArea()->verticalScrollBar()->isVisible());

        // The reply lands in its session, whose row in the list says so.
        const auto waitingRowText = [&] {
            const QModelIndex index = sessionList()->model()->index(
                static_cast<ChatSessionListModel *>(sessionList()->model())->rowOf(waiting), 0);
            return index.data(Qt::AccessibleTextRole).toString();
        };
        QCOMPARE(waitingRowText(), u"a song about the ferry, 1 messages"_s);
        m_backend->held.clear();
        QTRY_COMPARE(waitingRowText(), u"a song about the ferry, 2 messages"_s);
        // The reply raises the waiting session's count to 2, while the current session still has
        // only its placeholder.
        QCOMPARE(messages()->rowCount(), 1);

        // Back in the waiting session while a reply is awaited there again: the wait shows.
        m_backend->held.insert(u"chat_lyrantis"_s);
        clickSessionRow(static_cast<ChatSessionListModel *>(sessionList()->model())->rowOf(waiting), Qt::LeftButton);
        QTest::keyClicks(input(), u"again"_s);
        QTest::keyClick(input(), Qt::Key_Return);
        QTRY_COMPARE(messages()->liveKind(), std::optional(ChatMessageListModel::Kind::thinking));
        m_backend->held.clear();
        QTRY_COMPARE(messages()->liveKind(), std::nullopt);
    }

    // 300 messages are enough to scroll, so opening must bring the last row into view and keep it
    // there after 200 ms.
    void aLongSessionOpensAtItsNewestMessage()
    {
        ChatConversation session = ChatConversation::create(u"tevrin"_s);
        for (int i = 0; i < 300; ++i)
            session.addMessage(ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user,
                                           u"Message %1 about the harbour and the rain"_s.arg(i)));
        writeSessions({session});
        build();
        ChatMessageArea *area = messageArea();
        const QPersistentModelIndex newest = messages()->index(messages()->rowCount() - 1);
        QCOMPARE(newest.data(Qt::AccessibleTextRole).toString(), u"Tevrin: Message 299 about the harbour and the rain"_s);
        const auto inView = [&](const QModelIndex &index) {
            return area->viewport()->rect().contains(area->visualRect(index));
        };
        QTRY_VERIFY(inView(newest));
        QTest::qWait(200);
        QVERIFY(inView(newest));

        // Scrolled away by the user (the wheel), the position stays where the user put it.
        const QPoint middle = area->viewport()->rect().center();
        // Ten wheel notches of 120 each scroll up. After a one-pixel resize the view must stay
        // where the wheel put it, not jump back to the newest row.
        for (int i = 0; i < 10; ++i) {
            QWheelEvent wheel(middle, area->viewport()->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
        }
        const int scrolled = area->verticalScrollBar()->value();
        QVERIFY(scrolled < area->verticalScrollBar()->maximum());
        area->resize(area->width(), area->height() - 1);
        QTest::qWait(100);
        QVERIFY(!inView(newest));
    }

    // No selectable text exists before the press, so this drag is the first one in the bubble. The
    // press starts just inside the text, and the pointer moves right in 10-pixel steps up to 90.
    void theFirstDragInABubbleSelects()
    {
        ChatConversation session = ChatConversation::create(u"tevrin"_s);
        session.addMessage(ChatMessage(ChatMessage::Role::assistant,
                                       u"Harbour lights fall on the library steps while the last train leaves"_s));
        writeSessions({session});
        build();
        ChatMessageArea *area = messageArea();
        const QRect row = area->visualRect(messages()->index(0));
        QVERIFY(!row.isEmpty());
        QVERIFY(!area->findChild<ChatSelectableText *>());
        const QPoint start = row.topLeft()
            + QPoint(ChatBubbleDelegate::edgePadding + ChatBubbleDelegate::messageAvatarSize + 8
                         + ChatBubbleDelegate::bubblePadding + 1,
                     ChatBubbleDelegate::rowGap / 2 + ChatBubbleDelegate::bubblePadding + 6);
        // One press, a drag to the right and the release: the first words are selected.
        QTest::mousePress(area->viewport(), Qt::LeftButton, {}, start);
        for (int dx = 10; dx <= 90; dx += 10)
            QTest::mouseMove(area->viewport(), start + QPoint(dx, 0));
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, start + QPoint(90, 0));
        auto *text = area->findChild<ChatSelectableText *>();
        QVERIFY(text);
        const QString selected = text->selectedText();
        QVERIFY2(selected.startsWith(u"Harbour"_s), qPrintable(selected));
        // The selection must begin at the first word and stop short of the whole text.
        QVERIFY(selected.size() < text->text().size());
        // The selection is offered for a middle-button paste, as text fields do.
        QCOMPARE(m_seams->clipboard().selectionText(), selected);
        // The copy keys copy the selection, not the whole message.
        QCOMPARE(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(m_seams->clipboard().text(), selected);
    }

    // The owner is destroyed with the view, store, backend and slot. New ones are made over the
    // same file, and the store must reload the one session with both messages and its title as the
    // row's display text.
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
