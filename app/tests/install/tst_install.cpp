// Installing: this build is installed into a temporary prefix (whose path holds a blank), the
// installed files are checked, the desktop entry is validated, and the installed program is
// started offscreen, where it must find and start the backend installed beside it.

#include "bridge/AppSettings.h"
#include "shell/LyrantisApp.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

bool underCi()
{
    return qEnvironmentVariableIsSet("CI");
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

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

// The processes whose parent is `pid`.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 candidate = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(candidate);
    }
    return children;
}

// A NUL-separated /proc file (cmdline, environ) as a list.
QStringList procList(qint64 pid, const QString &name)
{
    QFile file(u"/proc/%1/"_s.arg(pid) + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList items;
    const QList<QByteArray> parts = file.readAll().split('\0');
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            items.append(QFile::decodeName(part));
    }
    return items;
}

QString environmentValue(const QStringList &environ, const QString &key)
{
    for (const QString &entry : environ) {
        if (entry.startsWith(key + u'='))
            return entry.mid(key.size() + 1);
    }
    return {};
}

// The entries of the [Desktop Entry] group; the file is kept to one group by the validator.
QHash<QString, QString> readDesktopEntry(const QString &path)
{
    QHash<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !line.startsWith(u'#'))
            entries.insert(line.first(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entries;
}

// The program an Exec value names: the string escapes undone, then one quoted or bare word.
QString execProgram(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size())
            ++i;
        text.append(value.at(i));
    }
    text.replace(u"%%"_s, u"%"_s);
    if (!text.startsWith(u'"'))
        return text.section(u' ', 0, 0);
    QString program;
    for (qsizetype i = 1; i < text.size() && text.at(i) != u'"'; ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size())
            ++i;
        program.append(text.at(i));
    }
    return program;
}

} // namespace

class InstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void nothingCompiledInstalled();
    void desktopEntry();
    void installedProgramStartsItsBackend();
    void windowClassOnX11();

private:
    QString installed(const QString &relative) const { return m_prefix + u'/' + relative; }
    // The installed program's surroundings: a home of its own, onboarding done, no update check.
    QProcessEnvironment appEnvironment(const QString &home) const;

    QTemporaryDir m_work;
    QString m_prefix;
};

void InstallTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_prefix = m_work.path() + u"/prefix dir"_s;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QString::fromUtf8(LYRANTIS_CMAKE_COMMAND),
                  {u"--install"_s, QString::fromUtf8(LYRANTIS_BUILD_DIR), u"--prefix"_s, m_prefix});
    QVERIFY(install.waitForFinished(60000));
    const QByteArray output = install.readAll();
    if (install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0)
        QFAIL(QByteArray("cmake --install failed:\n" + output).constData());
}

void InstallTest::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("iconSize"); // a PNG of that size; 0 for other files

    QTest::newRow("binary") << u"bin/lyrantis"_s << true << 0;
    QTest::newRow("desktop entry") << u"share/applications/lyrantis.desktop"_s << false << 0;
    QTest::newRow("scalable icon") << u"share/icons/hicolor/scalable/apps/lyrantis.svg"_s << false << 0;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QTest::addRow("%dpx icon", size) << u"share/icons/hicolor/%1x%1/apps/lyrantis.png"_s.arg(size) << false << size;
    }
    QTest::newRow("backend server") << u"share/lyrantis/lyrantis-backend/src/lyrantis/rpc_server.py"_s << false << 0;
    QTest::newRow("backend methods") << u"share/lyrantis/lyrantis-backend/src/lyrantis/methods/songs.py"_s << false
                                     << 0;
    QTest::newRow("backend sample data")
        << u"share/lyrantis/lyrantis-backend/src/lyrantis/sample_data/message_seed.json"_s << false << 0;
    QTest::newRow("backend interpreter") << u"share/lyrantis/lyrantis-backend/.venv/bin/python"_s << true << 0;
    // Loaded by the program from lib/lyrantis/ beside its bin/ folder when a graph is first shown.
    QTest::newRow("graph web library") << u"lib/lyrantis/liblyrantis_graphweb.so"_s << false << 0;
    // Loaded when a song's audio is first opened and when the user first prints.
    QTest::newRow("audio library") << u"lib/lyrantis/liblyrantis_audio.so"_s << false << 0;
    QTest::newRow("print library") << u"lib/lyrantis/liblyrantis_print.so"_s << false << 0;
    QTest::newRow("graph library licence") << u"share/doc/lyrantis/force-graph.LICENSE"_s << false << 0;
}

