/*
 * Tests the update download path end to end. A feed offer is checked, then downloadUpdate fetches
 * the file and its .sig companion, and the tests expect either the saved file or, on any refusal,
 * the offered address to reach the URL opener. init gives every test a fresh checker whose opener
 * records each URL in opened, so assertions can tell a local file from a browser fallback.
 * initTestCase points TMPDIR at a private folder and cleanup empties it, so a test can prove that
 * nothing but the opened file is left behind. The last tests check the verifier on its own and the
 * guards against repeated, stale or absent offers.
 */
#include "UpdateTestSupport.h"

#include "shell/update/core/UpdateChecker.h"
#include "shell/update/core/UpdateVerifier.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QUrl feedURL(u"https://updates.test/api/lyrantis-version.json"_s);

// Builds a compact JSON feed offering version 2.0 at the given address. The other fields are fixed
// because only the address varies between tests.
QByteArray feedFor(const QString &downloadURL)
{
    return QJsonDocument(QJsonObject{
                             {u"version"_s, u"2.0"_s},
                             {u"build"_s, u"200"_s},
                             {u"releaseNotes"_s, u"Notes"_s},
                             {u"downloadURL"_s, downloadURL},
                             {u"releaseDate"_s, u"2025-02-01"_s},
                         })
        .toJson(QJsonDocument::Compact);
}

// Fills the array with repeatable bytes so a served file can be rebuilt and compared byte for
// byte. For example, i = 0 gives 7 and i = 1 gives 138. A size of 0 gives an empty array, which
// the empty-file row relies on.
QByteArray payload(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    return bytes;
}

