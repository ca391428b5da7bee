// The backend project search, the data folder and the child's extra environment.

#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/ScriptedProject.h"
#include "support/StandIn.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"

#include "bridge/BackendLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestKit;

namespace {

using Entries = QList<std::pair<QString, QString>>;
using Environment = QHash<QString, QString>;

// Creates the folder and its parents, then sets the folder to 0755, so the group and others cannot
// write it whatever the umask; rows that want a writable folder add those bits later.
void makeFolder(const QString &path)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

// Creates the empty src/.../rpc_server.py that marks a folder as a backend project. If the open
// fails, QVERIFY records the failure and returns from this helper only, not from the test.
void placeMarker(const QString &folder)
{
    makeFolder(folder + u"/src/lyrantis"_s);
    QFile marker(folder + u"/src/lyrantis/rpc_server.py"_s);
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

// Replaces the file's content with text; as above, a failed open ends only this helper.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class BackendLocatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clears the root variable before every test function and row, because projectRoot rows and
    // dataDirectory set it and it would otherwise carry over.
    void init() { qunsetenv("LYRANTIS_AGENT_ROOT"); }

    void projectRoot_data();
    void projectRoot();
    void folderOwnedBySomeoneElseIsSkipped();
    void parseEnvText_data();
    void parseEnvText();
    void backendEnvironment_data();
    void backendEnvironment();
    void dataDirectory();
};

// The tree: base/a6/a5/a4/a3/a2/a1/exe. "exe" is the executable's folder, aN its N-th ancestor.
// Columns: where the marker is, what LYRANTIS_AGENT_ROOT names, which paths are opened up to
// other users, the folder expected (a name in the tree or "exe"), and the error lines expected.
void BackendLocatorTest::projectRoot_data()
{
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QString>("agentRoot"); // "" unset, else a name in the tree
    QTest::addColumn<QStringList>("groupWritable");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("errorsContaining");

    const QString notFound = u"Could not locate Zarvella's Lyrantis project root. Set LYRANTIS_AGENT_ROOT env var."_s;

    QTest::newRow("executable's own folder")
        << QStringList{u"exe"_s} << QString() << QStringList() << u"exe"_s << QStringList();
    QTest::newRow("fifth ancestor is searched")
        << QStringList{u"a5"_s} << QString() << QStringList() << u"a5"_s << QStringList();
    QTest::newRow("sixth ancestor is not searched")
        << QStringList{u"a6"_s} << QString() << QStringList() << u"exe"_s << QStringList{notFound};
    QTest::newRow("nearest folder wins") << QStringList{u"a2"_s, u"a4"_s} << QString() << QStringList() << u"a2"_s
                                         << QStringList();
    QTest::newRow("variable comes first")
        << QStringList{u"a1"_s, u"env"_s} << u"env"_s << QStringList() << u"env"_s << QStringList();
    QTest::newRow("variable without marker is passed over")
        << QStringList{u"a3"_s} << u"env"_s << QStringList() << u"a3"_s << QStringList();
    QTest::newRow("variable's folder is taken as given")
        << QStringList{u"env"_s} << u"env"_s << QStringList{u"env"_s} << u"env"_s << QStringList();
    QTest::newRow("bundled copy") << QStringList{u"bundle"_s} << QString() << QStringList() << u"bundle"_s
                                  << QStringList();
    QTest::newRow("installed copy") << QStringList{u"installed"_s} << QString() << QStringList() << u"installed"_s
                                    << QStringList();
    QTest::newRow("bundled copy before installed one")
        << QStringList{u"installed"_s, u"bundle"_s} << QString() << QStringList() << u"bundle"_s << QStringList();
    QTest::newRow("nothing anywhere") << QStringList() << QString() << QStringList() << u"exe"_s
                                      << QStringList{notFound};
    QTest::newRow("group-writable folder is skipped")
        << QStringList{u"a1"_s, u"a3"_s} << QString() << QStringList{u"a1"_s} << u"a3"_s
        << QStringList{u"Skipping backend folder"_s};
    QTest::newRow("others may write the interpreter")
        << QStringList{u"a1"_s, u"installed"_s} << QString() << QStringList{u"a1/.venv/bin/python"_s} << u"installed"_s
        << QStringList{u"Skipping backend folder"_s};
    QTest::newRow("others may write the .env") << QStringList{u"exe"_s} << QString() << QStringList{u"exe/.env"_s}
                                               << u"exe"_s << QStringList{u"Skipping backend folder"_s, notFound};
}

void BackendLocatorTest::projectRoot()
{
    QFETCH(QStringList, markers);
    QFETCH(QString, agentRoot);
    QFETCH(QStringList, groupWritable);
    QFETCH(QString, expected);
    QFETCH(QStringList, errorsContaining);

    // Every folder of a row lives under this temporary base and is removed with it when the row
    // ends.
    QTemporaryDir base;
    QHash<QString, QString> folders;
    QString path = base.path();
    // Builds the chain from the top down: level 6 gives base/a6, level 5 gives base/a6/a5, and so
    // on to base/a6/.../a1, with exe placed under a1. So aN is exactly N folders above exe.
    for (int level = 6; level >= 1; --level) {
        path += u"/a"_s + QString::number(level);
        folders.insert(u"a"_s + QString::number(level), path);
    }
    folders.insert(u"exe"_s, path + u"/exe"_s);
    // The other candidates sit outside the chain. env is reached only through the variable, bundle
    // lies under the resource folder and installed under the app-support folder, matching the
    // setters used below.
    folders.insert(u"env"_s, base.path() + u"/chosen"_s);
    folders.insert(u"bundle"_s, base.path() + u"/share/lyrantis/lyrantis-backend"_s);
    folders.insert(u"installed"_s, base.path() + u"/appdata/LyrantisAgent/backend"_s);
    for (const QString &folder : std::as_const(folders))
        makeFolder(folder);
    // Each marked folder also gets an executable .venv/bin/python (0755) and a .env that only its
    // owner may read (0600). It therefore passes the permission checks unless a row opens one of
    // these up.
    for (const QString &name : markers) {
        placeMarker(folders[name]);
        makeFolder(folders[name] + u"/.venv/bin"_s);
        writeFile(folders[name] + u"/.venv/bin/python"_s, "#!/bin/sh\n");
        writeFile(folders[name] + u"/.env"_s, "A=1\n");
        ::chmod(QFile::encodeName(folders[name] + u"/.venv/bin/python"_s).constData(), 0755);
        ::chmod(QFile::encodeName(folders[name] + u"/.env"_s).constData(), 0600);
    }
    // An entry is a tree name plus an optional path inside it: "a1/.venv/bin/python" splits into
    // a1 and .venv/bin/python, and "a1" alone targets the folder itself.
    for (const QString &entry : groupWritable) {
        const QString name = entry.section(u'/', 0, 0);
        const QString rest = entry.section(u'/', 1);
        const QString target = rest.isEmpty() ? folders[name] : folders[name] + u'/' + rest;
        struct stat info
        {
        };
        // Keeps the current permission bits (masked with 07777) and adds write access for the
        // group and for others.
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        ::chmod(QFile::encodeName(target).constData(), (info.st_mode & 07777) | S_IWGRP | S_IWOTH);
    }
    // An empty agentRoot leaves the variable unset, as init left it.
    if (!agentRoot.isEmpty())
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(folders[agentRoot]));

