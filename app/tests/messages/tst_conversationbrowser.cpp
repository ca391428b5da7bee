// The text-message browser against the scripted view model: contacts by resolved name,
// previews of the selected contact only, Write About and the contact-filter payload.

#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/ContactResolver.h"
#include "bridge/records/VectorContact.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "messages/ConversationBrowserView.h"
#include "ui/FailureNotice.h"
#include "messages/ConversationPreviewCard.h"
#include "messages/core/ContactFilter.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

using namespace Qt::StringLiterals;
using TestKit::json;

namespace {

// Answers "preview_conversations" per person; a person in `held` waits until released.
class PreviewBackend : public TestKit::FakeBackend
{
public:
    // Preview answers keyed by the "person" param; a person with no entry gets an empty array.
    QHash<QString, JSONValue> previewsByPerson;
    // Each request whose person is in this set polls every 5 ms until the person is removed, or
    // for at most 10 s.
    QSet<QString> heldPeople;

    // Other methods go to FakeBackend; preview_conversations is logged in calls, then answered per
    // person, with an empty person when params are absent.
    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        if (method != u"preview_conversations"_s)
            return FakeBackend::send(std::move(method), std::move(params), timeout);
        calls.append({method, params, timeout});
        return answerPreview(params ? params->qt().toObject().value(u"person"_s).toString() : QString());
    }

private:
    // The person is taken by value, so the coroutine frame owns its own copy across every
    // suspension.
    QCoro::Task<RPCResponse> answerPreview(QString person)
    {
        QElapsedTimer waited;
        waited.start();
        // The 10 s cap ends the wait even if a test never releases the person.
        while (heldPeople.contains(person) && waited.elapsed() < 10000) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        // Failures are checked after the wait, so one set while a request is held still applies to
        // it; any entry throws a timeout.
        if (failures.contains(u"preview_conversations"_s))
            throw RPCClientError::timeout();
        RPCResponse response;
        response.jsonrpc = u"2.0"_s;
        response.id = u"1"_s;
        // The canned array for this person is returned, or "[]" when none is set.
        response.result = previewsByPerson.value(person, json("[]"));
        co_return response;
    }
};

// Builds count preview objects; previews("p", 2) gives ids p-0 and p-1, dates 2024-02-01 and
// 2024-02-02, and message counts 1 and 2, with the phone number and "me" as participants.
JSONValue previews(const QString &prefix, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(uR"({"id": "%1-%2", "preview": "Line %2 from %1", "date_start": "2024-02-0%3 10:00",
            "participants": ["+15551234567", "me"], "message_count": %4})"_s.arg(prefix)
                         .arg(i)
                         .arg(i + 1)
                         .arg(i + 1));
    return json((u"["_s + items.join(u',') + u"]"_s).toUtf8());
}

// Two contacts: a raw phone number with one chunk and Alice Smith with twelve; init() loads them,
// so every view starts with both.
const QByteArray contactsJson = R"([{"name": "+15551234567", "chunk_count": 1},
                                    {"name": "Alice Smith", "chunk_count": 12}])";

} // namespace