void InstallTest::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    QFETCH(int, iconSize);

    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile(), qPrintable(path + u" is missing"_s));
    QCOMPARE(info.isExecutable(), executable);
    QVERIFY(!(info.permissions() & QFileDevice::WriteOther));
    if (iconSize > 0) {
        const QImage icon(info.filePath());
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
        QVERIFY(icon.hasAlphaChannel());
    }
}

// Compiled Python from the source tree never travels into the prefix.
void InstallTest::nothingCompiledInstalled()
{
    QDirIterator it(installed(u"share/lyrantis/lyrantis-backend/src"_s), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(!path.endsWith(u".pyc"_s) && !path.contains(u"__pycache__"_s), qPrintable(path));
    }
}

void InstallTest::desktopEntry()
{
    const QString file = installed(u"share/applications/lyrantis.desktop"_s);

    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty()) {
        if (underCi())
            QFAIL("desktop-file-validate is missing (scripts/setup installs desktop-file-utils)");
        QSKIP("desktop-file-validate is missing (scripts/setup installs desktop-file-utils)");
    }
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {file});
    QVERIFY(validate.waitForFinished(10000));
    const QByteArray complaints = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && complaints.trimmed().isEmpty(), complaints.constData());

    const QHash<QString, QString> entry = readDesktopEntry(file);
    QCOMPARE(entry.value(u"Type"_s), u"Application"_s);
    QCOMPARE(entry.value(u"Name"_s), u"Lyrantis"_s);
    QVERIFY(!entry.value(u"Comment"_s).isEmpty());
    QVERIFY(entry.value(u"Categories"_s).split(u';').contains(u"AudioVideo"_s));
    // The icon is the one installed in the hicolor theme.
    QCOMPARE(entry.value(u"Icon"_s), u"lyrantis"_s);
    // Exec names the installed binary, quoted since the prefix holds a blank.
    QVERIFY(entry.value(u"Exec"_s).startsWith(u'"'));
    QCOMPARE(execProgram(entry.value(u"Exec"_s)), installed(u"bin/lyrantis"_s));
    // The windows' X11 class is the application's name.
    LyrantisApp::configureApplication();
    QCOMPARE(entry.value(u"StartupWMClass"_s), QCoreApplication::applicationName());
}

