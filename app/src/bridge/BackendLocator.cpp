/*
 * Looks for the backend project by its marker file, in this order: the folder named by the
 * environment variable, then the executable's folder and its ancestors (only when ownership and
 * permissions pass), then the bundled resource copy, then the per-user installed copy. From the
 * chosen root it derives the interpreter path and the data folder. It also builds the child's
 * environment, merging fixed Python variables with entries parsed from the project's .env file.
 */
#include "BackendLocator.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QLatin1String BackendLocator::markerPath("src/lyrantis/rpc_server.py");
const QLatin1String BackendLocator::agentRootVariable("LYRANTIS_AGENT_ROOT");

namespace {

// Level 0 is the executable's folder, so six levels cover it and five ancestors. The loop also
// stops early when cdUp fails at the filesystem root.
constexpr int searchedLevels = 6;

QString defaultAppSupportDir()
{
    // An empty standard location falls back to ~/.local/share under the home folder.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + u"/.local/share"_s;
    return dir;
}

bool isBlank(QChar c)
{
    // Blanks are tabs and Unicode space separators; other whitespace, such as a carriage return,
    // is not trimmed here.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // " \tA=1 " trims to "A=1"; an all-blank view leaves begin equal to end and yields an empty
    // string.
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

BackendLocator::BackendLocator()
    : m_executableDir(QCoreApplication::applicationDirPath()),
      m_resourceDir(QDir::cleanPath(m_executableDir + u"/../share/lyrantis"_s)),
      m_appSupportDir(defaultAppSupportDir())
{ }

bool BackendLocator::holdsBackend(const QString &folder)
{
    return QFileInfo::exists(folder + u'/' + markerPath);
}

bool BackendLocator::isTrustedPath(const QString &path)
{
    struct stat info
    {
    };
    // A path that cannot be stat'ed, such as a missing one, fails. stat follows symbolic links, so
    // the target's owner and mode are checked.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The owner must be the current real user or root, with no group or other write bit: mode 0755
    // passes, 0775 fails.
    const bool owned = info.st_uid == ::getuid() || info.st_uid == 0;
    return owned && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool BackendLocator::isTrustedProject(const QString &folder)
{
    if (!isTrustedPath(folder))
        return false;
    const QString interpreter = interpreterPath(folder);
    // A missing interpreter or .env does not fail the check; only an existing one with the wrong
    // owner or mode does.
    if (QFileInfo::exists(interpreter) && !isTrustedPath(interpreter))
        return false;
    const QString envFile = folder + u"/.env"_s;
    if (QFileInfo::exists(envFile) && !isTrustedPath(envFile))
        return false;
    return true;
}

QString BackendLocator::projectRoot() const
{
    // The user's own choice is taken as given.
    if (qEnvironmentVariableIsSet(agentRootVariable.latin1())) {
        // A relative value is resolved against the current working directory. The variable wins
        // only when that folder holds the marker; otherwise the search goes on.
        const QString root = QFileInfo(qEnvironmentVariable(agentRootVariable.latin1())).absoluteFilePath();
        if (holdsBackend(root))
            return root;
    }

    // A folder found near the executable runs code: only a folder nobody else can change.
    QDir dir(m_executableDir);
    for (int level = 0; level < searchedLevels; ++level) {
        const QString folder = dir.absolutePath();
        if (holdsBackend(folder)) {
            // A folder that fails the ownership check is logged and skipped, and the walk
            // continues upward, so a passing ancestor can still be chosen.
            if (isTrustedProject(folder))
                return folder;
            AppLog::error(
                u"Skipping backend folder "_s + folder
                + u": it, its .venv/bin/python and its .env must be owned by you or root and not writable by others."_s);
        }
        if (!dir.cdUp())
            break;
    }

    // An empty resource folder skips the bundled copy entirely.
    if (!m_resourceDir.isEmpty()) {
        const QString bundled = m_resourceDir + u"/lyrantis-backend"_s;
        if (holdsBackend(bundled))
            return bundled;
    }

    const QString installed = m_appSupportDir + u"/LyrantisAgent/backend"_s;
    if (holdsBackend(installed))
        return installed;

    AppLog::error(u"Could not locate Zarvella's Lyrantis project root. Set LYRANTIS_AGENT_ROOT env var."_s);
    // When nothing holds the marker, the executable's folder is returned, so callers always get a
    // path.
    return m_executableDir;
}

QString BackendLocator::resolvedDataDirectory() const
{
    const QString projectData = projectRoot() + u"/data"_s;
    // The project's data folder is used only when it already has a songs subfolder; a bare data
    // folder is passed over for the per-user one.
    if (QFileInfo(projectData + u"/songs"_s).isDir())
        return projectData;
    const QString fallback = m_appSupportDir + u"/LyrantisAgent"_s;
    QDir().mkpath(fallback); // a failure shows later, when the backend writes there
    return fallback;
}

QString BackendLocator::interpreterPath(const QString &projectRoot)
{
    return projectRoot + u"/.venv/bin/python"_s;
}

QHash<QString, QString> BackendLocator::backendEnvironment(const QString &projectRoot, const QString &dataDirectory)
{
    QHash<QString, QString> environment;
    environment.insert(u"PYTHONPATH"_s, projectRoot + u"/src"_s);
    environment.insert(u"DATA_DIR"_s, dataDirectory);
    environment.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s);
    const QString venv = projectRoot + u"/.venv"_s;
    // PYTHONHOME is set only when the venv holds a Python 3.14 lib-dynload folder.
    if (QFileInfo(venv + u"/lib/python3.14/lib-dynload"_s).isDir())
        environment.insert(u"PYTHONHOME"_s, venv);
    const auto entries = readEnvFile(projectRoot + u"/.env"_s);
    // .env entries are inserted last, so they override the fixed variables, and a later duplicate
    // key in the file overrides an earlier one.
    for (const auto &[key, value] : entries)
        environment.insert(key, value);
    return environment;
}

QList<std::pair<QString, QString>> BackendLocator::parseEnvText(const QString &text)
{
    QList<std::pair<QString, QString>> entries;
    // SkipEmptyParts drops empty lines; a blank CRLF line survives as "\r" and becomes empty after
    // the chop and trim.
    const auto lines = QStringView(text).split(u'\n', Qt::SkipEmptyParts);
    for (QStringView line : lines) {
        if (line.endsWith(u'\r')) // CRLF files
            line.chop(1);
        const QString trimmed = trimBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // Only the first '=' splits: "A=b=c" gives key "A" and value "b=c". Quotes stay part of
        // the value.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            continue;
        QString key = trimBlanks(QStringView(trimmed).first(equals));
        // A line such as "=x" is dropped.
        if (key.isEmpty()) // no variable can have an empty name
            continue;
        entries.append({std::move(key), trimBlanks(QStringView(trimmed).sliced(equals + 1))});
    }
    return entries;
}

QList<std::pair<QString, QString>> BackendLocator::readEnvFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The whole file is read at once and decoded as UTF-8.
    return parseEnvText(QString::fromUtf8(file.readAll()));
}
