// The Text Messages screen against the stand-in backend, started through the real launch path.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TestEnvironment.h"

#include "bridge/ContactResolver.h"
#include "bridge/records/VectorContact.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "messages/ConversationBrowserView.h"
#include "messages/ConversationPreviewCard.h"

#include <QListView>

using namespace Qt::StringLiterals;

class TestMessagesStandIn : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test function; cleanupTestCase shuts it
    // down and releases it.
    std::unique_ptr<TestKit::FakeBackend> m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        // Clears each of these variables, so a value inherited from the calling environment cannot
        // reach the backend this run starts.
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR"})
            qunsetenv(hook);
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        m_backend->start();
        // Waits up to 30 s for the connection, then up to 30 s more until auto-ingesting has
        // stopped, so the tests read a settled archive.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 30000);
    }

    void cleanupTestCase()
    {
        // m_backend is still null if initTestCase returned before creating it, so shutdown is only
        // called on a backend that exists.
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
    }

    // The stand-in's archive: a contact filter selects, previews are the contact's own.
    void messagesOfTheArchive()
    {
        // Contacts arrive asynchronously after the connection, so the test waits until at least
        // one is listed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->contacts().isEmpty(), 20000);
        PendingPayloadSlot slot;
        ContactResolver resolver;
        ConversationBrowserView view(m_backend.get(), &resolver, slot.binding(AppTab::messages),
                                     [](const QString &) {});
        view.show();
        const QList<VectorContact> contacts = m_backend->contacts();
        QCOMPARE(view.contactList()->model()->rowCount(), contacts.size());
        const VectorContact &target = contacts.last();
        TabNavigationPayload payload;
        // Upper-casing the name means the filter must match the contact regardless of letter case
        // to select the last contact.
        payload.contactFilter = target.name.toUpper();
        slot.fill(payload, AppTab::messages);
        QCOMPARE(view.selectedContact(), std::optional<QString>(target.name));
        // Once the view has consumed the payload, the slot holds nothing.
        QVERIFY(!slot.payload());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QVERIFY(!view.previews().isEmpty());
        // Previews load asynchronously; at least one and at most ten are expected, each naming the
        // target among its participants.
        QVERIFY(view.previews().size() <= 10);
        for (const ConversationPreview &preview : view.previews())
            QVERIFY2(preview.participants.contains(target.name), qPrintable(preview.participants.join(u", "_s)));
        // The view creates exactly one card per preview.
        QCOMPARE(view.findChildren<ConversationPreviewCard *>().size(), view.previews().size());
    }
};

TESTKIT_GUI_MAIN(TestMessagesStandIn)
#include "tst_messages_standin.moc"