// Drives ConversationBrowserView against PreviewBackend, a ContactResolver backed by a fake
// contact store, and a payload binding for the messages tab.
class TestConversationBrowser : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PreviewBackend> m_backend;
    std::unique_ptr<ContactResolver> m_resolver;
    std::unique_ptr<PendingPayloadSlot> m_slot;
    // Created fresh in init(); tests push navigation payloads through it and read back whether the
    // view consumed them.
    PayloadBinding *m_binding = nullptr;
    // Every name passed to the Write About action, in order.
    QStringList m_wroteAbout;

    // Passing false gives a default-constructed WriteAboutAction, and the view then shows no Write
    // About button, as noWriteAboutWithoutAction checks.
    std::unique_ptr<ConversationBrowserView> makeView(bool withAction = true)
    {
        auto view = std::make_unique<ConversationBrowserView>(
            m_backend.get(), m_resolver.get(), m_binding,
            withAction
                ? ConversationBrowserView::WriteAboutAction([this](const QString &name) { m_wroteAbout.append(name); })
                : ConversationBrowserView::WriteAboutAction());
        view->resize(900, 600);
        view->show();
        return view;
    }

    // The person param of each preview_conversations call, in call order; this shows which
    // contacts actually triggered a request.
    QStringList previewPeople() const
    {
        QStringList people;
        for (const auto &call : m_backend->calls)
            if (call.method == u"preview_conversations"_s)
                people.append(call.params->qt().toObject().value(u"person"_s).toString());
        return people;
    }

    static QStringList cardTexts(ConversationBrowserView *view)
    {
        QStringList texts;
        for (auto *card : view->findChildren<ConversationPreviewCard *>())
            texts.append(card->text());
        return texts;
    }

    // Reads the page index of the stacked widget that holds the loading page; the failure tests
    // below also expect index 3 for the failure page.
    static int previewPage(ConversationBrowserView *view)
    {
        // 0 loading, 1 no conversations, 2 cards
        return view->findChild<QWidget *>(u"loadingPreviews"_s)->parentWidget()->property("currentIndex").toInt();
    }

    // A payload carrying only a contact filter, with no prompt.
    static TabNavigationPayload filter(const QString &text)
    {
        TabNavigationPayload payload;
        payload.contactFilter = text;
        return payload;
    }

