#pragma once

#include "bridge/AppSettings.h"
#include "shell/update/core/UpdateVerifier.h"
#include "shell/update/core/VersionInfo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <compare>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Reads the update feed, decides whether a newer version is offered (optionally as
// mandatory), remembers a skipped version and downloads the offered file. One instance
// lives for the whole run; it lives on the GUI thread.
//
// Network, opening of URLs and files, the clock and the signature key are seams that
// tests replace.
class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QDateTime lastChecked READ lastChecked NOTIFY lastCheckedChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(bool requiresMandatoryUpdate READ requiresMandatoryUpdate NOTIFY requiresMandatoryUpdateChanged)
    Q_PROPERTY(
        bool autoCheckOnStartup READ autoCheckOnStartup WRITE setAutoCheckOnStartup NOTIFY autoCheckOnStartupChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)

public:
    // Opens a URL: a local file with its default application, a web address in the browser.
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Clock = std::function<QDateTime()>;

    static constexpr double checkCooldown = 43200; // seconds
    static constexpr qint64 defaultMaximumDownloadSize = qint64(2) * 1024 * 1024 * 1024;

    static QString lastCheckKey() { return AppSettings::updateLastCheckKey().name; }
    static QString skipVersionKey() { return AppSettings::updateSkipVersionKey().name; }
    static QString autoCheckOnStartupKey() { return AppSettings::updateAutoCheckOnStartupKey().name; }

    // https://<feed host of this build>/api/lyrantis-version.json
    static QUrl defaultUpdateURL();

    // Stored in the application's settings.
    explicit UpdateChecker(QObject *parent = nullptr);
    explicit UpdateChecker(const QUrl &updateURL, QObject *parent = nullptr);
    // Stored in the given settings (the application's when null).
    UpdateChecker(const QUrl &updateURL, AppSettings *settings, QObject *parent = nullptr);
    ~UpdateChecker() override;

    bool updateAvailable() const { return m_updateAvailable; }
    const std::optional<VersionInfo> &latestVersion() const { return m_latestVersion; }
    // Invalid when no check has succeeded yet.
    QDateTime lastChecked() const { return m_lastChecked; }
    bool isChecking() const { return m_isChecking; }
    bool requiresMandatoryUpdate() const { return m_requiresMandatoryUpdate; }
    bool autoCheckOnStartup() const { return m_autoCheckOnStartup; }
    void setAutoCheckOnStartup(bool enabled);
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    QUrl updateURL() const { return m_updateURL; }

    // The running version; "0.0.0" when the application has none.
    QString currentVersion() const;

    static QList<qint64> versionComponents(const QString &version);
    static std::strong_ordering compareVersions(const QString &a, const QString &b);

    // Start-up check: runs a check unless switched off or within the cool-down.
    void checkForUpdatesIfNeeded();
    // Never throws; a failed check changes nothing but isChecking. `silent` has no effect.
    QCoro::Task<> checkForUpdates(bool silent);
    // Starts checkForUpdates(false) without waiting for it.
    void startCheck();
    void skipVersion();
    // Streams the offered file into a fresh temporary folder, checks its signature and
    // opens it; on any failure opens the download page in the browser instead.
    void downloadUpdate();

    // Seams.
    void setNetworkAccessManager(QNetworkAccessManager *network); // not owned
    void setUrlOpener(UrlOpener opener);
    bool hasUrlOpener() const { return bool(m_urlOpener); }
    void setVerifier(UpdateVerifier verifier);
    void setClock(Clock clock);
    void setMaximumDownloadSize(qint64 bytes);

Q_SIGNALS:
    void updateAvailableChanged(bool available);
    void latestVersionChanged();
    void lastCheckedChanged();
    void isCheckingChanged(bool checking);
    void requiresMandatoryUpdateChanged(bool mandatory);
    void autoCheckOnStartupChanged(bool enabled);
    void isDownloadingChanged(bool downloading);
    void downloadProgressChanged(double progress);

private:
    QCoro::Task<> doDownload(QUrl url);
    QCoro::Task<bool> fetchVerifyAndOpen(QUrl url);
    QCoro::Task<QByteArray> fetchSignature(QUrl url);
    void applyDocument(const VersionInfo &document);
    void setOffer(bool available, std::optional<VersionInfo> version, bool mandatory);
    void setIsChecking(bool checking);
    void setIsDownloading(bool downloading);
    void setDownloadProgress(double progress);
    void openInBrowser(const QUrl &url);
    QNetworkAccessManager *network();
    QDateTime now() const;

    bool m_updateAvailable = false;
    std::optional<VersionInfo> m_latestVersion;
    QDateTime m_lastChecked;
    bool m_isChecking = false;
    bool m_requiresMandatoryUpdate = false;
    bool m_autoCheckOnStartup = true;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
    const QUrl m_updateURL;
    QPointer<AppSettings> m_settings;

    QNetworkAccessManager *m_network = nullptr;
    UrlOpener m_urlOpener;
    UpdateVerifier m_verifier;
    Clock m_clock;
    qint64 m_maximumDownloadSize = defaultMaximumDownloadSize;
};