    BackendLocator locator;
    locator.setExecutableDir(folders[u"exe"_s]);
    locator.setResourceDir(base.path() + u"/share/lyrantis"_s);
    locator.setAppSupportDir(base.path() + u"/appdata"_s);

    // Capture starts just before the search, so only the search's own messages are counted.
    StderrCapture log;
    const QString root = locator.projectRoot();
    QCOMPARE(root, folders[expected]);
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    // Errors are matched in order, one expected fragment per [ERROR] line. For example, the
    // "others may write the .env" row expects the skip line first and the not-found line second.
    QCOMPARE(errors.size(), errorsContaining.size());
    for (qsizetype i = 0; i < errors.size(); ++i)
        QVERIFY2(errors[i].contains(errorsContaining[i]), qPrintable(errors[i]));
}

void BackendLocatorTest::folderOwnedBySomeoneElseIsSkipped()
{
    // Giving a folder to another user needs root, so unprivileged runs skip this test.
    if (::getuid() != 0)
        QSKIP("needs root to give a folder to another user");
    QTemporaryDir base;
    const QString exe = base.path() + u"/exe"_s;
    makeFolder(exe);
    placeMarker(exe);
    // Hands the marked folder to uid and gid 65534, so its owner is no longer the user running the
    // test.
    QCOMPARE(::chown(QFile::encodeName(exe).constData(), 65534, 65534), 0);

    BackendLocator locator;
    locator.setExecutableDir(exe);
    locator.setResourceDir(QString());
    locator.setAppSupportDir(base.path() + u"/appdata"_s);
    StderrCapture log;
    QCOMPARE(locator.projectRoot(), exe); // the fallback, not a found project
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    // Two error lines are expected; only the first, which names the skipped folder, is checked for
    // its content.
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors[0].startsWith(u"[ERROR] Skipping backend folder "_s + exe));
}

