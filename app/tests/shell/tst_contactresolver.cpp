/*
 * Checks how ContactResolver turns contact records into a handle-to-name map, keeps that map in
 * AppSettings, merges it with what was stored before, and how VCardContactStore reads a folder of
 * cards. The static normalize and buildMap are tested alone through data rows. The other tests
 * wrap a store in a resolver, run requestAccess through TestKit::run, and then compare resolve
 * results with the cache read back by storedCache. init resets settings before every test, so the
 * only stored cache is what the test or the resolver wrote.
 */
#include "support/BackendRecords.h"
#include "support/ContextFixture.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/ContactResolver.h"
#include "bridge/VCardContactStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

using TestKit::FakeContactStore;

namespace {

using Records = QList<ContactRecord>;
using NameMap = QHash<QString, QString>;

// Builds a record from given name, family name, phones and e-mails, in that order; e-mails default
// to none, so phone-only rows stay short.
ContactRecord person(const QString &given, const QString &family, QStringList phones, QStringList emails = {})
{
    return ContactRecord{given, family, std::move(phones), std::move(emails)};
}

// Reads the persisted cache back from settings, so a test sees what the resolver wrote rather than
// what it holds in memory.
NameMap storedCache()
{
    return AppSettings::instance()->contactResolverCache();
}

// The folder path is joined at compile time to the test directory macro.
QString fixtureFolder()
{
    return QString::fromUtf8(LYRANTIS_TEST_DIR "/shell/fixtures/contacts");
}

} // namespace