QStringList updateFolders()
{
    // Lists folders matching the per-download prefix that verifiedDownloadIsStreamedAndOpened
    // checks. Refusal tests require this list to be empty afterwards.
    return QDir(QDir::tempPath()).entryList({u"lyrantis-update-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Reaches routes, the request log and the settings helpers through the UpdateTestBed base.
class TestUpdateDownload : public QObject, private UpdateTestBed
{
    Q_OBJECT

private:
    QTemporaryDir tempRoot; // stands in for the user's temporary folder
    // Signs served files. init gives the checker a verifier for this key's public half, so files
    // signed here pass unless a test replaces the verifier.
    TestSigningKey key;
    std::unique_ptr<UpdateChecker> checker;
    // Every URL the checker asked to open, in order. A local file URL means a finished download,
    // and a web URL means the browser fallback.
    QList<QUrl> opened;

    // Serves a feed naming `downloadURL`, checks, and leaves the offer in place.
    void offer(const QString &downloadURL)
    {
        server->setRoute("/api/lyrantis-version.json", TestRoute{200, feedFor(downloadURL), true});
        // waitFor blocks on the coroutine, so the offer exists before the caller goes on.
        QCoro::waitFor(checker->checkForUpdates(true));
        QVERIFY(checker->updateAvailable());
    }

    void serveSigned(const QByteArray &path, const QByteArray &contents, bool announceLength = true)
    {
        server->setRoute(path, TestRoute{200, contents, announceLength});
        // The signature route always announces its length, so only the file's own streaming varies
        // with announceLength.
        server->setRoute(path + ".sig", TestRoute{200, key.sign(contents), true});
    }

    // Starts a download and waits for its end.
    bool runDownload()
    {
        // The spy has to exist before downloadUpdate because the start change may fire during the
        // call. Two changes mean the download started and then ended.
        QSignalSpy downloading(checker.get(), &UpdateChecker::isDownloadingChanged);
        checker->downloadUpdate();
        // Waits up to 10 seconds. Success also needs isDownloading to be false at the end.
        return QTest::qWaitFor([&downloading] { return downloading.count() == 2; }, 10000) && !checker->isDownloading();
    }

    // Drops web URLs, leaving only files the checker handed over.
    QList<QUrl> openedFiles() const
    {
        QList<QUrl> files;
        for (const QUrl &url : opened)
            if (url.isLocalFile())
                files.append(url);
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tempRoot.isValid());
        // QDir::tempPath reads TMPDIR on Unix, so this sends the checker's folders into tempRoot.
        // The comparison confirms it took effect, and canonical paths absorb symlinks along the
        // way.
        qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(tempRoot.path()).canonicalPath());
        useTestSettings(u"LyrantisUpdateDownloadTest"_s);
    }

    void init()
    {
        setUpBed();
        checker = makeChecker(feedURL);
        checker->setVerifier(UpdateVerifier(key.rawPublicKey()));
        opened.clear();
        // Each recorded open reports success.
        checker->setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }

    void cleanup()
    {
        // The checker goes first, then the bed it was made from.
        checker.reset();
        tearDownBed();
        // Removing and recreating the root keeps it usable for the next test, while each test
        // starts with an empty temporary folder.
        QDir(tempRoot.path()).removeRecursively();
        QDir().mkpath(tempRoot.path());
    }

    void verifiedDownloadIsStreamedAndOpened_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QList<double>>("progress"); // empty: only checked to rise to 1
        // An empty expected list means the test only demands several non-decreasing values ending
        // at 1, for this 700000-byte body.
        QTest::newRow("large, length announced") << qsizetype(700000) << true << QList<double>();
        // With no announced length, the only progress emission expected is the final 1.0. The
        // 65536-byte file and the empty file expect the same single value.
        QTest::newRow("no length: 0 until the end") << qsizetype(300000) << false << QList<double>{1.0};
        QTest::newRow("exactly 65536 bytes") << qsizetype(65536) << true << QList<double>{1.0};
        QTest::newRow("empty file") << qsizetype(0) << true << QList<double>{1.0};
    }

    void verifiedDownloadIsStreamedAndOpened()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, announceLength);
        QFETCH(QList<double>, progress);
        const QByteArray contents = payload(size);
        serveSigned("/files/Lyrantis-2.0.AppImage", contents, announceLength);
        offer(u"https://updates.test/files/Lyrantis-2.0.AppImage"_s);

        // Something of the same name in the temporary folder is left alone.
        QFile bystander(QDir::temp().filePath(u"Lyrantis-2.0.AppImage"_s));
        // Written after the offer but before the download. If the checker saved straight into the
        // temporary folder under the file's name, this would be overwritten.
        QVERIFY(bystander.open(QIODevice::WriteOnly));
        bystander.write("keep me");
        bystander.close();

        // Created before runDownload so that every emission is caught.
        QSignalSpy progressSpy(checker.get(), &UpdateChecker::downloadProgressChanged);
        QVERIFY(runDownload());

        QCOMPARE(openedFiles().count(), 1);
        // Matching openedFiles shows that the single open was the file, not a fallback page.
        QCOMPARE(opened.count(), 1); // no browser
        const QString path = openedFiles().constFirst().toLocalFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
        const QFileInfo info(path);
        QCOMPARE(info.fileName(), u"Lyrantis-2.0.AppImage"_s);
        // Either form of tempRoot is accepted because one path may be canonical and the other not.
        // The file must sit in a prefixed subfolder and keep the name from the address.
        QVERIFY(info.absolutePath().startsWith(QDir(tempRoot.path()).canonicalPath() + u"/lyrantis-update-"_s)
                || info.absolutePath().startsWith(tempRoot.path() + u"/lyrantis-update-"_s));
        QVERIFY(bystander.open(QIODevice::ReadOnly));
        QCOMPARE(bystander.readAll(), QByteArray("keep me"));

        QList<double> seen;
        // Each spy entry is the signal's argument list, and the first argument is the fraction.
        for (const QList<QVariant> &args : progressSpy)
            seen.append(args.at(0).toDouble());
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 1.0);
        // Progress must never go backwards.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen.at(i) >= seen.at(i - 1));
        if (!progress.isEmpty())
            QCOMPARE(seen, progress);
        else
            QVERIFY2(seen.size() > 1, "progress published while streaming");
        QCOMPARE(checker->downloadProgress(), 1.0);
        // The signature is fetched after the file, so it is the last request.
        QCOMPARE(network->requested.last().path(), u"/files/Lyrantis-2.0.AppImage.sig"_s);

        // The opened file stays readable after the application is gone.
        checker.reset();
        QVERIFY(QFile::exists(path));
    }

    // Every refused download opens the download address in the browser (when it is a web
    // address), opens no file and leaves no folder behind.
    void refusedDownloadOpensBrowser_data()
    {
        QTest::addColumn<QString>("downloadURL");
        QTest::addColumn<QByteArray>("serveAt"); // path served, empty for none
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("requested"); // the app fetched anything
        QTest::addColumn<bool>("browser");

        const QString good = u"https://updates.test/files/Lyrantis.AppImage"_s;
        // Each problem key is turned into a route or verifier change in
        // refusedDownloadOpensBrowser. requested is true only where the address is acceptable, so
        // the app must at least try.
        QTest::newRow("flipped byte") << good << QByteArray("/files/Lyrantis.AppImage") << u"flip"_s << true << true;
        QTest::newRow("missing signature")
            << good << QByteArray("/files/Lyrantis.AppImage") << u"nosig"_s << true << true;
        QTest::newRow("garbage signature")
            << good << QByteArray("/files/Lyrantis.AppImage") << u"garbage"_s << true << true;
        QTest::newRow("other key") << good << QByteArray("/files/Lyrantis.AppImage") << u"otherkey"_s << true << true;
        QTest::newRow("no key in this build")
            << good << QByteArray("/files/Lyrantis.AppImage") << u"nokey"_s << true << true;
        // No route is served, so the fetch fails even though the address is acceptable.
        QTest::newRow("file missing (404)") << good << QByteArray() << QString() << true << true;
        QTest::newRow("over the size cap")
            << good << QByteArray("/files/Lyrantis.AppImage") << u"cap"_s << true << true;
        // Plain http is refused before any request but still goes to the browser. Any other scheme
        // gets neither.
        QTest::newRow("plain http refused")
            << u"http://updates.test/files/Lyrantis.AppImage"_s << QByteArray() << QString() << false << true;
        QTest::newRow("other scheme: no browser")
            << u"ftp://updates.test/files/Lyrantis.AppImage"_s << QByteArray() << QString() << false << false;
        // These addresses have no usable final name, or one whose decoded form could leave or
        // break the download folder. Each is refused without a request.
        QTest::newRow("no file name") << u"https://updates.test/files/"_s << QByteArray() << QString() << false << true;
        QTest::newRow("bare host") << u"https://updates.test"_s << QByteArray() << QString() << false << true;
        QTest::newRow("dot") << u"https://updates.test/files/."_s << QByteArray() << QString() << false << true;
        QTest::newRow("dot dot") << u"https://updates.test/files/.."_s << QByteArray() << QString() << false << true;
        QTest::newRow("encoded slash") << u"https://updates.test/files/..%2F..%2Fevil"_s << QByteArray() << QString()
                                       << false << true;
        QTest::newRow("encoded backslash")
            << u"https://updates.test/files/a%5Cb"_s << QByteArray() << QString() << false << true;
        QTest::newRow("encoded NUL") << u"https://updates.test/files/a%00b"_s << QByteArray() << QString() << false
                                     << true;
    }

    void refusedDownloadOpensBrowser()
    {
        QFETCH(QString, downloadURL);
        QFETCH(QByteArray, serveAt);
        QFETCH(QString, problem);
        QFETCH(bool, requested);
        QFETCH(bool, browser);

        // 200000 bytes is above the 100000 cap set for the cap row and long enough for index
        // 123456 to exist.
        QByteArray contents = payload(200000);
        if (!serveAt.isEmpty()) {
            server->setRoute(serveAt, TestRoute{200, contents, true});
            // The garbage signature has 64 bytes, the full length that verifierChecksWholeData
            // shortens by one. It therefore fails on content, not on length.
            if (problem == u"garbage")
                server->setRoute(serveAt + ".sig", TestRoute{200, QByteArray(64, 'x'), true});
            else if (problem != u"nosig")
                server->setRoute(serveAt + ".sig", TestRoute{200, key.sign(contents), true});
            // The signature above covers the unflipped bytes. Re-serving the body with one bit
            // changed pairs a well-formed signature with different data.
            if (problem == u"flip") {
                contents[123456] = char(contents[123456] ^ 0x01);
                server->setRoute(serveAt, TestRoute{200, contents, true});
            } else if (problem == u"otherkey") {
                const TestSigningKey otherKey;
                // Only the other key's public half reaches the checker, so a signature made with
                // key no longer matches.
                checker->setVerifier(UpdateVerifier(otherKey.rawPublicKey()));
            } else if (problem == u"nokey") {
                // A default-constructed verifier is given here. The row expects refusal even
                // though the signature is correct.
                checker->setVerifier(UpdateVerifier());
            } else if (problem == u"cap") {
                // Set below the 200000-byte body.
                checker->setMaximumDownloadSize(100000);
            }
        }
        offer(downloadURL);
        // Clearing after offer drops the feed request, so requested reflects only the download.
        network->requested.clear();

        QVERIFY(runDownload());
        QVERIFY(openedFiles().isEmpty());
        // The fallback opens exactly the offered address, once.
        QCOMPARE(opened, browser ? QList<QUrl>{QUrl(downloadURL)} : QList<QUrl>{});
        QCOMPARE(!network->requested.isEmpty(), requested);
        QVERIFY(updateFolders().isEmpty());
        // The whole root must be empty, not just free of update folders, so a partial file written
        // anywhere in it also fails the test.
        QVERIFY(QDir(tempRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void signatureAsBase64TextAndDerKey()
    {
        const QByteArray contents = payload(5000);
        server->setRoute("/files/a.deb", TestRoute{200, contents, true});
        // The signature is base64 text with a trailing newline, and the verifier comes from a
        // base64 DER key. Both encodings must be accepted for the file to open.
        server->setRoute("/files/a.deb.sig", TestRoute{200, key.sign(contents).toBase64() + "\n", true});
        checker->setVerifier(UpdateVerifier::fromBase64(QString::fromLatin1(key.derPublicKey().toBase64())));
        offer(u"https://updates.test/files/a.deb"_s);
        QVERIFY(runDownload());
        QCOMPARE(openedFiles().count(), 1);
    }

    void verifierRejectsBadKeys_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::newRow("empty") << QString();
        QTest::newRow("not base64") << u"!!!"_s;
        // Keys one byte either side of 32 decoded bytes must be refused.
        QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64());
        QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64());
    }

    void verifierRejectsBadKeys()
    {
        QFETCH(QString, base64);
        const UpdateVerifier verifier = UpdateVerifier::fromBase64(base64);
        QVERIFY(!verifier.isUsable());
        // An unusable verifier must also reject a signature that key made correctly.
        QVERIFY(!verifier.verifyData("data", key.sign("data")));
    }

    void verifierChecksWholeData()
    {
        const UpdateVerifier verifier(key.rawPublicKey());
        QVERIFY(verifier.isUsable());
        const QByteArray data = payload(1000);
        const QByteArray signature = key.sign(data);
        QVERIFY(verifier.verifyData(data, signature));
        // Dropping the last data byte, appending one, trimming the signature to 63 bytes and
        // flipping the top bit of byte 10 must each fail.
        QVERIFY(!verifier.verifyData(data.left(999), signature));
        QVERIFY(!verifier.verifyData(QByteArray(data + "x"), signature));
        QVERIFY(!verifier.verifyData(data, signature.left(63)));
        QByteArray flipped = signature;
        flipped[10] = char(flipped[10] ^ 0x80);
        QVERIFY(!verifier.verifyData(data, flipped));
    }

    void secondDownloadWhileRunningIsIgnored()
    {
        serveSigned("/files/big.bin", payload(400000));
        offer(u"https://updates.test/files/big.bin"_s);
        network->requested.clear();
        checker->downloadUpdate();
        // This is already true right after the call, so the second call arrives while the first is
        // running.
        QVERIFY(checker->isDownloading());
        checker->downloadUpdate();
        QTRY_VERIFY(!checker->isDownloading());
        // Two requests, not four, show that the second call started nothing.
        QCOMPARE(network->requested.count(), 2); // the file and its signature, once
        QCOMPARE(openedFiles().count(), 1);
    }

    void versionNotNewerIsNeverDownloaded()
    {
        serveSigned("/files/x.bin", payload(100));
        offer(u"https://updates.test/files/x.bin"_s);
        // The running version caught up with the offer since it was made.
        QCoreApplication::setApplicationVersion(u"2.0"_s);
        network->requested.clear();
        // The version test applies when the download is asked for, so the stale offer leads to no
        // request and no browser fallback.
        checker->downloadUpdate();
        QVERIFY(!checker->isDownloading());
        QVERIFY(network->requested.isEmpty());
        QVERIFY(opened.isEmpty());
    }

    void nothingOfferedNothingDownloaded()
    {
        // No check was made, so there is no offer, and the call must neither start nor request
        // anything.
        checker->downloadUpdate();
        QVERIFY(!checker->isDownloading());
        QVERIFY(network->requested.isEmpty());
    }
};

// The GUI-less main is enough because no widgets are created here.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
