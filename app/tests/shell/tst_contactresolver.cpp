#include "ShellTestSupport.h"

#include "bridge/ContactResolver.h"
#include "bridge/VCardContactStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using ShellTest::FakeContactStore;

namespace {

using Records = QList<ContactRecord>;
using NameMap = QHash<QString, QString>;

ContactRecord person(const QString &given, const QString &family, QStringList phones, QStringList emails = {})
{
    return ContactRecord{given, family, std::move(phones), std::move(emails)};
}

QVariantMap storedCache()
{
    return QSettings().value(ContactResolver::cacheKey()).toMap();
}

QString fixtureFolder()
{
    return QStringLiteral(LYRANTIS_TEST_DIR "/shell/fixtures/contacts");
}

} // namespace

class TestContactResolver : public QObject
{
    Q_OBJECT

private slots:
    void init() { ShellTest::resetSettings(); }

    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ten digits with punctuation") << QStringLiteral("(555) 123-4567") << QStringLiteral("+15551234567");
        QTest::newRow("eleven digits from 1") << QStringLiteral("1-555-123-4567") << QStringLiteral("+15551234567");
        QTest::newRow("plus one and blanks") << QStringLiteral("+1 555 123 4567") << QStringLiteral("+15551234567");
        QTest::newRow("plus and twelve digits") << QStringLiteral("+44 20 7946 0958") << QStringLiteral("+442079460958");
        QTest::newRow("plus and exactly ten digits") << QStringLiteral("+555 123 4567") << QStringLiteral("+15551234567");
        QTest::newRow("eleven digits not from 1") << QStringLiteral("44207946095") << QStringLiteral("44207946095");
        QTest::newRow("seven digits") << QStringLiteral("555-1234") << QStringLiteral("5551234");
        QTest::newRow("no numeric character") << QStringLiteral("ext. only") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plus alone") << QStringLiteral("+") << QStringLiteral("+");
        QTest::newRow("plus later does not count") << QStringLiteral(" +44 1234") << QStringLiteral("441234");
        QTest::newRow("digits of another script")
            << QStringLiteral("\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667")
            << QStringLiteral("+1\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667");
        QTest::newRow("fractions and circled digits are numeric") << QStringLiteral("\u00bd-\u2460") << QStringLiteral("\u00bd\u2460");
        QTest::newRow("numeric ideographs") << QStringLiteral("\u4e09\u4e94") << QStringLiteral("\u4e09\u4e94");
        QTest::newRow("fullwidth one is no plain 1")
            << QStringLiteral("\uff115551234567") << QStringLiteral("\uff115551234567");
        QTest::newRow("digit with a combining mark is one character")
            << QStringLiteral("55512345\u0301 67") << QStringLiteral("+155512345\u030167");
    }

    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ContactResolver::normalize(input), expected);
    }

    void buildMap_data()
    {
        QTest::addColumn<Records>("contacts");
        QTest::addColumn<NameMap>("expected");
        QTest::newRow("normalised and raw forms, e-mail as stored")
            << Records{person(QStringLiteral("Alice"), QStringLiteral("Smith"), {QStringLiteral("(555) 123-4567")},
                              {QStringLiteral("Alice@Example.com")})}
            << NameMap{{QStringLiteral("+15551234567"), QStringLiteral("Alice Smith")},
                       {QStringLiteral("(555) 123-4567"), QStringLiteral("Alice Smith")},
                       {QStringLiteral("Alice@Example.com"), QStringLiteral("Alice Smith")}};
        QTest::newRow("no name contributes nothing")
            << Records{person(QString(), QString(), {QStringLiteral("555-1234")}, {QStringLiteral("x@y.z")})} << NameMap{};
        QTest::newRow("one name part")
            << Records{person(QString(), QStringLiteral("Jones"), {QStringLiteral("+442079460958")})}
            << NameMap{{QStringLiteral("+442079460958"), QStringLiteral("Jones")}};
        QTest::newRow("no numeric characters gives only the raw entry, also when empty")
            << Records{person(QStringLiteral("Carol"), QString(), {QStringLiteral("ext. only"), QString()})}
            << NameMap{{QStringLiteral("ext. only"), QStringLiteral("Carol")}, {QString(), QStringLiteral("Carol")}};
        QTest::newRow("later contact wins a shared number")
            << Records{person(QStringLiteral("Ann"), QString(), {QStringLiteral("555-0001")}),
                       person(QStringLiteral("Bob"), QString(), {QStringLiteral("555-0001")})}
            << NameMap{{QStringLiteral("5550001"), QStringLiteral("Bob")}, {QStringLiteral("555-0001"), QStringLiteral("Bob")}};
    }

    void buildMap()
    {
        QFETCH(Records, contacts);
        QFETCH(NameMap, expected);
        QCOMPARE(ContactResolver::buildMap(contacts), expected);
    }

    void grantedAccessReadsOnceAndStores()
    {
        auto *store = new FakeContactStore(ContactStore::Access::granted,
                                           {person(QStringLiteral("Alice"), QStringLiteral("Smith"),
                                                   {QStringLiteral("(555) 123-4567")}, {QStringLiteral("alice@example.com")})});
        ContactResolver resolver{std::unique_ptr<ContactStore>(store)};
        QSignalSpy authorized(&resolver, &ContactResolver::isAuthorizedChanged);
        QVERIFY(!resolver.isAuthorized());
        QCOMPARE(resolver.resolve(QStringLiteral("+15551234567")), QStringLiteral("+15551234567"));

        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QVERIFY(resolver.isAuthorized());
        QCOMPARE(resolver.resolve(QStringLiteral("+15551234567")), QStringLiteral("Alice Smith"));
        QCOMPARE(resolver.resolve(QStringLiteral("(555) 123-4567")), QStringLiteral("Alice Smith"));
        QCOMPARE(resolver.resolve(QStringLiteral("alice@example.com")), QStringLiteral("Alice Smith"));
        // Exact keys only: no normalising at lookup, no case folding.
        QCOMPARE(resolver.resolve(QStringLiteral("555-123-4567")), QStringLiteral("555-123-4567"));
        QCOMPARE(resolver.resolve(QStringLiteral("Alice@example.com")), QStringLiteral("Alice@example.com"));
        QCOMPARE(storedCache().size(), 3);
        QCOMPARE(storedCache().value(QStringLiteral("+15551234567")).toString(), QStringLiteral("Alice Smith"));
        QCOMPARE(authorized.count(), 1);

        // A second request answers again (also unchanged) but reads nothing.
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QCOMPARE(authorized.count(), 2);
        QCOMPARE(store->accessRequests.load(), 2);
        QCOMPARE(store->enumerations.load(), 1);
    }

    void storedNamesMergeWithTheAddressBook()
    {
        QVariantMap stored;
        stored.insert(QStringLiteral("+15551234567"), QStringLiteral("Old Name"));
        stored.insert(QStringLiteral("gone@example.com"), QStringLiteral("Gone Person"));
        QSettings().setValue(ContactResolver::cacheKey(), stored);

        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted,
            Records{person(QStringLiteral("New"), QStringLiteral("Name"), {QStringLiteral("(555) 123-4567")})})};
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QCOMPARE(resolver.resolve(QStringLiteral("+15551234567")), QStringLiteral("New Name"));
        QCOMPARE(resolver.resolve(QStringLiteral("gone@example.com")), QStringLiteral("Gone Person"));
        QCOMPARE(storedCache().value(QStringLiteral("+15551234567")).toString(), QStringLiteral("New Name"));
        QCOMPARE(storedCache().value(QStringLiteral("gone@example.com")).toString(), QStringLiteral("Gone Person"));
    }

    void storedEntryOfOtherValuesIsIgnoredAndReplaced()
    {
        QVariantMap stored;
        stored.insert(QStringLiteral("a@example.com"), QStringLiteral("A"));
        stored.insert(QStringLiteral("b@example.com"), 42);
        QSettings().setValue(ContactResolver::cacheKey(), stored);

        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted, Records{person(QStringLiteral("Bee"), QString(), {}, {QStringLiteral("b@example.com")})})};
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QCOMPARE(resolver.resolve(QStringLiteral("a@example.com")), QStringLiteral("a@example.com"));
        QCOMPARE(storedCache(), (QVariantMap{{QStringLiteral("b@example.com"), QStringLiteral("Bee")}}));
    }

    void refusedOrFailedAccessLeavesHandles_data()
    {
        QTest::addColumn<ContactStore::Access>("access");
        QTest::newRow("denied") << ContactStore::Access::denied;
        QTest::newRow("error") << ContactStore::Access::error;
    }

    void refusedOrFailedAccessLeavesHandles()
    {
        QFETCH(ContactStore::Access, access);
        QSettings().setValue(ContactResolver::cacheKey(),
                             QVariantMap{{QStringLiteral("+15551234567"), QStringLiteral("Stored Name")}});
        auto *store = new FakeContactStore(access, {person(QStringLiteral("A"), QString(), {QStringLiteral("+15551234567")})});
        ContactResolver resolver{std::unique_ptr<ContactStore>(store)};
        QSignalSpy authorized(&resolver, &ContactResolver::isAuthorizedChanged);
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QVERIFY(!resolver.isAuthorized());
        QCOMPARE(authorized.count(), 1);
        QCOMPARE(store->enumerations.load(), 0);
        QCOMPARE(resolver.resolve(QStringLiteral("+15551234567")), QStringLiteral("+15551234567"));
        QCOMPARE(storedCache().value(QStringLiteral("+15551234567")).toString(), QStringLiteral("Stored Name"));
    }

    void partialReadIsStillMerged()
    {
        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted, Records{person(QStringLiteral("Part"), QString(), {QStringLiteral("555-7777")})},
            true)};
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QCOMPARE(resolver.resolve(QStringLiteral("555-7777")), QStringLiteral("Part"));
        QCOMPARE(storedCache().value(QStringLiteral("5557777")).toString(), QStringLiteral("Part"));
    }

    void vCardFolderIsReadDefensively()
    {
        VCardContactStore store(fixtureFolder());
        QCOMPARE(store.requestAccess(), ContactStore::Access::granted);
        bool failed = true;
        const Records records = store.enumerateContacts(&failed);
        QVERIFY(!failed);
        // Broken, unfinished and never-ended cards are left out; text files are not read.
        QCOMPARE(records.size(), 8);
        QCOMPARE(records[0], person(QStringLiteral("Alice"), QStringLiteral("Smith"),
                                    {QStringLiteral("(555) 123-4567"), QStringLiteral("+1 555 987 6543")},
                                    {QStringLiteral("Alice.Smith@Example.com")}));
        // Folded across a line break in the middle of a multi-byte name; a tel: address.
        QCOMPARE(records[1], person(QStringLiteral("B\u00e1o"), QStringLiteral("Nguy\u1ec5n"),
                                    {QStringLiteral("+44-20-7946-0958")}, {QStringLiteral("bao@example.org")}));
        // A person without a structured name is named by the formatted name.
        QCOMPARE(records[2], person(QStringLiteral("Carol Jones"), QString(), {QString(), QStringLiteral("ext. only")}));
        // An organisation is not.
        QCOMPARE(records[3], person(QString(), QString(), {QStringLiteral("+1 800 555 0000")}));
        QCOMPARE(records[4], person(QString(), QString(), {QStringLiteral("555-0000")}));
        QCOMPARE(records[5], person(QStringLiteral("Frank"), QStringLiteral("O;Brien, Jr."), {QStringLiteral("555-3333")}));
        // A file that is no UTF-8 is read as Latin-1.
        QCOMPARE(records[6], person(QStringLiteral("J\u00fcrgen"), QStringLiteral("M\u00fcller"), {QStringLiteral("030 1234567")}));
        QCOMPARE(records[7], person(QStringLiteral("Alicia"), QStringLiteral("Smith"), {QStringLiteral("+1 555 987 6543")}));
    }

    void vCardFolderThroughTheResolver()
    {
        ContactResolver resolver{std::make_unique<VCardContactStore>(fixtureFolder())};
        QVERIFY(ShellTest::run(resolver.requestAccess()));
        QVERIFY(resolver.isAuthorized());
        const QList<std::pair<QString, QString>> expected = {
            {QStringLiteral("(555) 123-4567"), QStringLiteral("Alice Smith")},
            {QStringLiteral("+15551234567"), QStringLiteral("Alice Smith")},
            {QStringLiteral("+1 555 987 6543"), QStringLiteral("Alicia Smith")},
            {QStringLiteral("+15559876543"), QStringLiteral("Alicia Smith")},
            {QStringLiteral("+442079460958"), QStringLiteral("B\u00e1o Nguy\u1ec5n")},
            {QStringLiteral("ext. only"), QStringLiteral("Carol Jones")},
            {QStringLiteral("+10301234567"), QStringLiteral("J\u00fcrgen M\u00fcller")},
            {QStringLiteral("555-3333"), QStringLiteral("Frank O;Brien, Jr.")},
            {QStringLiteral("+1 800 555 0000"), QStringLiteral("+1 800 555 0000")},
            {QStringLiteral("555-1111"), QStringLiteral("555-1111")},
            {QStringLiteral("555-2222"), QStringLiteral("555-2222")},
            {QStringLiteral("555-4444"), QStringLiteral("555-4444")},
            {QStringLiteral("555-9999"), QStringLiteral("555-9999")},
        };
        for (const auto &[handle, name] : expected)
            QCOMPARE(resolver.resolve(handle), name);
    }

    void vCardAccessAndLimits()
    {
        QTemporaryDir dir;
        QCOMPARE(VCardContactStore(dir.path() + QStringLiteral("/missing")).requestAccess(), ContactStore::Access::denied);
        QFile plain(dir.path() + QStringLiteral("/file.vcf"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("BEGIN:VCARD\nN:Big;Bertha\nTEL:555-8888\nEND:VCARD\n");
        plain.close();
        QCOMPARE(VCardContactStore(plain.fileName()).requestAccess(), ContactStore::Access::error);

        VCardContactStore store(dir.path());
        QCOMPARE(store.enumerateContacts(nullptr).size(), 1);
        store.setMaximumFileSize(16);
        QCOMPARE(store.enumerateContacts(nullptr).size(), 0);
    }

    void defaultFolderFollowsTheOverride()
    {
        qputenv("LYRANTIS_CONTACTS_DIR", "/some/where");
        QCOMPARE(VCardContactStore::defaultFolder(), QStringLiteral("/some/where"));
        qunsetenv("LYRANTIS_CONTACTS_DIR");
        QVERIFY(VCardContactStore::defaultFolder().endsWith(QStringLiteral("/data/contacts")));
        qputenv("LYRANTIS_CONTACTS_DIR", QFile::encodeName(ShellTest::isolateEnvironment().path() + QStringLiteral("/no-contacts")));
    }
};

SHELL_TEST_MAIN(TestContactResolver)
#include "tst_contactresolver.moc"