QProcessEnvironment InstallTest::appEnvironment(const QString &home) const
{
    QDir().mkpath(home + u"/runtime"_s);
    QFile::setPermissions(home + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        AppSettings settings(home + u"/config/Zarvella/Lyrantis.conf"_s);
        settings.setOnboardingComplete(true);
        settings.setUpdateAutoCheckOnStartup(false);
        settings.sync();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LYRANTIS_AGENT_ROOT"_s); // the installed program finds its backend itself
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
    environment.insert(u"LYRANTIS_CONTACTS_DIR"_s, home + u"/no-contacts"_s);
    // Under the sanitizers the installed program's allocations are unwound in full: the leaks
    // that system libraries built without frame pointers keep (Mesa's driver under X11) are
    // then recognised by their suppressions.
    if (environment.contains(u"LSAN_OPTIONS"_s))
        environment.insert(u"LSAN_OPTIONS"_s, environment.value(u"LSAN_OPTIONS"_s) + u":fast_unwind_on_malloc=0"_s);
    return environment;
}

void InstallTest::installedProgramStartsItsBackend()
{
    const QString home = m_work.path() + u"/home"_s;
    const QProcessEnvironment environment = appEnvironment(home);

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(home);
    app.start(installed(u"bin/lyrantis"_s), {});
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    const auto cleanup = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    });

    // The backend answered once the program reports the import it asked for after start-up.
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    while (!log.contains("[INFO] Auto-ingest: ") && app.state() == QProcess::Running && clock.elapsed() < 30000) {
        app.waitForReadyRead(200);
        log += app.readAllStandardError();
    }
    QVERIFY2(log.contains("[INFO] Backend started\n"), log.constData());
    QVERIFY2(log.contains("[INFO] Auto-ingest: "), log.constData());

    // The child is the installed backend, run by its own environment's interpreter.
    const QString backend = installed(u"share/lyrantis/lyrantis-backend"_s);
    qint64 backendPid = 0;
    const QList<qint64> children = childrenOf(app.processId());
    for (qint64 child : children) {
        const QStringList arguments = procList(child, u"cmdline"_s);
        if (arguments.contains(u"lyrantis.rpc_server"_s)) {
            backendPid = child;
            QCOMPARE(canonical(QFileInfo(arguments.first()).absolutePath()), canonical(backend + u"/.venv/bin"_s));
            const QStringList environ = procList(child, u"environ"_s);
            QCOMPARE(canonical(environmentValue(environ, u"PYTHONPATH"_s)), canonical(backend + u"/src"_s));
            QCOMPARE(environmentValue(environ, u"DATA_DIR"_s), home + u"/data/LyrantisAgent"_s);
        }
    }
    QVERIFY2(backendPid > 0, "no backend child of the installed program");
    QVERIFY(QFileInfo::exists(home + u"/data/LyrantisAgent/index/chunks.json"_s));

    // A normal quit ends the backend with the program.
    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(15000));
    log += app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processRunning(backendPid), 5000);
    QVERIFY2(!log.contains("[ERROR]"), log.constData());
}

// The class of the installed program's windows under X11 is the desktop entry's StartupWMClass.
void InstallTest::windowClassOnX11()
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    const QString xwininfo = QStandardPaths::findExecutable(u"xwininfo"_s);
    if (xvfb.isEmpty() || xwininfo.isEmpty()) {
        if (underCi())
            QFAIL("Xvfb or xwininfo is missing (scripts/setup installs xvfb and x11-utils)");
        QSKIP("Xvfb or xwininfo is missing (scripts/setup installs xvfb and x11-utils)");
    }

    // A display of its own; Xvfb writes the number it took to its standard output.
    QProcess server;
    server.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s});
    QVERIFY(server.waitForStarted(5000));
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    });
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && server.state() == QProcess::Running && clock.elapsed() < 10000) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'), "Xvfb reported no display");
    const QString display = u":"_s + QString::fromLatin1(number.trimmed());

    const QString home = m_work.path() + u"/x11-home"_s;
    QProcessEnvironment environment = appEnvironment(home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DISPLAY"_s, display);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(home);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(installed(u"bin/lyrantis"_s), {});
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    const auto stopApp = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    });

    // xwininfo lists each window with its class hint: ("instance" "class").
    const QHash<QString, QString> entry = readDesktopEntry(installed(u"share/applications/lyrantis.desktop"_s));
    const QString wanted = u"\" \""_s + entry.value(u"StartupWMClass"_s) + u"\")"_s;
    QString windows;
    clock.restart();
    while (!windows.contains(wanted) && app.state() == QProcess::Running && clock.elapsed() < 15000) {
        QTest::qWait(200);
        QProcess list;
        QProcessEnvironment listEnvironment = QProcessEnvironment::systemEnvironment();
        listEnvironment.insert(u"DISPLAY"_s, display);
        list.setProcessEnvironment(listEnvironment);
        list.start(xwininfo, {u"-root"_s, u"-tree"_s});
        list.waitForFinished(5000);
        windows = QString::fromUtf8(list.readAllStandardOutput());
    }
    QVERIFY2(windows.contains(wanted), qPrintable(windows));

    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(15000));
    QCOMPARE(app.exitCode(), 0);
}

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