private Q_SLOTS:
    // The filter a navigation payload carries picks the first contact it matches.
    void contactFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("lower case") << u"alice"_s << std::optional<QString>(u"Alice Smith"_s);
        QTest::newRow("upper case") << u"SMITH"_s << std::optional<QString>(u"Alice Smith"_s);
        QTest::newRow("digits") << u"555"_s << std::optional<QString>(u"+15551234567"_s);
        QTest::newRow("first of two") << u"a"_s << std::optional<QString>(u"Alice Smith"_s);
        QTest::newRow("no match") << u"zed"_s << std::optional<QString>();
        QTest::newRow("empty selects nothing") << QString() << std::optional<QString>();
    }

    void contactFilter()
    {
        QFETCH(QString, filter);
        QFETCH(std::optional<QString>, expected);
        VectorContact phone;
        phone.name = u"+15551234567"_s;
        VectorContact alice;
        alice.name = u"Alice Smith"_s;
        VectorContact bob;
        bob.name = u"bob@example.com"_s;
        QCOMPARE(ContactFilter::firstMatch({phone, alice, bob}, filter), expected);
        // With no contacts, every filter gives no match.
        QCOMPARE(ContactFilter::firstMatch({}, filter), std::optional<QString>());
    }

    // The store's record lists the number in other formats, "(555) 123-4567" and "+1 555 123
    // 4567", yet "+15551234567" still resolves to "Ally Phone". Contacts are loaded before any
    // view exists.
    void init()
    {
        TestKit::resetSettings();
        m_backend = std::make_unique<PreviewBackend>();
        m_backend->results.insert(u"list_contacts"_s, json(contactsJson));
        QVERIFY(TestKit::run(m_backend->listContacts()));
        ContactRecord alice;
        alice.givenName = u"Ally"_s;
        alice.familyName = u"Phone"_s;
        alice.phoneNumbers = {u"(555) 123-4567"_s, u"+1 555 123 4567"_s};
        m_resolver = std::make_unique<ContactResolver>(
            std::make_unique<TestKit::FakeContactStore>(ContactStore::Access::granted, QList<ContactRecord>{alice}));
        QVERIFY(TestKit::run(m_resolver->requestAccess()));
        QCOMPARE(m_resolver->resolve(u"+15551234567"_s), u"Ally Phone"_s);
        m_slot = std::make_unique<PendingPayloadSlot>();
        m_binding = new PayloadBinding(m_slot.get(), AppTab::messages);
        m_wroteAbout.clear();
    }

    // The binding is not reset here, because init() replaces it with a new one.
    void cleanup()
    {
        m_slot.reset();
        m_resolver.reset();
        m_backend.reset();
    }

    // Rows show the resolved name with chunk_count, while the key stays the raw number.
    void contactsByResolvedName()
    {
        auto view = makeView();
        QListView *list = view->contactList();
        QVERIFY(list->isVisibleTo(view.get()));
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), u"Ally Phone, 1 conversations"_s);
        QCOMPARE(list->model()->index(1, 0).data().toString(), u"Alice Smith, 12 conversations"_s);
        QVERIFY(!view->selectedContact());
        QVERIFY(previewPeople().isEmpty());

        // Selecting the phone number shows its name; the request and Write About use the number.
        m_backend->previewsByPerson.insert(u"+15551234567"_s, previews(u"p"_s, 12));
        // Holding the person keeps the request pending, so the loading page and its accessible
        // name can be checked.
        m_backend->heldPeople.insert(u"+15551234567"_s);
        // Selection goes through the selection model, the same path a user click takes.
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(view->selectedContact(), std::optional<QString>(u"+15551234567"_s));
        QCOMPARE(view->findChild<QLabel *>(u"contactName"_s)->text(), u"Ally Phone"_s);
        QCOMPARE(view->findChild<QLabel *>(u"contactChunks"_s)->text(), u"1 conversation chunks"_s);
        QVERIFY(view->isLoading());
        QCOMPARE(previewPage(view.get()), 0);
        QVERIFY(TestKit::findShownByAccessibleName(view.get(), u"Loading conversations"_s));
        m_backend->heldPeople.clear();
        QTRY_VERIFY(!view->isLoading());
        // Every preview the backend returns is shown (the screen does not cut the list).
        QCOMPARE(cardTexts(view.get()).size(), 12);
        QCOMPARE(previewPage(view.get()), 2);
        const auto call = m_backend->calls.last();
        // The request asks for limit 10, but all 12 returned previews are shown.
        QCOMPARE(call.params->qt().toObject(), (QJsonObject{{u"limit"_s, 10}, {u"person"_s, u"+15551234567"_s}}));
        // Preview requests use a 15 s timeout.
        QCOMPARE(call.timeout, 15.0);
        auto *first = view->findChildren<ConversationPreviewCard *>().value(0);
        // The participant "+15551234567" shows as "Ally Phone", and "me" passes through unchanged.
        QCOMPARE(first->accessibleName(), u"Conversation with Ally Phone, me, 1 messages"_s);
        QCOMPARE(first->findChild<QLabel *>(u"previewCount"_s)->text(), u"1 messages"_s);
        QCOMPARE(first->findChild<QLabel *>(u"previewDate"_s)->text(), u"2024-02-01 10:00"_s);
        QStringList chips;
        for (QLabel *chip : first->findChildren<QLabel *>(u"participant"_s))
            chips.append(chip->text());
        QCOMPARE(chips, (QStringList{u"Ally Phone"_s, u"me"_s}));

        QPushButton *write =
            TestKit::findShownByAccessibleName<QPushButton>(view.get(), u"Write a song about Ally Phone"_s);
        QVERIFY(write);
        QCOMPARE(write->text(), u"Write About"_s);
        QCOMPARE(write->accessibleDescription(), u"Navigate to Explore and generate a song about this person"_s);
        write->click();
        // Write About receives the raw number, not the resolved name.
        QCOMPARE(m_wroteAbout, QStringList{u"+15551234567"_s});

        // Clearing the selection empties the previews and shows the placeholder.
        list->selectionModel()->clearSelection();
        QVERIFY(!view->selectedContact());
        QVERIFY(view->previews().isEmpty());
        QVERIFY(!view->findChild<QWidget *>(u"contactHeader"_s)->isVisibleTo(view.get()));
    }

    void noWriteAboutWithoutAction()
    {
        auto view = makeView(false);
        // selectContact takes the raw contact key directly, without going through the list.
        view->selectContact(u"Alice Smith"_s);
        QVERIFY(view->findChild<QWidget *>(u"contactHeader"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->findChild<QPushButton *>(u"writeAbout"_s));
        QVERIFY(!view->hasWriteAboutAction());
    }

    void previewWithoutDateAndFailure()
    {
        m_backend->previewsByPerson.insert(
            u"Alice Smith"_s,
            json(
                R"([{"id": "x", "preview": "Hi", "date_end": "2024-01-02", "participants": [], "message_count": 1}])"));
        auto view = makeView();
        view->selectContact(u"Alice Smith"_s);
        QTRY_VERIFY(!view->isLoading());
        auto *card = view->findChildren<ConversationPreviewCard *>().value(0);
        QVERIFY(card);
        // The preview has only date_end; no date label is created, and the loop below checks the
        // date_end value appears in no label.
        QVERIFY(!card->findChild<QLabel *>(u"previewDate"_s));
        QCOMPARE(card->findChild<QLabel *>(u"previewCount"_s)->text(), u"1 messages"_s);
        for (QLabel *label : card->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(u"2024-01-02"_s));

        // A failed request says it failed, never "No conversations found", and offers Retry,
        // which asks again for the same contact.
        m_backend->failures.insert(u"preview_conversations"_s, RPCClientError::Case::timeout);
        view->selectContact(u"+15551234567"_s);
        QTRY_VERIFY(!view->isLoading());
        QVERIFY(view->previews().isEmpty());
        // After a failed request the previews are empty and the stack shows the failure page,
        // index 3.
        QCOMPARE(previewPage(view.get()), 3);
        auto *failure = view->findChild<FailureNotice *>(u"previewFailure"_s);
        QVERIFY(failure->isVisibleTo(view.get()));
        QCOMPARE(failure->text(), u"Could not load conversations: Backend request timed out."_s);
        m_backend->failures.clear();
        // A successful load for another contact returns to the cards and hides the failure.
        view->selectContact(u"Alice Smith"_s);
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(previewPage(view.get()), 2);
        QVERIFY(!failure->isVisibleTo(view.get()));
        m_backend->failures.insert(u"preview_conversations"_s, RPCClientError::Case::timeout);
        view->selectContact(u"+15551234567"_s);
        QTRY_COMPARE(previewPage(view.get()), 3);
        m_backend->failures.clear();
        // Retry asks again for the phone number. With the failure cleared and no previews set for
        // it, the answer is "[]", so page 1, "no conversations", follows.
        QTest::mouseClick(failure->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(previewPage(view.get()), 1);
        QVERIFY(!failure->isVisibleTo(view.get()));
    }

    // A long link in a preview wraps inside the card; the card keeps to the pane's width.
    void longLinkStaysInsideThePane()
    {
        // A single unbroken word over 280 characters long, which has nowhere to break.
        const QString link = u"https://example.com/"_s + QString(260, u'x') + u"?utm=harbour-lights"_s;
        m_backend->previewsByPerson.insert(
            u"Alice Smith"_s,
            json((uR"([{"id": "x", "preview": "See %1 tonight", "participants": ["me"], "message_count": 2}])"_s.arg(
                      link))
                     .toUtf8()));
        auto view = makeView();
        view->resize(700, 500);
        view->selectContact(u"Alice Smith"_s);
        QTRY_VERIFY(!view->isLoading());
        auto *card = view->findChildren<ConversationPreviewCard *>().value(0);
        QVERIFY(card);
        // Lets pending layout events run before sizes are measured.
        QTest::qWait(0);
        // Three levels up from the card is expected to be the scroll area whose viewport bounds
        // its width.
        auto *scroll = qobject_cast<QScrollArea *>(card->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QVERIFY2(card->width() <= scroll->viewport()->width(),
                 qPrintable(u"%1 > %2"_s.arg(card->width()).arg(scroll->viewport()->width())));
        QVERIFY(card->mapTo(view.get(), QPoint(card->width(), 0)).x() <= view->width());
        QCOMPARE(card->text(), u"See "_s + link + u" tonight"_s);
        // Broken over lines, five at most.
        auto *text = card->findChild<QWidget *>(u"previewText"_s);
        const int line = QFontMetrics(text->font()).lineSpacing();
        QVERIFY(text->height() > line);
        // The text spans more than one line and at most five, with 1 px allowed for rounding.
        QVERIFY(text->height() <= line * 5 + 1);
    }

    // Quick changes: only the answer for the contact still selected is shown.
    void previewsForTheSelectedContactOnly()
    {
        m_backend->previewsByPerson.insert(u"+15551234567"_s, previews(u"phone"_s, 2));
        m_backend->previewsByPerson.insert(u"Alice Smith"_s, previews(u"alice"_s, 3));
        // The phone request is held, so its answer arrives after Alice's and would overwrite it if
        // stale answers were not dropped.
        m_backend->heldPeople.insert(u"+15551234567"_s);
        auto view = makeView();
        view->selectContact(u"+15551234567"_s);
        view->selectContact(u"Alice Smith"_s);
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(cardTexts(view.get()).size(), 3);
        // The late answer for the first contact is dropped.
        m_backend->heldPeople.clear();
        // Waits until both requests are logged; the 100 ms pause then lets the released phone
        // answer arrive and be ignored.
        QTRY_COMPARE(previewPeople().size(), 2);
        QTest::qWait(100);
        QCOMPARE(view->selectedContact(), std::optional<QString>(u"Alice Smith"_s));
        QCOMPARE(view->previews().size(), 3);
        QVERIFY(cardTexts(view.get()).first().contains(u"alice"_s));
        QVERIFY(!view->isLoading());

        // The same while the selection is cleared meanwhile.
        m_backend->heldPeople.insert(u"+15551234567"_s);
        view->selectContact(u"+15551234567"_s);
        QVERIFY(view->isLoading());
        // Clearing the selection ends loading at once, without waiting for the held request.
        view->selectContact(std::nullopt);
        QVERIFY(!view->isLoading());
        m_backend->heldPeople.clear();
        QTest::qWait(100);
        QVERIFY(view->previews().isEmpty());
    }

    // Each row gives the payload's filter and prompt, the contact expected to be selected, and
    // whether the slot ends up empty.
    void contactFilterPayload_data()
    {
        QTest::addColumn<std::optional<QString>>("contactFilter");
        QTest::addColumn<std::optional<QString>>("prompt");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<bool>("slotEmptied");
        QTest::newRow("lower-case name") << std::optional<QString>(u"alice"_s) << std::optional<QString>()
                                         << std::optional<QString>(u"Alice Smith"_s) << true;
        // "ally" matches only the resolved name "Ally Phone", and filtering uses raw names, so
        // nothing is selected.
        QTest::newRow("raw number, not the resolved name")
            << std::optional<QString>(u"ally"_s) << std::optional<QString>() << std::optional<QString>() << true;
        QTest::newRow("digits") << std::optional<QString>(u"555123"_s) << std::optional<QString>()
                                << std::optional<QString>(u"+15551234567"_s) << true;
        // A payload whose filter matches nothing is still consumed, prompt and all.
        QTest::newRow("no match") << std::optional<QString>(u"zed"_s) << std::optional<QString>(u"p"_s)
                                  << std::optional<QString>() << true;
        QTest::newRow("empty filter selects nothing")
            << std::optional<QString>(QString()) << std::optional<QString>() << std::optional<QString>() << true;
        // Without a contact filter, the payload is left in the slot.
        QTest::newRow("prompt only stays")
            << std::optional<QString>() << std::optional<QString>(u"p"_s) << std::optional<QString>() << false;
    }

    void contactFilterPayload()
    {
        QFETCH(std::optional<QString>, contactFilter);
        QFETCH(std::optional<QString>, prompt);
        QFETCH(std::optional<QString>, selected);
        QFETCH(bool, slotEmptied);
        auto view = makeView();
        TabNavigationPayload payload;
        payload.contactFilter = contactFilter;
        payload.prompt = prompt;
        // The view reacts synchronously, so the selection is checked right after setValue.
        m_binding->setValue(payload);
        QCOMPARE(view->selectedContact(), selected);
        QCOMPARE(!m_binding->value().has_value(), slotEmptied);
        // A match also selects the list row whose key is the raw name, and issues exactly one
        // preview request for it.
        if (selected) {
            QCOMPARE(
                view->contactList()->selectionModel()->selectedRows().value(0).data(KeyedListModel::KeyRole).toString(),
                *selected);
            QTRY_VERIFY(!view->isLoading());
            QCOMPARE(previewPeople(), QStringList{*selected});
        } else {
            QVERIFY(previewPeople().isEmpty());
        }
    }

    // An unmatched filter or an empty one leaves the current selection alone, but the payload is
    // still consumed.
    void filterThatMatchesNothingKeepsTheSelection()
    {
        auto view = makeView();
        view->selectContact(u"Alice Smith"_s);
        m_binding->setValue(filter(u"zed"_s));
        QCOMPARE(view->selectedContact(), std::optional<QString>(u"Alice Smith"_s));
        QVERIFY(!m_binding->value());
        m_binding->setValue(filter(QString()));
        QCOMPARE(view->selectedContact(), std::optional<QString>(u"Alice Smith"_s));
        QVERIFY(!m_binding->value());
    }

    // A payload waiting before the view exists is not applied at construction and stays in the
    // slot.
    void payloadWaitingAtStartIsLeft()
    {
        m_binding->setValue(filter(u"alice"_s));
        auto view = makeView();
        QVERIFY(!view->selectedContact());
        QVERIFY(m_binding->value());
    }

    void emptyArchive()
    {
        // Reloads an empty contact list before the view is built, so it starts with no contacts.
        m_backend->results.insert(u"list_contacts"_s, json("[]"));
        QVERIFY(TestKit::run(m_backend->listContacts()));
        auto view = makeView();
        QVERIFY(!view->contactList()->isVisibleTo(view.get()));
        QVERIFY(view->findChild<QWidget *>(u"noContactsBanner"_s)->isVisibleTo(view.get()));
        QVERIFY(!view->findChild<QWidget *>(u"contactHeader"_s)->isVisibleTo(view.get()));

        // The banner's text is whole in the narrow pane: every wrapped line, none cut at the top
        // or the bottom; at the minimum window size too.
        for (const QSize size : {QSize(900, 600), QSize(1000, 700), QSize(900, 540)}) {
            view->resize(size);
            QTest::qWait(20);
            auto *banner = view->findChild<QWidget *>(u"noContactsBanner"_s);
            auto *message = banner->findChild<QLabel *>(u"infoBannerMessage"_s);
            QTRY_VERIFY(message->isVisible());
            // heightForWidth gives the height that the wrapped text needs at the current width; a
            // shorter label would cut lines off.
            const int needed = message->heightForWidth(message->width());
            QVERIFY2(message->height() >= needed,
                     qPrintable(u"%1 px tall, needs %2 at %3 wide"_s.arg(message->height()).arg(needed).arg(
                         message->width())));
        }
    }

    // Thousands of contacts: one model update, uniform rows, a reload keeps the selection.
    void thousandsOfContacts()
    {
        // Names are "+1555" plus i zero-padded to seven digits, so i = 4000 gives "+15550004000"
        // with chunk_count 4000.
        QStringList items;
        for (int i = 0; i < 5000; ++i)
            items.append(uR"({"name": "+1555%1", "chunk_count": %2})"_s.arg(QString::number(i).rightJustified(7, u'0'),
                                                                            QString::number(i)));
        m_backend->results.insert(u"list_contacts"_s, json((u"["_s + items.join(u',') + u"]"_s).toUtf8()));
        // The view exists before the load, so it receives the 5000 rows as an update.
        auto view = makeView();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(TestKit::run(m_backend->listContacts()));
        QCOMPARE(view->contactList()->model()->rowCount(), 5000);
        view->selectContact(u"+15550004000"_s);
        view->contactList()->grab();
        // The 3 s bound covers the load, the selection and a full render of the list.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(view->contactList()->uniformItemSizes());
        // Dropping "+15550000000" moves the selected contact from row 4000 to 3999; the selection
        // follows the key, not the row.
        items.removeFirst();
        m_backend->results.insert(u"list_contacts"_s, json((u"["_s + items.join(u',') + u"]"_s).toUtf8()));
        QVERIFY(TestKit::run(m_backend->listContacts()));
        QCOMPARE(view->contactList()->model()->rowCount(), 4999);
        QCOMPARE(view->contactList()->selectionModel()->selectedRows().value(0).row(), 3999);
        QCOMPARE(view->selectedContact(), std::optional<QString>(u"+15550004000"_s));
    }
};

TESTKIT_GUI_MAIN(TestConversationBrowser)
#include "tst_conversationbrowser.moc"