void BackendLocatorTest::parseEnvText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("expected");

    QTest::newRow("blanks around key, = and value")
        << u"  KEY \t=  some value \t\n"_s << Entries{{u"KEY"_s, u"some value"_s}};
    QTest::newRow("quotes stay") << u"Q=\"a b\"\nS='x'\n"_s << Entries{{u"Q"_s, u"\"a b\""_s}, {u"S"_s, u"'x'"_s}};
    QTest::newRow("comments and lines without =")
        << u"# KEY=1\n   #X=2\nNOEQUALS\n\nY=3\n"_s << Entries{{u"Y"_s, u"3"_s}};
    QTest::newRow("only the first = splits") << u"URL=a=b==c\n"_s << Entries{{u"URL"_s, u"a=b==c"_s}};
    QTest::newRow("empty value") << u"EMPTY=\n"_s << Entries{{u"EMPTY"_s, QString()}};
    // Both lines have an empty key once trimmed ("=value" and "  = x"), so nothing is kept.
    QTest::newRow("empty key is dropped") << u"=value\n  = x\n"_s << Entries{};
    // A repeated key gives two entries, and choosing between them is left to later code: in
    // backendEnvironment_data's file row the later API_KEY value wins.
    QTest::newRow("later lines kept in order") << u"A=1\nA=2\n"_s << Entries{{u"A"_s, u"1"_s}, {u"A"_s, u"2"_s}};
    QTest::newRow("CRLF line ends") << u"A=1\r\nB=2\r\n"_s << Entries{{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}};
    QTest::newRow("Unicode spaces are blanks") << u"\u00a0K\u2003=\u3000v\u00a0\n"_s << Entries{{u"K"_s, u"v"_s}};
    // Nothing is expanded or unescaped: "export X" stays the key, and $HOME, the inner space and
    // the backslash-n pair all stay in the value.
    QTest::newRow("nothing else is interpreted")
        << u"export X=$HOME \\n\n"_s << Entries{{u"export X"_s, u"$HOME \\n"_s}};
}

// Compares the whole ordered list of key-value pairs, so both order and duplicates count.
void BackendLocatorTest::parseEnvText()
{
    QFETCH(QString, text);
    QFETCH(Entries, expected);
    QCOMPARE(BackendLocator::parseEnvText(text), expected);
}

void BackendLocatorTest::backendEnvironment_data()
{
    QTest::addColumn<QByteArray>("envFile"); // empty: no file
    QTest::addColumn<bool>("ownRuntime"); // the venv has lib/python3.14/lib-dynload
    QTest::addColumn<Environment>("expected");

    // Every expected environment holds these three entries; <root> is replaced by the temporary
    // project path before the comparison.
    const Environment base{
        {u"PYTHONPATH"_s, u"<root>/src"_s}, {u"DATA_DIR"_s, u"/data"_s}, {u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s}};
    // PYTHONHOME is expected only when the venv's lib holds python3.14/lib-dynload; the other rows
    // create python3.11 instead and get no PYTHONHOME.
    Environment withHome = base;
    withHome.insert(u"PYTHONHOME"_s, u"<root>/.venv"_s);
    // Values from the file: PYTHONPATH replaces the computed one, and API_KEY takes the last of
    // its two lines ("two", blanks trimmed). PYTHONDONTWRITEBYTECODE comes back as the file's 0 in
    // this map.
    Environment fromFile = base;
    fromFile.insert(u"PYTHONPATH"_s, u"/elsewhere"_s);
    fromFile.insert(u"API_KEY"_s, u"two"_s);
    fromFile.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"0"_s); // the client forces 1 again

    QTest::newRow("no .env") << QByteArray() << false << base;
    QTest::newRow("venv with its own runtime") << QByteArray() << true << withHome;
    QTest::newRow(".env entries replace and add")
        << QByteArray("PYTHONPATH=/elsewhere\nAPI_KEY=one\nAPI_KEY = two\nPYTHONDONTWRITEBYTECODE=0\n") << false
        << fromFile;
}

void BackendLocatorTest::backendEnvironment()
{
    QFETCH(QByteArray, envFile);
    QFETCH(bool, ownRuntime);
    QFETCH(Environment, expected);

    QTemporaryDir root;
    if (!envFile.isEmpty())
        writeFile(root.path() + u"/.env"_s, envFile);
    if (ownRuntime)
        QVERIFY(QDir().mkpath(root.path() + u"/.venv/lib/python3.14/lib-dynload"_s));
    else
        QVERIFY(QDir().mkpath(root.path() + u"/.venv/lib/python3.11/lib-dynload"_s));

    Environment want;
    // Replaces the <root> placeholder in each expected value with the real path; for example,
    // <root>/src becomes the temporary folder followed by /src.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        want.insert(it.key(), QString(it.value()).replace(u"<root>"_s, root.path()));
    // The data folder given here is expected back unchanged as DATA_DIR.
    QCOMPARE(BackendLocator::backendEnvironment(root.path(), u"/data"_s), want);
}

void BackendLocatorTest::dataDirectory()
{
    QTemporaryDir base;
    const QString project = base.path() + u"/project"_s;
    placeMarker(project);
    // Makes the project the root; init clears the variable again before the next test function.
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(project));
    BackendLocator locator;
    locator.setAppSupportDir(base.path() + u"/appdata"_s);

    // No songs folder in the project's data: the per-user folder, created on the way.
    QVERIFY(QDir().mkpath(project + u"/data"_s));
    QCOMPARE(locator.resolvedDataDirectory(), base.path() + u"/appdata/LyrantisAgent"_s);
    QVERIFY(QFileInfo(base.path() + u"/appdata/LyrantisAgent"_s).isDir());

    // Once data/songs exists, the project's data folder is chosen. The result is worked out again
    // on each call, not kept from the first one.
    QVERIFY(QDir().mkpath(project + u"/data/songs"_s));
    QCOMPARE(locator.resolvedDataDirectory(), project + u"/data"_s);
}

QTEST_GUILESS_MAIN(BackendLocatorTest)
#include "tst_backend_locator.moc"
