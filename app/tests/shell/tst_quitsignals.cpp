// Quitting when the system asks: the built application, started offscreen against a scripted
// backend that never reads its input, or against the stand-in backend, gets SIGTERM, SIGINT or
// SIGHUP.

#include "support/ScriptedProject.h"
#include "support/StandIn.h"
#include "support/TestEnvironment.h"

#include "bridge/AppSettings.h"
#include "bridge/BackendViewModel.h"
#include "shell/QuitSignals.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Running, neither gone nor a zombie.
bool processRunning(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && end + 2 < text.size() && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
}

// The process ids of a process's children.
QList<qint64> childrenOf(qint64 pid)
{
    QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
    QList<qint64> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray &id : file.readAll().split(' '))
        if (!id.trimmed().isEmpty())
            children.append(id.trimmed().toLongLong());
    return children;
}

bool hasDefaultAction(int signal)
{
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

// The application in a home of its own, with the start-up update check off.
class AppRun
{
public:
    enum class Backend { scripted, stubborn, standIn };

    explicit AppRun(bool stubbornBackend) : AppRun(stubbornBackend ? Backend::stubborn : Backend::scripted)
    { }

    explicit AppRun(Backend backend)
    {
        m_settingsFile = m_home.path() + u"/config/Zarvella/Lyrantis.conf"_s;
        {
            AppSettings settings(m_settingsFile);
            settings.setOnboardingComplete(true);
            settings.setUpdateAutoCheckOnStartup(false);
            settings.sync();
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.path() + u"/config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, m_home.path() + u"/data"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, m_home.path() + u"/cache"_s);
        environment.insert(u"LYRANTIS_CONTACTS_DIR"_s, m_home.path() + u"/no-contacts"_s);
        if (backend == Backend::standIn) {
            environment.insert(u"LYRANTIS_AGENT_ROOT"_s, TestKit::standInRoot());
        } else {
            environment.insert(u"SCRIPTED_IGNORE_INPUT"_s, u"1"_s);
            if (backend == Backend::stubborn)
                environment.insert(u"SCRIPTED_IGNORE_TERM"_s, u"1"_s);
        }
        process.setProcessEnvironment(environment);
        process.setProgram(QString::fromUtf8(LYRANTIS_APP_BINARY));
        // The stand-in run reads what the application logs.
        process.setProcessChannelMode(backend == Backend::standIn ? QProcess::SeparateChannels
                                                                   : QProcess::ForwardedErrorChannel);
    }

    ~AppRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    bool waitForEnd(int timeoutMs) { return process.waitForFinished(timeoutMs); }
    AppSettings savedSettings() const { return AppSettings(m_settingsFile); }

    QProcess process;

private:
    QTemporaryDir m_home;
    QString m_settingsFile;
};

} // namespace

class TestQuitSignals : public QObject
{
    Q_OBJECT

private:
    // Starts the application and waits for its backend child; its process id, or 0.
    qint64 startWithBackend(AppRun &run, TestKit::ScriptedProject &project)
    {
        run.process.start();
        if (!run.process.waitForStarted(10000))
            return 0;
        if (!QTest::qWaitFor([&] { return !project.starts().isEmpty(); }, 20000))
            return 0;
        return project.starts().first().value(u"pid"_s).toInteger();
    }

private Q_SLOTS:
    // In this process: the handler only reports; the quit request comes from the event loop,
    // and from then on the three signals have their default action again.
    void handlerReportsThroughTheEventLoop()
    {
        QuitSignals quitSignals;
        QVERIFY(quitSignals.install());
        for (const int signal : QuitSignals::handledSignals())
            QVERIFY(!hasDefaultAction(signal));
        QSignalSpy requested(&quitSignals, &QuitSignals::quitRequested);
        ::raise(SIGHUP);
        QCOMPARE(requested.count(), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toInt(), SIGHUP);
        for (const int signal : QuitSignals::handledSignals())
            QVERIFY(hasDefaultAction(signal));
    }

    void signalQuitsThroughTheQuitPath_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("stubbornBackend");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, backend ignoring it") << int(SIGTERM) << true;
    }

    // Exit status 0 within a few seconds, the window state saved, the backend child gone
    // (also one that ignores its input and the termination signal).
    void signalQuitsThroughTheQuitPath()
    {
        QFETCH(int, signal);
        QFETCH(bool, stubbornBackend);
        TestKit::ScriptedProject project;
        AppRun run(stubbornBackend);
        QVERIFY(run.savedSettings().windowStateSlots().isEmpty());
        const qint64 child = startWithBackend(run, project);
        QVERIFY(child > 0);
        QVERIFY(processRunning(child));

        QElapsedTimer clock;
        clock.start();
        run.signal(signal);
        QVERIFY(run.waitForEnd(10000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY2(clock.elapsed() < BackendViewModel::shutdownGraceMs + 3000,
                 qPrintable(QString::number(clock.elapsed())));

        const AppSettings saved = run.savedSettings();
        QCOMPARE(saved.windowStateSlots(), QList<int>{0});
        QVERIFY(!saved.windowGeometry(0).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(child), 5000);
        QCOMPARE(project.starts().size(), 1); // nothing restarted it on the way out
    }

    void standInQuitIsPromptAndSilent_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // With the stand-in, which ends at the end of its input: the staged stop completes, the
    // application ends within a second with status 0, its child gone, and nothing is logged
    // from the signal on.
    void standInQuitIsPromptAndSilent()
    {
        TESTKIT_REQUIRE_STAND_IN();
        QFETCH(int, signal);
        AppRun run(AppRun::Backend::standIn);
        run.process.start();
        QVERIFY(run.process.waitForStarted(10000));
        // Up once the automatic import that follows its first answer is logged.
        QByteArray log;
        QVERIFY(QTest::qWaitFor(
            [&] {
                log += run.process.readAllStandardError();
                return log.contains("Auto-ingest");
            },
            30000));
        const QList<qint64> children = childrenOf(run.process.processId());
        QCOMPARE(children.size(), 1);
        QTest::qWait(200);
        log += run.process.readAllStandardError();

        QElapsedTimer clock;
        clock.start();
        run.signal(signal);
        QVERIFY(run.waitForEnd(10000));
        const qint64 took = clock.elapsed();
        const QByteArray after = run.process.readAllStandardError();
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(after), QString());
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QVERIFY(!processRunning(children.first()));
    }

    // A second signal while the quit waits for a stubborn backend ends the process at once.
    void secondSignalEndsAtOnce()
    {
        TestKit::ScriptedProject project;
        AppRun run(true);
        const qint64 child = startWithBackend(run, project);
        QVERIFY(child > 0);

        QElapsedTimer clock;
        clock.start();
        run.signal(SIGINT);
        QTest::qWait(400);
        QCOMPARE(run.process.state(), QProcess::Running); // waiting for the backend to go
        run.signal(SIGINT);
        QVERIFY(run.waitForEnd(5000));
        QVERIFY2(clock.elapsed() < BackendViewModel::shutdownGraceMs - 200,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(run.process.exitStatus(), QProcess::CrashExit);

        // The user asked for the hard way; the stubborn child is ours to end here.
        if (processRunning(child))
            ::kill(pid_t(child), SIGKILL);
        QTRY_VERIFY(!processRunning(child));
    }
};

TESTKIT_GUI_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
