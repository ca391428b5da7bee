#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// Finds the backend project folder and the data folder, and builds the extra
// environment the backend child is started with (including the project's .env).
// The folders it looks at default to the running program's; tests may replace them.
class BackendLocator
{
public:
    BackendLocator();

    // Folder of the executable; the search walks up from here.
    void setExecutableDir(QString dir) { m_executableDir = std::move(dir); }
    // The application's resource folder (holds "lyrantis-backend" when bundled).
    void setResourceDir(QString dir) { m_resourceDir = std::move(dir); }
    // The per-user data folder standing for Application Support.
    void setAppSupportDir(QString dir) { m_appSupportDir = std::move(dir); }

    const QString &executableDir() const { return m_executableDir; }
    const QString &resourceDir() const { return m_resourceDir; }
    const QString &appSupportDir() const { return m_appSupportDir; }

    // The backend project folder: LYRANTIS_AGENT_ROOT, the executable's folder and its
    // five nearest ancestors, the bundled copy, the installed copy; the executable's
    // folder (with an error line) when none holds the backend.
    QString projectRoot() const;
    // "<root>/data" when it holds a "songs" folder, else "LyrantisAgent" in the user's
    // data folder (created when missing).
    QString resolvedDataDirectory() const;

    static QString interpreterPath(const QString &projectRoot);
    // PYTHONPATH, DATA_DIR, PYTHONDONTWRITEBYTECODE, PYTHONHOME (when the venv carries its
    // own runtime) and then every entry of the project's .env file.
    static QHash<QString, QString> backendEnvironment(const QString &projectRoot, const QString &dataDirectory);

    // KEY=VALUE entries of a .env text in file order (later duplicates included).
    static QList<std::pair<QString, QString>> parseEnvText(const QString &text);
    // The entries of a .env file; a missing or unreadable file gives none.
    static QList<std::pair<QString, QString>> readEnvFile(const QString &path);

    static const QLatin1String markerPath;
    static const QLatin1String agentRootVariable;

private:
    static bool holdsBackend(const QString &folder);
    // Owned by the user or root and not writable by group or others.
    static bool isTrustedPath(const QString &path);
    static bool isTrustedProject(const QString &folder);

    QString m_executableDir;
    QString m_resourceDir;
    QString m_appSupportDir;
};
