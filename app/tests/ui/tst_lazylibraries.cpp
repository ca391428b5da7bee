// Qt Multimedia and Qt Print Support come from libraries loaded on first use: the application
// itself loads neither at start, the audio library is loaded when a file is first opened and
// the print library when the user first prints, and a library that cannot be loaded is
// reported (the player's failure, a print that did not happen) with the reason.

#include "bridge/AppLog.h"
#include "song/AudioEngine.h"
#include "song/MediaAudioPlayer.h"
#include "ui/LibraryLoader.h"
#include "ui/seams/DesktopPrintService.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool loaded(const QByteArray &library)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Ways a library can be unusable, with a part of the reason each gives.
void unusableLibraries(const QString &fileName)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"/nonexistent/"_s + fileName << u"/nonexistent/"_s;
    QTest::newRow("not a library") << QString::fromUtf8(__FILE__) << u"tst_lazylibraries"_s;
    QTest::newRow("not a plugin") << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Core.so.6"_s
                                  << u"libQt6Core"_s;
}

// Whether no library has been loaded in this process, so a check of what the first use loads
// can run in it. A library once loaded stays for the rest of the run, so each such check runs
// in a new process of this program of its own (the variable below marks that one).
bool freshProcess()
{
    return qEnvironmentVariableIsSet("LYRANTIS_LAZY_LIBRARIES_CHILD");
}

// Runs the current test function alone in a new process of this program; its output when it fails.
QString failureInFreshProcess()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LYRANTIS_LAZY_LIBRARIES_CHILD"_s, u"1"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
    if (!child.waitForFinished(60000))
        return u"the new process did not end"_s;
    const QString output = QString::fromUtf8(child.readAll());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? QString() : output;
}

} // namespace

class TestLazyLibraries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void librariesBesideTheProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("audio") << MediaAudioPlayer::libraryName();
        QTest::newRow("print") << DesktopPrintService::libraryName();
    }

    void librariesBesideTheProgram()
    {
        QFETCH(QString, name);
        // In the build tree as installed: lib/lyrantis/ beside the program's bin/ folder.
        const QString path = LibraryLoader::libraryPath(name);
        QCOMPARE(path, QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../lib/lyrantis/lib"_s + name
                                       + u".so"_s));
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void nothingLoadedBeforeFirstUse()
    {
        if (!freshProcess()) {
            const QString failure = failureInFreshProcess();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        MediaAudioPlayer player;
        DesktopPrintService printing;
        QVERIFY(!loaded("libQt6Multimedia"));
        QVERIFY(!loaded("libQt6PrintSupport"));
    }

    void unusableAudioLibraryFailsTheOpening_data()
    {
        unusableLibraries(u"liblyrantis_audio.so"_s);
    }

    void unusableAudioLibraryFailsTheOpening()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        LibraryLoader::setLibraryPath(MediaAudioPlayer::libraryName(), path);
        MediaAudioPlayer player;
        QSignalSpy loadedSpy(&player, &AudioPlayer::loaded);
        QSignalSpy failed(&player, &AudioPlayer::failed);
        player.open(m_dir.filePath(u"song.wav"_s));
        // Reported after open() returned, as the player reports its own failures.
        QVERIFY(failed.isEmpty());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(reason), qPrintable(failed.first().first().toString()));
        QVERIFY(loadedSpy.isEmpty());
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.duration(), 0.0);
        player.play();
        player.setCurrentTime(1.0);
        QCOMPARE(player.currentTime(), 0.0);
        LibraryLoader::setLibraryPath(MediaAudioPlayer::libraryName(), {});
    }

    void unusablePrintLibraryPrintsNothing_data()
    {
        unusableLibraries(u"liblyrantis_print.so"_s);
    }

    void unusablePrintLibraryPrintsNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QStringList log;
        AppLog::setSink([&log](const QByteArray &bytes) { log.append(QString::fromUtf8(bytes).trimmed()); });
        LibraryLoader::setLibraryPath(DesktopPrintService::libraryName(), path);
        bool painted = false;
        PrintService::Job job;
        job.paint = [&painted](QPainter &, const QRectF &) { painted = true; };
        const PrintService::Outcome outcome = DesktopPrintService().print(nullptr, job);
        QVERIFY(!outcome.printed);
        QCOMPARE(outcome.failure, DesktopPrintService::unavailableText());
        QVERIFY(!painted);
        AppLog::setSink({});
        LibraryLoader::setLibraryPath(DesktopPrintService::libraryName(), {});
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(reason), qPrintable(log.first()));
    }

    void audioLibraryLoadedOnTheFirstOpening()
    {
        if (!freshProcess()) {
            const QString failure = failureInFreshProcess();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        const QString path = m_dir.filePath(u"broken.wav"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        MediaAudioPlayer player;
        QSignalSpy failed(&player, &AudioPlayer::failed);
        QVERIFY(!loaded("libQt6Multimedia"));
        player.open(path);
        QVERIFY(loaded("libQt6Multimedia"));
        QVERIFY(!loaded("libQt6PrintSupport"));
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
    }

    void printLibraryLoadsPrintSupport()
    {
        if (!freshProcess()) {
            const QString failure = failureInFreshProcess();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        QVERIFY(!loaded("libQt6PrintSupport"));
        QVERIFY(LibraryLoader::load<PrintService>(DesktopPrintService::libraryName()));
        QVERIFY(loaded("libQt6PrintSupport"));
    }

    // A check that fails half-way leaves no library path or log sink to the next.
    void cleanup()
    {
        LibraryLoader::setLibraryPath(MediaAudioPlayer::libraryName(), {});
        LibraryLoader::setLibraryPath(DesktopPrintService::libraryName(), {});
        AppLog::setSink({});
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestLazyLibraries)
#include "tst_lazylibraries.moc"
