/*
 * Qt Test cases for UpdateChecker: how it splits and compares version strings, how VersionInfo
 * reads and writes the feed JSON, and how checks against the test bed's local server decide the
 * offer. Those decisions cover newer versions, mandatory updates, skipped versions, failed checks,
 * the startup cooldown and state stored in AppSettings. Each test sets up a fresh bed and makes
 * its own checker. The opener it is given only reports success, so nothing is launched. A check is
 * awaited with QCoro::waitFor, so its results can be read on the very next line. The tests run
 * without a GUI.
 */
#include "UpdateTestSupport.h"

#include "bridge/JSONCodingError.h"
#include "shell/update/core/UpdateChecker.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QUrl feedURL(u"https://updates.test/api/lyrantis-version.json"_s);
const QByteArray feedPath("/api/lyrantis-version.json");

// Every member is a string. versionInfoReading shows that removing releaseDate, or giving build as
// a number, makes the document unreadable.
QJsonObject feedObject(const QString &version)
{
    return QJsonObject{
        {u"version"_s, version},
        {u"build"_s, u"77"_s},
        {u"releaseNotes"_s, u"Fixes."_s},
        {u"downloadURL"_s, u"https://updates.test/files/Lyrantis.AppImage"_s},
        {u"releaseDate"_s, u"2025-01-31"_s},
    };
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The feed document with one member replaced, or removed when `value` is undefined.
QByteArray feedWith(const QString &key, const QJsonValue &value)
{
    // The base document offers version 2.0.
    QJsonObject object = feedObject(u"2.0"_s);
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return compact(object);
}

// A feed document; `minimum` is left out when invalid, written as null when it holds
// std::nullptr_t.
QByteArray feedDocument(const QString &version, const QVariant &minimum = {})
{
    QJsonObject object = feedObject(version);
    // An invalid QVariant leaves the key out. A QVariant holding nullptr is valid, and
    // QJsonValue::fromVariant turns it into JSON null.
    if (minimum.isValid())
        object.insert(u"minimumVersion"_s, QJsonValue::fromVariant(minimum));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reduces a std::strong_ordering to -1, 0 or 1, so it can be compared with the int column of the
// table.
int sign(std::strong_ordering order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

class TestUpdateChecker : public QObject, private UpdateTestBed
{
    Q_OBJECT

private:
    // Replaces the bed's factory so that every checker here gets an opener that reports success
    // and opens nothing.
    std::unique_ptr<UpdateChecker> makeChecker(const QUrl &url = feedURL)
    {
        auto checker = UpdateTestBed::makeChecker(url);
        checker->setUrlOpener([](const QUrl &) { return true; });
        return checker;
    }

    void serveFeed(const QByteArray &body, int status = 200)
    {
        server->setRoute(feedPath, TestRoute{status, body, true});
    }

    // Starts one check with false as its argument and blocks until its task finishes.
    static void check(UpdateChecker &checker) { QCoro::waitFor(checker.checkForUpdates(false)); }

private Q_SLOTS:
    void initTestCase()
    {
        useTestSettings(u"LyrantisUpdateCheckerTest"_s);
        // Guards against writing skip versions and check times into the real settings file.
        QVERIFY(AppSettings::instance()->fileName().contains("qttest"_L1));
    }

    void init() { setUpBed(); }

    void cleanup() { tearDownBed(); }

    void versionComponents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("components");
        QTest::newRow("plain") << u"1.2.3"_s << QList<qint64>{1, 2, 3};
        // Rules shown by these rows: the text is split on dots and each piece is read as a signed
        // integer. A piece that does not read as one is dropped, not counted as zero. That covers
        // empty pieces, letters, suffixes, blanks, values beyond qint64 and non-ASCII digits. For
        // example, "2.0-beta" gives {2} because "0-beta" fails.
        QTest::newRow("empty piece dropped") << u"1..2"_s << QList<qint64>{1, 2};
        QTest::newRow("empty text") << QString() << QList<qint64>{};
        QTest::newRow("letters dropped") << u"beta.2"_s << QList<qint64>{2};
        QTest::newRow("suffix dropped") << u"2.0-beta"_s << QList<qint64>{2};
        QTest::newRow("signs") << u"+3.-1"_s << QList<qint64>{3, -1};
        QTest::newRow("lone sign") << u"+.4"_s << QList<qint64>{4};
        QTest::newRow("blank inside") << u"1. 2.3"_s << QList<qint64>{1, 3};
        // The middle piece exceeds the qint64 maximum of about 9.2e18, so it is dropped.
        QTest::newRow("too large") << u"1.99999999999999999999.5"_s << QList<qint64>{1, 5};
        QTest::newRow("non-ASCII digits") << u"1.\u0663.5"_s << QList<qint64>{1, 5};
        QTest::newRow("leading zeros") << u"01.007"_s << QList<qint64>{1, 7};
    }

    void versionComponents()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, components);
        QCOMPARE(UpdateChecker::versionComponents(text), components);
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // Comparison is numeric by component: 10 > 9, so 1.10 wins, and missing trailing
        // components count as zero. So "1.0" equals "1", the empty string equals "0.0", "1.2.1"
        // beats "1.2" because 1 > 0, and "1.-1" is below "1" because -1 < 0.
        QTest::newRow("1.10 > 1.9") << u"1.10"_s << u"1.9"_s << 1;
        QTest::newRow("1.9 < 1.10") << u"1.9"_s << u"1.10"_s << -1;
        QTest::newRow("1.0 == 1") << u"1.0"_s << u"1"_s << 0;
        QTest::newRow("empty == 0") << QString() << u"0.0"_s << 0;
        QTest::newRow("empty < 0.0.1") << QString() << u"0.0.1"_s << -1;
        QTest::newRow("2.0-beta == 2") << u"2.0-beta"_s << u"2"_s << 0;
        QTest::newRow("longer wins") << u"1.2.1"_s << u"1.2"_s << 1;
        QTest::newRow("negative lower") << u"1.-1"_s << u"1"_s << -1;
        QTest::newRow("major first") << u"2.0"_s << u"1.99.99"_s << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(sign(UpdateChecker::compareVersions(a, b)), expected);
    }

    void versionInfoReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("minimum"); // "<none>" when absent
        QTest::newRow("full") << feedDocument(u"2.0"_s, u"1.5"_s) << true << u"1.5"_s;
        QTest::newRow("minimum missing") << feedDocument(u"2.0"_s) << true << u"<none>"_s;
        // A null minimumVersion reads the same as an absent one.
        QTest::newRow("minimum null") << feedDocument(u"2.0"_s, QVariant::fromValue(nullptr)) << true << u"<none>"_s;
        QTest::newRow("unknown key ignored") << feedWith(u"extra"_s, QJsonArray{1}) << true << u"<none>"_s;
        QTest::newRow("missing releaseDate") << feedWith(u"releaseDate"_s, QJsonValue::Undefined) << false << QString();
        QTest::newRow("build as number") << feedWith(u"build"_s, 1) << false << QString();
        QTest::newRow("version null") << feedWith(u"version"_s, QJsonValue::Null) << false << QString();
        // minimumVersion must be a string when present; a number makes the whole document
        // unreadable.
        QTest::newRow("minimum as number") << feedDocument(u"2.0"_s, 1.5) << false << QString();
        QTest::newRow("array") << QByteArray("[]") << false << QString();
        QTest::newRow("not JSON") << QByteArray("<html>") << false << QString();
    }

    void versionInfoReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, minimum);
        if (!readable) {
            // An unreadable document throws JSONCodingError instead of returning a partial record.
            QVERIFY_THROWS_EXCEPTION(JSONCodingError, VersionInfo::fromJson(json));
            return;
        }
        const VersionInfo info = VersionInfo::fromJson(json);
        QCOMPARE(info.minimumVersion.value_or(u"<none>"_s), minimum);
        // Written back, the record reads as itself; an absent minimum is left out.
        const VersionInfo again = VersionInfo::fromJson(info.toJson());
        QCOMPARE(again, info);
        // member returns an optional, so a record without a minimum must write no minimumVersion
        // key at all.
        QCOMPARE(info.toJson().member(u"minimumVersion"_s).has_value(), info.minimumVersion.has_value());
    }

    void defaultFeedIsHttps()
    {
        const QUrl url = UpdateChecker::defaultUpdateURL();
        QCOMPARE(url.scheme(), u"https"_s);
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), u"/api/lyrantis-version.json"_s);
        // A checker constructed without a URL uses the default feed.
        QCOMPARE(UpdateChecker().updateURL(), url);
    }

    // Each row: the running version, an optional earlier offer, the stored skipped
    // version, the published document, and the offer that results.
    void offerRules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("earlierDocument"); // empty: nothing offered before
        QTest::addColumn<QString>("skipped"); // empty: none stored
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("offered"); // empty: none
        QTest::addColumn<bool>("mandatory");

        // Rules shown by these rows: a version is offered when it is numerically above the running
        // one. It is mandatory when the running version is below minimumVersion and that minimum
        // is not above the offered version. A stored skip hides only a non-mandatory offer whose
        // version text equals the skip exactly, so "1.2" does not hide "1.2.0".
        QTest::newRow("newer offered") << u"1.0.0"_s << QByteArray() << QString() << feedDocument(u"1.1"_s) << true
                                       << u"1.1"_s << false;
        QTest::newRow("1.10 newer than 1.9")
            << u"1.9"_s << QByteArray() << QString() << feedDocument(u"1.10"_s) << true << u"1.10"_s << false;
        QTest::newRow("same not offered")
            << u"1.0.0"_s << QByteArray() << QString() << feedDocument(u"1.0"_s) << false << QString() << false;
        QTest::newRow("older not offered")
            << u"1.0.0"_s << QByteArray() << QString() << feedDocument(u"0.9"_s) << false << QString() << false;
        // Version 1.5 is offered first; then a feed equal to the running 1.0.0 withdraws that
        // offer.
        QTest::newRow("same clears earlier offer") << u"1.0.0"_s << feedDocument(u"1.5"_s) << QString()
                                                   << feedDocument(u"1.0.0"_s) << false << QString() << false;
        // An empty application version compares as 0.0.0, so 0.0.1 is newer.
        QTest::newRow("no running version is 0.0.0")
            << QString() << QByteArray() << QString() << feedDocument(u"0.0.1"_s) << true << u"0.0.1"_s << false;
        QTest::newRow("mandatory") << u"1.0"_s << QByteArray() << QString() << feedDocument(u"2.0"_s, u"1.5"_s) << true
                                   << u"2.0"_s << true;
        QTest::newRow("mandatory though skipped")
            << u"1.0"_s << QByteArray() << u"2.0"_s << feedDocument(u"2.0"_s, u"1.5"_s) << true << u"2.0"_s << true;
        QTest::newRow("minimum equal to latest is mandatory")
            << u"1.0"_s << QByteArray() << QString() << feedDocument(u"2.0"_s, u"2.0"_s) << true << u"2.0"_s << true;
        QTest::newRow("running at minimum: optional")
            << u"1.5"_s << QByteArray() << QString() << feedDocument(u"2.0"_s, u"1.5"_s) << true << u"2.0"_s << false;
        QTest::newRow("minimum above latest: optional")
            << u"1.0"_s << QByteArray() << QString() << feedDocument(u"2.0"_s, u"3.0"_s) << true << u"2.0"_s << false;
        QTest::newRow("empty minimum") << u"1.0"_s << QByteArray() << QString() << feedDocument(u"2.0"_s, QString())
                                       << true << u"2.0"_s << false;
        QTest::newRow("null minimum") << u"1.0"_s << QByteArray() << QString()
                                      << feedDocument(u"2.0"_s, QVariant::fromValue(nullptr)) << true << u"2.0"_s
                                      << false;
        QTest::newRow("skipped, nothing before")
            << u"1.0"_s << QByteArray() << u"2.0"_s << feedDocument(u"2.0"_s) << false << QString() << false;
        QTest::newRow("skipped keeps earlier offer, clears mandatory")
            << u"1.0"_s << feedDocument(u"2.0"_s, u"1.5"_s) << u"2.0"_s << feedDocument(u"2.0"_s) << true << u"2.0"_s
            << false;
        QTest::newRow("skip compared as text")
            << u"1.0"_s << QByteArray() << u"1.2"_s << feedDocument(u"1.2.0"_s) << true << u"1.2.0"_s << false;
        QTest::newRow("other skipped version")
            << u"1.0"_s << QByteArray() << u"1.9"_s << feedDocument(u"2.0"_s) << true << u"2.0"_s << false;
    }

    void offerRules()
    {
        QFETCH(QString, current);
        QFETCH(QByteArray, earlierDocument);
        QFETCH(QString, skipped);
        QFETCH(QByteArray, document);
        QFETCH(bool, available);
        QFETCH(QString, offered);
        QFETCH(bool, mandatory);

        // The checker takes the running version from QCoreApplication, so each row sets it before
        // the checker is made.
        QCoreApplication::setApplicationVersion(current);
        auto checker = makeChecker();
        if (!earlierDocument.isEmpty()) {
            serveFeed(earlierDocument);
            check(*checker);
            QVERIFY(checker->updateAvailable());
        }
        // Stored after any earlier check and before the main one, so only the main check sees the
        // skip.
        if (!skipped.isEmpty())
            AppSettings::instance()->setUpdateSkipVersion(skipped);
        serveFeed(document);
        QSignalSpy checking(checker.get(), &UpdateChecker::isCheckingChanged);
        check(*checker);

        QCOMPARE(checker->updateAvailable(), available);
        QCOMPARE(checker->latestVersion().has_value(), !offered.isEmpty());
        if (!offered.isEmpty())
            QCOMPARE(checker->latestVersion()->version, offered);
        QCOMPARE(checker->requiresMandatoryUpdate(), mandatory);
        QVERIFY(checker->lastChecked().isValid());
        // isCheckingChanged fires exactly twice, once on start and once on finish.
        QCOMPARE(checking.count(), 2);
        QVERIFY(!checker->isChecking());
    }

    void failedCheckChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << feedDocument(u"3.0"_s);
        QTest::newRow("500") << 500 << feedDocument(u"3.0"_s);
        // Only status 200 counts as success; 201 fails like an error status.
        QTest::newRow("201 is not 200") << 201 << feedDocument(u"3.0"_s);
        QTest::newRow("missing releaseDate") << 200 << feedWith(u"releaseDate"_s, QJsonValue::Undefined);
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>");
        // A 2 MiB body is refused as too large.
        QTest::newRow("oversized") << 200 << QByteArray(2 * 1024 * 1024, ' ');
    }

    void failedCheckChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto checker = makeChecker();
        // A first successful check offers 2.0 and sets lastChecked, so the failed check has state
        // to keep.
        serveFeed(feedDocument(u"2.0"_s));
        check(*checker);
        const QDateTime firstCheck = checker->lastChecked();
        QVERIFY(firstCheck.isValid());

        serveFeed(body, status);
        QSignalSpy changes(checker.get(), &UpdateChecker::latestVersionChanged);
        QSignalSpy checkedChanges(checker.get(), &UpdateChecker::lastCheckedChanged);
        check(*checker);
        // The second request did reach the server, so the failure comes from the response, not
        // from skipping the request.
        QCOMPARE(server->requestedPaths().count(), 2);
        QVERIFY(checker->updateAvailable());
        QCOMPARE(checker->latestVersion()->version, u"2.0"_s);
        // A failed check keeps the earlier offer and check time, and emits neither change signal.
        QCOMPARE(checker->lastChecked(), firstCheck);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(checkedChanges.count(), 0);
        QVERIFY(!checker->isChecking());
    }

    void unreachableFeedFailsQuietly()
    {
        // The network is rebuilt on the port of the server just destroyed, so the check finds
        // nothing listening there.
        const quint16 closedPort = server->port();
        server.reset(); // nothing listens there any more
        network = std::make_unique<LocalNetwork>(closedPort);
        auto checker = makeChecker();
        check(*checker);
        // An unreachable feed records no check time.
        QVERIFY(!checker->lastChecked().isValid());
        QVERIFY(!checker->isChecking());
    }

    void plainHttpFeedIsRefused()
    {
        QUrl insecure(u"http://127.0.0.1/api/lyrantis-version.json"_s);
        insecure.setPort(server->port());
        serveFeed(feedDocument(u"2.0"_s));
        auto checker = makeChecker(insecure);
        QSignalSpy checking(checker.get(), &UpdateChecker::isCheckingChanged);
        check(*checker);
        // The http URL is refused before any request: neither the network nor the server saw one.
        // isCheckingChanged still fires on start and finish.
        QVERIFY(network->requested.isEmpty());
        QVERIFY(server->requestedPaths().isEmpty());
        QVERIFY(!checker->updateAvailable());
        QVERIFY(!checker->lastChecked().isValid());
        QCOMPARE(checking.count(), 2);
    }

    void overlappingCheckReturnsAtOnce()
    {
        serveFeed(feedDocument(u"2.0"_s));
        auto checker = makeChecker();
        QCoro::Task<> first = checker->checkForUpdates(true);
        // isChecking is set synchronously when the first task starts.
        QVERIFY(checker->isChecking());
        // A second call while the first is running returns without clearing isChecking and without
        // a second request.
        QCoro::waitFor(checker->checkForUpdates(false)); // returns at once
        QVERIFY(checker->isChecking());
        QCoro::waitFor(first);
        QCOMPARE(server->requestedPaths().count(), 1);
        QVERIFY(checker->updateAvailable());
    }

    void startupCheckCooldown_data()
    {
        QTest::addColumn<QVariant>("autoCheck"); // invalid: key absent
        QTest::addColumn<qint64>("secondsAgo"); // -1: never checked
        QTest::addColumn<bool>("runs");
        // Rules shown by these rows: with auto-check on, which is the default when the key is
        // absent, a check runs if there was none before or the last one was at least 43200 s (12
        // hours) before now. A last check in the future blocks it, and switched off it never runs.
        QTest::newRow("never checked") << QVariant() << qint64(-1) << true;
        QTest::newRow("switched off") << QVariant(false) << qint64(-1) << false;
        QTest::newRow("switched on") << QVariant(true) << qint64(-1) << true;
        QTest::newRow("43199 s ago") << QVariant() << qint64(43199) << false;
        QTest::newRow("43200 s ago") << QVariant() << qint64(43200) << true;
        QTest::newRow("a day ago") << QVariant() << qint64(86400) << true;
        QTest::newRow("in the future") << QVariant() << qint64(-3600) << false;
        QTest::newRow("off and due") << QVariant(false) << qint64(86400) << false;
    }

    void startupCheckCooldown()
    {
        QFETCH(QVariant, autoCheck);
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, runs);
        // The clock is fixed, so secondsAgo maps to an exact stored time; 43199 s ago falls one
        // second short.
        const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        AppSettings *settings = AppSettings::instance();
        if (autoCheck.isValid())
            settings->setUpdateAutoCheckOnStartup(autoCheck.toBool());
        if (secondsAgo != -1)
            settings->setUpdateLastCheck(now.addSecs(-secondsAgo));
        serveFeed(feedDocument(u"2.0"_s));
        auto checker = makeChecker();
        checker->setClock([now] { return now; });
        checker->checkForUpdatesIfNeeded();
        // A due check has started by the time checkForUpdatesIfNeeded returns, so isChecking
        // already shows whether it ran.
        QCOMPARE(checker->isChecking(), runs);
        QTRY_VERIFY(!checker->isChecking());
        QCOMPARE(network->requested.count(), runs ? 1 : 0);
        // After a check that runs, lastChecked equals the injected clock time, not the real time.
        if (runs)
            QCOMPARE(checker->lastChecked(), now);
    }

    void stateIsStoredAndReadBack()
    {
        serveFeed(feedDocument(u"2.0"_s));
        {
            auto checker = makeChecker();
            // Defaults with no stored state: auto-check is on and there is no last check.
            QVERIFY(checker->autoCheckOnStartup());
            QVERIFY(!checker->lastChecked().isValid());
            QSignalSpy toggles(checker.get(), &UpdateChecker::autoCheckOnStartupChanged);
            checker->setAutoCheckOnStartup(false);
            checker->setAutoCheckOnStartup(false);
            // Setting the same value twice emits only one change.
            QCOMPARE(toggles.count(), 1);
            check(*checker);
            // skipVersion stores the offered 2.0 and withdraws the offer at once.
            checker->skipVersion();
            QVERIFY(!checker->updateAvailable());
            QVERIFY(!checker->latestVersion());
        }
        AppSettings *settings = AppSettings::instance();
        // The first checker is gone by now, so these values are read back from settings alone.
        QCOMPARE(settings->updateSkipVersion(), u"2.0"_s);
        QVERIFY(!settings->updateAutoCheckOnStartup());
        auto reopened = makeChecker();
        QVERIFY(!reopened->autoCheckOnStartup());
        QVERIFY(reopened->lastChecked().isValid());

        // A stored value that is no date is no last check.
        settings->setValue(AppSettings::Key<QString>{UpdateChecker::lastCheckKey()}, u"yesterday"_s);
        // A stored value that does not parse as a date makes lastChecked invalid.
        QVERIFY(!makeChecker()->lastChecked().isValid());
    }

    void skipDoesNothingWhileMandatory()
    {
        serveFeed(feedDocument(u"2.0"_s, u"1.5"_s));
        auto checker = makeChecker();
        check(*checker);
        QVERIFY(checker->requiresMandatoryUpdate());
        // Skipping while the offer is mandatory changes nothing and stores no skip version.
        checker->skipVersion();
        QVERIFY(checker->updateAvailable());
        QVERIFY(checker->requiresMandatoryUpdate());
        QVERIFY(!AppSettings::instance()->contains(AppSettings::updateSkipVersionKey()));
    }
};

// The checker needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