class TestContactResolver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // No stored cache or other setting carries over from one test into the next.
    void init() { TestKit::resetSettings(); }

    // The rows fix these rules. Every non-numeric character is dropped. A "+" is kept only when it
    // is the very first character. Without it, ten numeric characters get "+1" in front, eleven
    // starting with a plain 1 get "+", and anything else stays the bare run of numeric characters.
    // For example "(555) 123-4567" keeps 5551234567, ten characters, and becomes "+15551234567";
    // "1-555-123-4567" keeps eleven characters starting with 1 and becomes the same.
    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ten digits with punctuation") << u"(555) 123-4567"_s << u"+15551234567"_s;
        QTest::newRow("eleven digits from 1") << u"1-555-123-4567"_s << u"+15551234567"_s;
        QTest::newRow("plus one and blanks") << u"+1 555 123 4567"_s << u"+15551234567"_s;
        QTest::newRow("plus and twelve digits") << u"+44 20 7946 0958"_s << u"+442079460958"_s;
        // The expected value is written with blanks and then stripped, giving "+4989788899": ten
        // digits after a "+" are not taken as a North American number and get no extra 1.
        QTest::newRow("plus and exactly ten digits keeps its country code")
            << u"+49 89 7888 99"_s << u"+49897888 99"_s.remove(u' ');
        QTest::newRow("plus and ten digits is not American") << u"+555 123 4567"_s << u"+5551234567"_s;
        QTest::newRow("eleven digits not from 1") << u"44207946095"_s << u"44207946095"_s;
        QTest::newRow("seven digits") << u"555-1234"_s << u"5551234"_s;
        // Input with no numeric character gives an empty string, the same as empty input, while a
        // lone "+" survives as "+".
        QTest::newRow("no numeric character") << u"ext. only"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plus alone") << u"+"_s << u"+"_s;
        // The blank in front of the "+" means it is no longer the first character, so only the six
        // digits 441234 remain.
        QTest::newRow("plus later does not count") << u" +44 1234"_s << u"441234"_s;
        // Characters that Unicode counts as digits in another script are kept unchanged and
        // counted, so ten of them get "+1" just as ASCII digits would.
        QTest::newRow("digits of another script")
            << u"\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s
            << u"+1\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s;
        QTest::newRow("fractions and circled digits are numeric") << u"\u00bd-\u2460"_s << u"\u00bd\u2460"_s;
        QTest::newRow("numeric ideographs") << u"\u4e09\u4e94"_s << u"\u4e09\u4e94"_s;
        // The fullwidth one counts as numeric but is not the character 1, so the eleven-from-1
        // rule does not apply and nothing is added.
        QTest::newRow("fullwidth one is no plain 1") << u"\uff115551234567"_s << u"\uff115551234567"_s;
        // The combining accent stays attached to the 5 before it, and the pair counts once. That
        // leaves ten numeric characters, so "+1" is added; the blank is dropped and the mark is
        // kept.
        QTest::newRow("digit with a combining mark is one character")
            << u"55512345\u0301 67"_s << u"+155512345\u030167"_s;
    }

    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ContactResolver::normalize(input), expected);
    }

    // A contact with no name part adds nothing. A named contact maps each phone under its raw form
    // and its normalized form, and each e-mail exactly as stored, with no case change. A phone
    // whose normalized form is empty adds only its raw key, even when that key is empty. Contacts
    // are applied in order, so a later one overwrites an earlier one's keys.
    void buildMap_data()
    {
        QTest::addColumn<Records>("contacts");
        QTest::addColumn<NameMap>("expected");
        QTest::newRow("normalised and raw forms, e-mail as stored")
            << Records{person(u"Alice"_s, u"Smith"_s, {u"(555) 123-4567"_s}, {u"Alice@Example.com"_s})}
            << NameMap{{u"+15551234567"_s, u"Alice Smith"_s},
                       {u"(555) 123-4567"_s, u"Alice Smith"_s},
                       {u"Alice@Example.com"_s, u"Alice Smith"_s}};
        QTest::newRow("no name contributes nothing")
            << Records{person(QString(), QString(), {u"555-1234"_s}, {u"x@y.z"_s})} << NameMap{};
        // The raw number is already in normalized form, so its two keys coincide and only one
        // entry results.
        QTest::newRow("one name part") << Records{person(QString(), u"Jones"_s, {u"+442079460958"_s})}
                                       << NameMap{{u"+442079460958"_s, u"Jones"_s}};
        QTest::newRow("no numeric characters gives only the raw entry, also when empty")
            << Records{person(u"Carol"_s, QString(), {u"ext. only"_s, QString()})}
            << NameMap{{u"ext. only"_s, u"Carol"_s}, {QString(), u"Carol"_s}};
        // Both "555-0001" and its normalized "5550001" are written twice; the second contact's
        // name is what remains.
        QTest::newRow("later contact wins a shared number")
            << Records{person(u"Ann"_s, QString(), {u"555-0001"_s}), person(u"Bob"_s, QString(), {u"555-0001"_s})}
            << NameMap{{u"5550001"_s, u"Bob"_s}, {u"555-0001"_s, u"Bob"_s}};
    }

    void buildMap()
    {
        QFETCH(Records, contacts);
        QFETCH(NameMap, expected);
        QCOMPARE(ContactResolver::buildMap(contacts), expected);
    }

    void grantedAccessReadsOnceAndStores()
    {
        auto *store =
            new FakeContactStore(ContactStore::Access::granted,
                                 {person(u"Alice"_s, u"Smith"_s, {u"(555) 123-4567"_s}, {u"alice@example.com"_s})});
        ContactResolver resolver{std::unique_ptr<ContactStore>(store)};
        QSignalSpy authorized(&resolver, &ContactResolver::isAuthorizedChanged);
        QVERIFY(!resolver.isAuthorized());
        QCOMPARE(resolver.resolve(u"+15551234567"_s), u"+15551234567"_s);

        // TestKit::run drives the asynchronous request to its end, and QVERIFY needs it to report
        // success.
        QVERIFY(TestKit::run(resolver.requestAccess()));
        QVERIFY(resolver.isAuthorized());
        QCOMPARE(resolver.resolve(u"+15551234567"_s), u"Alice Smith"_s);
        QCOMPARE(resolver.resolve(u"(555) 123-4567"_s), u"Alice Smith"_s);
        QCOMPARE(resolver.resolve(u"alice@example.com"_s), u"Alice Smith"_s);
        // Exact keys only: no normalising at lookup, no case folding.
        QCOMPARE(resolver.resolve(u"555-123-4567"_s), u"555-123-4567"_s);
        QCOMPARE(resolver.resolve(u"Alice@example.com"_s), u"Alice@example.com"_s);
        // Three keys in all: the normalized phone, the raw phone and the e-mail as stored.
        QCOMPARE(storedCache().size(), 3);
        QCOMPARE(storedCache().value(u"+15551234567"_s), u"Alice Smith"_s);
        // The first answer emits isAuthorizedChanged once.
        QCOMPARE(authorized.count(), 1);

        // A second request answers again (also unchanged) but reads nothing.
        QVERIFY(TestKit::run(resolver.requestAccess()));
        // The signal fires on every answer, even an unchanged one. The store is asked twice but
        // enumerated only once, so a repeated grant reuses the map already read.
        QCOMPARE(authorized.count(), 2);
        QCOMPARE(store->accessRequests.load(), 2);
        QCOMPARE(store->enumerations.load(), 1);
    }

    void storedNamesMergeWithTheAddressBook()
    {
        // A cache left from before holds one key the address book still has under another name,
        // and one key the book no longer has.
        AppSettings::instance()->setContactResolverCache(
            NameMap{{u"+15551234567"_s, u"Old Name"_s}, {u"gone@example.com"_s, u"Gone Person"_s}});

        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted, Records{person(u"New"_s, u"Name"_s, {u"(555) 123-4567"_s})})};
        QVERIFY(TestKit::run(resolver.requestAccess()));
        // For the shared key, the address book's name replaces the stored one. The key the book
        // lacks keeps its stored name, both in memory and in the rewritten cache.
        QCOMPARE(resolver.resolve(u"+15551234567"_s), u"New Name"_s);
        QCOMPARE(resolver.resolve(u"gone@example.com"_s), u"Gone Person"_s);
        QCOMPARE(storedCache().value(u"+15551234567"_s), u"New Name"_s);
        QCOMPARE(storedCache().value(u"gone@example.com"_s), u"Gone Person"_s);
    }

    void storedEntryOfOtherValuesIsIgnoredAndReplaced()
    {
        // A stored map in which one value is a number instead of a string.
        QVariantMap stored;
        stored.insert(u"a@example.com"_s, u"A"_s);
        stored.insert(u"b@example.com"_s, 42);
        // The same entry written as a map of any values.
        AppSettings::instance()->setValue(AppSettings::Key<QVariantMap>{ContactResolver::cacheKey()}, stored);

        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted, Records{person(u"Bee"_s, QString(), {}, {u"b@example.com"_s})})};
        QVERIFY(TestKit::run(resolver.requestAccess()));
        QCOMPARE(resolver.resolve(u"a@example.com"_s), u"a@example.com"_s);
        QCOMPARE(storedCache(), (NameMap{{u"b@example.com"_s, u"Bee"_s}}));
    }

    void refusedOrFailedAccessLeavesHandles_data()
    {
        QTest::addColumn<ContactStore::Access>("access");
        QTest::newRow("denied") << ContactStore::Access::denied;
        QTest::newRow("error") << ContactStore::Access::error;
    }

    // Without a grant, stored names are not used for resolving. The store is never enumerated and
    // the stored cache stays as it was, yet the change signal still fires once.
    void refusedOrFailedAccessLeavesHandles()
    {
        QFETCH(ContactStore::Access, access);
        AppSettings::instance()->setContactResolverCache(NameMap{{u"+15551234567"_s, u"Stored Name"_s}});
        auto *store = new FakeContactStore(access, {person(u"A"_s, QString(), {u"+15551234567"_s})});
        ContactResolver resolver{std::unique_ptr<ContactStore>(store)};
        QSignalSpy authorized(&resolver, &ContactResolver::isAuthorizedChanged);
        QVERIFY(TestKit::run(resolver.requestAccess()));
        QVERIFY(!resolver.isAuthorized());
        QCOMPARE(authorized.count(), 1);
        QCOMPARE(store->enumerations.load(), 0);
        QCOMPARE(resolver.resolve(u"+15551234567"_s), u"+15551234567"_s);
        QCOMPARE(storedCache().value(u"+15551234567"_s), u"Stored Name"_s);
    }

    void partialReadIsStillMerged()
    {
        // The third constructor argument is set here, and the records returned are still merged
        // and written to the cache.
        ContactResolver resolver{std::make_unique<FakeContactStore>(
            ContactStore::Access::granted, Records{person(u"Part"_s, QString(), {u"555-7777"_s})}, true)};
        QVERIFY(TestKit::run(resolver.requestAccess()));
        QCOMPARE(resolver.resolve(u"555-7777"_s), u"Part"_s);
        // "5557777" is the normalized key of "555-7777": seven digits, so no prefix.
        QCOMPARE(storedCache().value(u"5557777"_s), u"Part"_s);
    }

    void vCardFolderIsReadDefensively()
    {
        VCardContactStore store(fixtureFolder());
        QCOMPARE(store.requestAccess(), ContactStore::Access::granted);
        // failed starts as true, so the check after the read proves the store cleared it.
        bool failed = true;
        const Records records = store.enumerateContacts(&failed);
        QVERIFY(!failed);
        // A stray line is skipped and its card kept; unfinished and never-ended cards are
        // left out; text files are not read.
        QCOMPARE(records.size(), 9);
        QCOMPARE(records[0],
                 person(u"Alice"_s, u"Smith"_s, {u"(555) 123-4567"_s, u"+1 555 987 6543"_s},
                        {u"Alice.Smith@Example.com"_s}));
        // Folded across a line break in the middle of a multi-byte name; a tel: address.
        QCOMPARE(records[1], person(u"B\u00e1o"_s, u"Nguy\u1ec5n"_s, {u"+44-20-7946-0958"_s}, {u"bao@example.org"_s}));
        // A person without a structured name is named by the formatted name; an empty number is left out.
        QCOMPARE(records[2], person(u"Carol Jones"_s, QString(), {u"ext. only"_s}));
        // An organisation is not.
        QCOMPARE(records[3], person(QString(), QString(), {u"+1 800 555 0000"_s}));
        QCOMPARE(records[4], person(QString(), QString(), {u"555-0000"_s}));
        QCOMPARE(records[5], person(u"Dave"_s, u"Broken"_s, {u"555-1111"_s}));
        // The semicolon and comma come through as part of the family name, so they are read as
        // escaped text in the N field, not as separators.
        QCOMPARE(records[6], person(u"Frank"_s, u"O;Brien, Jr."_s, {u"555-3333"_s}));
        // A value that is no UTF-8 is read as Latin-1.
        QCOMPARE(records[7], person(u"J\u00fcrgen"_s, u"M\u00fcller"_s, {u"030 1234567"_s}));
        QCOMPARE(records[8], person(u"Alicia"_s, u"Smith"_s, {u"+1 555 987 6543"_s}));
    }

    void vCardFolderThroughTheResolver()
    {
        ContactResolver resolver{std::make_unique<VCardContactStore>(fixtureFolder())};
        QVERIFY(TestKit::run(resolver.requestAccess()));
        QVERIFY(resolver.isAuthorized());
        // Alice's second number "+1 555 987 6543" is also Alicia's. Alicia's record is read later,
        // so she takes both the raw key and its normalized form "+15559876543". "+10301234567"
        // comes from "030 1234567": ten digits, so "+1" is put in front.
        const QList<std::pair<QString, QString>> expected = {
            {u"(555) 123-4567"_s, u"Alice Smith"_s},
            {u"+15551234567"_s, u"Alice Smith"_s},
            {u"+1 555 987 6543"_s, u"Alicia Smith"_s},
            {u"+15559876543"_s, u"Alicia Smith"_s},
            {u"+442079460958"_s, u"B\u00e1o Nguy\u1ec5n"_s},
            {u"ext. only"_s, u"Carol Jones"_s},
            {u"+10301234567"_s, u"J\u00fcrgen M\u00fcller"_s},
            {u"555-3333"_s, u"Frank O;Brien, Jr."_s},
            {u"+1 800 555 0000"_s, u"+1 800 555 0000"_s},
            {u"555-1111"_s, u"Dave Broken"_s},
            {u"555-2222"_s, u"555-2222"_s},
            {u"555-4444"_s, u"555-4444"_s},
            {u"555-9999"_s, u"555-9999"_s},
        };
        // The organisation's number has no name behind it, and 555-2222, 555-4444 and 555-9999 are
        // in none of the nine records read. All of them come back unchanged.
        for (const auto &[handle, name] : expected)
            QCOMPARE(resolver.resolve(handle), name);
    }

    void vCardAccessAndLimits()
    {
        QTemporaryDir dir;
        // A folder that does not exist is answered with denied, while a path that names a plain
        // file is an error.
        QCOMPARE(VCardContactStore(dir.path() + u"/missing"_s).requestAccess(), ContactStore::Access::denied);
        QFile plain(dir.path() + u"/file.vcf"_s);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("BEGIN:VCARD\nN:Big;Bertha\nTEL:555-8888\nEND:VCARD\n");
        plain.close();
        QCOMPARE(VCardContactStore(plain.fileName()).requestAccess(), ContactStore::Access::error);

        // The folder holds only file.vcf at this point, so exactly one card is read.
        VCardContactStore store(dir.path());
        bool failed = true;
        QCOMPARE(store.enumerateContacts(&failed).size(), 1);
        QVERIFY(!failed);
        // A file that cannot be read is reported; the others are still read.
        QFile locked(dir.path() + u"/locked.vcf"_s);
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.write("BEGIN:VCARD\nN:Hidden;Hilda\nEND:VCARD\n");
        locked.close();
        // Clearing every permission makes the file unreadable, unless the test runs with rights
        // that ignore permissions; the readability check skips that case.
        QVERIFY(locked.setPermissions(QFileDevice::Permissions()));
        if (QFileInfo(locked.fileName()).isReadable())
            QSKIP("running as a user who reads every file");
        StderrCapture log;
        // The readable card is still returned, failed is set, and an error naming the locked file
        // goes to stderr.
        QCOMPARE(store.enumerateContacts(&failed).size(), 1);
        QVERIFY(failed);
        QVERIFY(log.text().contains(u"[ERROR] [Contacts] Could not read "_s + locked.fileName()));
    }

    void defaultFolderFollowsTheOverride()
    {
        // When the environment variable is set, it is returned as the folder exactly as given.
        qputenv("LYRANTIS_CONTACTS_DIR", "/some/where");
        QCOMPARE(VCardContactStore::defaultFolder(), u"/some/where"_s);
        qunsetenv("LYRANTIS_CONTACTS_DIR");
        QVERIFY(VCardContactStore::defaultFolder().endsWith(u"/data/contacts"_s));
        // Leaves the override pointing at a folder inside the isolated test environment, so
        // nothing run later in this process falls back to the default folder.
        qputenv("LYRANTIS_CONTACTS_DIR", QFile::encodeName(TestKit::isolateEnvironment().path() + u"/no-contacts"_s));
    }
};

TESTKIT_GUI_MAIN(TestContactResolver)
#include "tst_contactresolver.moc"
