#include "support/BackendRecords.h"
#include "support/ContextFixture.h"
#include "support/FakeBackend.h"
#include "support/FakeContactStore.h"
#include "support/StandIn.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/records/StrategyInfo.h"
#include "shell/AppTab.h"
#include "shell/ConnectionBadge.h"
#include "shell/ContentView.h"
#include "shell/LyrantisApp.h"
#include "shell/MainWindow.h"
#include "ui/Color.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The stand-in backend of this repository, run through a wrapper that records the
// process id of every child it becomes (and can make it slow to start).
class StandInProject
{
public:
    bool prepare()
    {
        const QString backend = TestKit::standInRoot();
        const QString python = TestKit::standInPython();
        if (!QFileInfo::exists(backend + u"/src/lyrantis/rpc_server.py"_s) || !QFileInfo::exists(python))
            return false;
        m_root = m_dir.path() + u"/project"_s;
        m_pidFile = m_dir.path() + u"/children"_s;
        QDir().mkpath(m_root + u"/.venv/bin"_s);
        QDir().mkpath(m_root + u"/data/songs"_s);
        if (!QFile::link(backend + u"/src"_s, m_root + u"/src"_s))
            return false;
        // The shell appends its own id with $$ and then uses exec, which keeps that id, so the
        // recorded id is the backend's own process.
        QFile wrapper(m_root + u"/.venv/bin/python"_s);
        if (!wrapper.open(QIODevice::WriteOnly))
            return false;
        // STAND_IN_START_DELAY seconds pass before the backend runs: a slow start.
        wrapper.write("#!/bin/sh\necho $$ >> '" + QFile::encodeName(m_pidFile)
                      + "'\nsleep \"${STAND_IN_START_DELAY:-0}\"\n" + "exec '" + QFile::encodeName(python)
                      + "' \"$@\"\n");
        wrapper.close();
        // The wrapper must be executable to be started as the project's Python.
        wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // Every later start in this process uses the prepared project.
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(m_root));
        return true;
    }

    // One line per start, in order, so the count of lines is the count of children ever launched.
    QList<qint64> children() const
    {
        QList<qint64> pids;
        QFile file(m_pidFile);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    pids.append(line.trimmed().toLongLong());
        }
        return pids;
    }

    // Running, neither gone nor a zombie.
    static bool isRunning(qint64 pid)
    {
        // The state letter follows the last closing parenthesis, found from the end because the
        // command name may itself contain one; for "42 (python) S 1 ...", ')' is at index 10 and
        // the letter at 12 is 'S', so the process runs.
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        return end > 0 && end + 2 < text.size() && text.at(end + 2) != 'Z' && text.at(end + 2) != 'X';
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_pidFile;
};

} // namespace

class TestBackendLifecycle : public QObject
{
    Q_OBJECT

private:
    StandInProject m_project;
    bool m_ready = false;
    // A QPointer, so cleanup sees null once the context has been deleted and skips the shutdown.
    QPointer<AppContext> m_context;

private Q_SLOTS:
    void initTestCase()
    {
        // Otherwise closing the last window would quit the application under the test.
        QApplication::setQuitOnLastWindowClosed(false);
        m_ready = m_project.prepare();
    }

    void init()
    {
        TESTKIT_REQUIRE_STAND_IN();
        QVERIFY2(m_ready, "the stand-in project could not be prepared");
        TestKit::resetSettings();
        AppSettings::instance()->setOnboardingComplete(true);
    }

    void cleanup()
    {
        // No child outlives a failed test.
        if (m_context)
            m_context->backend()->shutdown();
        // Deleting a null pointer does nothing, so tests that never created a context pass
        // through.
        delete m_context;
    }

    void closingTheLastMainWindowStopsTheChild()
    {
        auto *context = new AppContext;
        m_context = context;
        context->backend()->setWaitScale(0.05);
        LyrantisApp app(context);
        app.start();
        MainWindow *first = app.mainWindows().first();
        ConnectionBadge *badge = first->contentView()->connectionBadge();

        QTRY_VERIFY_WITH_TIMEOUT(context->backend()->isConnected(), 20000);
        QTRY_COMPARE(badge->accessibleName(), u"Backend status: Connected, provider mlx_local"_s);
        QCOMPARE(badge->dotColor(), Color::green());
        // The start-up sequence (import, contacts, strategies) has ended; no call waits.
        QTRY_VERIFY_WITH_TIMEOUT(!context->backend()->availableStrategies().isEmpty(), 20000);
        QList<qint64> running;
        for (qint64 pid : m_project.children())
            if (StandInProject::isRunning(pid))
                running.append(pid);
        // Of all the children recorded so far, exactly one is still alive.
        QCOMPARE(running.size(), 1);
        const qint64 child = running.first();
        const qsizetype started = m_project.children().size();

        // A further window shares the running child.
        MainWindow *second = app.openMainWindow();
        // Time for a second launch to show up in the file if the new window started one.
        QTest::qWait(200);
        QCOMPARE(m_project.children().size(), started);

        first->close();
        QTest::qWait(200);
        QVERIFY(StandInProject::isRunning(child));
        QVERIFY(context->backend()->isConnected());

        second->close();
        // Closing the last window disconnects at once; the child itself ends within five seconds.
        QVERIFY(!context->backend()->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!StandInProject::isRunning(child), 5000);
        QTest::qWait(200);
        // The count is unchanged after the close, so no restart followed.
        QCOMPARE(m_project.children().size(), started);
    }

    // Whatever tab the app starts on, the screen's first requests (sent as its window
    // appears, before the backend is up) wait for the start: none counts as a lost backend.
    void startingOnAnyTabRestartsNothing_data()
    {
        QTest::addColumn<int>("tab");
        for (const AppTab tab : AppTabs::all())
            QTest::newRow(qPrintable(QString::number(int(tab)))) << int(tab);
    }

    void startingOnAnyTabRestartsNothing()
    {
        QFETCH(int, tab);
        AppSettings::instance()->setSelectedTab(0, tab);
        // A one-second delay in the wrapper keeps the backend down while the window sends its
        // first requests.
        qputenv("STAND_IN_START_DELAY", "1");
        const auto fast = qScopeGuard([] { qunsetenv("STAND_IN_START_DELAY"); });
        const qsizetype before = m_project.children().size();
        // Captures stderr so the test can check that no disconnect line was logged.
        StderrCapture log;
        auto *context = new AppContext;
        m_context = context;
        context->backend()->setWaitScale(0.05);
        LyrantisApp app(context);
        app.start();
        QCOMPARE(int(app.mainWindows().first()->contentView()->selectedTab()), tab);

        QTRY_VERIFY_WITH_TIMEOUT(context->backend()->isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!context->backend()->availableStrategies().isEmpty(), 20000);
        QTest::qWait(500); // the screen's own loads end
        QCOMPARE(log.linesStartingWith(u"[INFO] Backend disconnected"_s), QStringList());
        QCOMPARE(context->backend()->reconnectAttempts(), 0);
        // One new line in the file means exactly one launch for this start.
        QCOMPARE(m_project.children().size(), before + 1);
        context->backend()->shutdown();
    }
};

// The graph tab's web view needs shared OpenGL contexts set before the application exists.
int main(int argc, char *argv[])
{
    TestKit::isolateEnvironment();
    // The Qt WebEngine sandbox is switched off through this variable before any web view exists.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LyrantisApp::configureApplication();
    TestBackendLifecycle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backendlifecycle.moc"
