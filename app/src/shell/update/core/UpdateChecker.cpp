/*
 * Checks a JSON version document served over HTTPS, compares it with the running version and
 * publishes the resulting offer (latest record, mandatory flag, availability) through change
 * signals. Downloading the offered file goes through three steps: save it into a fresh temporary
 * folder under size and stall limits, fetch a detached signature from the same address with ".sig"
 * appended, and verify the file on a worker thread. Only a verified file is handed to the URL
 * opener; any failure falls back to opening the address in a browser. After each co_await, the
 * coroutines check a QPointer to this object, and ReplyGuard owns each network reply. AppSettings
 * holds the last check time, the start-up switch and the skipped version.
 */
#include "shell/update/core/UpdateChecker.h"

#include "shell/core/AppBundle.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

using namespace Qt::StringLiterals;

#ifndef LYRANTIS_UPDATE_FEED_HOST
// A build may define the feed host. This is the fallback used by defaultUpdateURL.
#define LYRANTIS_UPDATE_FEED_HOST "zarvella.com"
#endif

using namespace std::chrono_literals;

namespace {

// Used as the transfer timeout on every request and as the per-read wait in the download loop.
constexpr auto networkTimeout = 60s; // no progress for this long ends a transfer
// Only the feed and the signature wait this long in total; they are small bodies capped by the
// sizes below.
constexpr auto finishBackstop = 120s; // longest wait for a small document
constexpr qint64 maximumFeedSize = 1024 * 1024;
constexpr qint64 maximumSignatureSize = 4096;
// Download progress is reported only when a 64 KiB boundary is crossed, which limits how often the
// signal is emitted.
constexpr qint64 progressStep = 65536;
constexpr qint64 readChunk = 256 * 1024;

bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == "https"_L1 && !url.host().isEmpty();
}

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    // Follows redirects except those that would leave HTTPS for plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(std::chrono::milliseconds(networkTimeout).count()));
    return request;
}

// Aborts and releases a reply when the coroutine that owns it ends.
class ReplyGuard
{
public:
    // The QPointer makes get() return null if the reply is deleted elsewhere, and callers check
    // for that.
    explicit ReplyGuard(QNetworkReply *reply) : m_reply(reply) { }
    ~ReplyGuard()
    {
        // This runs on every exit from the owning coroutine, including early co_returns. An
        // unfinished transfer is aborted before the reply is scheduled for deletion.
        if (m_reply) {
            if (!m_reply->isFinished())
                m_reply->abort();
            m_reply->deleteLater();
        }
    }
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;
    QNetworkReply *get() const { return m_reply.data(); }

private:
    QPointer<QNetworkReply> m_reply;
};

// Aborts a reply whose body grows beyond a limit.
void capBody(QNetworkReply *reply, qint64 limit)
{
    // An abort finishes the reply with a cancellation error, so callers that check error() treat
    // an oversized body as a failure.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        if (received > limit)
            reply->abort();
    });
}

// The announced "Content-Length"; 0 when absent or not an integer.
qint64 announcedLength(QNetworkReply *reply)
{
    // Without a status code attribute the headers are not in yet (or this is not HTTP), and 0
    // means "unknown".
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return 0;
    bool ok = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok ? length : 0;
}

// The file name the download is saved under; empty when the URL's last path component
// is not a plain file name.
QString safeFileName(const QUrl &url)
{
    // The last segment of the encoded path, decoded: an encoded separator stays inside
    // the name and is refused below.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    // The cut is made on the encoded path, so "/dl/a%2Fb.zip" yields "a%2Fb.zip", which decodes to
    // "a/b.zip" and is refused below. "/dl/App.zip" yields "App.zip".
    const QString name = QUrl::fromPercentEncoding(encodedPath.mid(encodedPath.lastIndexOf(u'/') + 1).toLatin1());
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1)
        return {};
    // Any separator or NUL left after decoding could point the file outside the temporary folder,
    // so the name is rejected.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return {};
    return name;
}

} // namespace

QUrl UpdateChecker::defaultUpdateURL()
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setAuthority(QString::fromUtf8(LYRANTIS_UPDATE_FEED_HOST));
    url.setPath(u"/api/lyrantis-version.json"_s);
    return url;
}

UpdateChecker::UpdateChecker(QObject *parent) : UpdateChecker(defaultUpdateURL(), parent)
{ }

UpdateChecker::UpdateChecker(const QUrl &updateURL, QObject *parent) : UpdateChecker(updateURL, nullptr, parent)
{ }

// The settings object is needed before anything else: the stored last check time and start-up
// switch are loaded immediately.
UpdateChecker::UpdateChecker(const QUrl &updateURL, AppSettings *settings, QObject *parent)
    : QObject(parent),
      m_updateURL(updateURL),
      m_settings(settings ? settings : AppSettings::instance()),
      m_verifier(UpdateVerifier::fromBuildSetting())
{
    m_lastChecked = m_settings->updateLastCheck();
    m_autoCheckOnStartup = m_settings->updateAutoCheckOnStartup();
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::setAutoCheckOnStartup(bool enabled)
{
    // The value is written to settings even when it is unchanged. The signal fires only on a real
    // change.
    if (m_settings)
        m_settings->setUpdateAutoCheckOnStartup(enabled);
    if (m_autoCheckOnStartup == enabled)
        return;
    m_autoCheckOnStartup = enabled;
    Q_EMIT autoCheckOnStartupChanged(enabled);
}

QString UpdateChecker::currentVersion() const
{
    return AppBundle::shortVersion().value_or(u"0.0.0"_s);
}

// Each dot-separated piece that is only ASCII digits, with at most one leading sign, becomes a
// component. Other pieces, and values toLongLong rejects, are left out.
QList<qint64> UpdateChecker::versionComponents(const QString &version)
{
    QList<qint64> components;
    const QStringList pieces = version.split(u'.', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // ASCII decimal digits with an optional sign, nothing else.
        qsizetype start = (piece.startsWith(u'+') || piece.startsWith(u'-')) ? 1 : 0;
        if (start == piece.size())
            continue;
        bool digitsOnly = true;
        for (qsizetype i = start; i < piece.size(); ++i) {
            if (piece.at(i) < u'0' || piece.at(i) > u'9') {
                digitsOnly = false;
                break;
            }
        }
        if (!digitsOnly)
            continue;
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok, 10);
        if (ok)
            components.append(value);
    }
    return components;
}

// Missing trailing components count as 0, so "1.2" equals "1.2.0". The comparison is numeric per
// component, so "10.2" is greater than "9.12".
std::strong_ordering UpdateChecker::compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionComponents(a);
    const QList<qint64> right = versionComponents(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < left.size() ? left.at(i) : 0;
        const qint64 y = i < right.size() ? right.at(i) : 0;
        if (x != y)
            return x <=> y;
    }
    return std::strong_ordering::equal;
}

void UpdateChecker::checkForUpdatesIfNeeded()
{
    if (!m_autoCheckOnStartup)
        return;
    if (m_lastChecked.isValid()) {
        // The elapsed time is in seconds, measured with the replaceable clock and compared against
        // checkCooldown.
        const double elapsed = double(m_lastChecked.msecsTo(now())) / 1000.0;
        if (elapsed < checkCooldown)
            return;
    }
    startCheck();
}

void UpdateChecker::startCheck()
{
    checkForUpdates(true);
}

QCoro::Task<> UpdateChecker::checkForUpdates(bool silent)
{
    Q_UNUSED(silent);
    // A check already in flight makes later calls return at once without starting a second
    // request.
    if (m_isChecking)
        co_return;
    setIsChecking(true);
    // Captured before any await. If this object is destroyed while the coroutine is suspended, no
    // member is touched afterwards.
    QPointer<UpdateChecker> self(this);

    std::optional<VersionInfo> document;
    try {
        if (isHttps(m_updateURL)) {
            const QNetworkRequest request = requestFor(m_updateURL);
            ReplyGuard reply(network()->get(request));
            capBody(reply.get(), maximumFeedSize);
            auto waiter = qCoro(reply.get());
            QCoro::Task<bool> waiting = waiter.waitForFinished(finishBackstop);
            const bool finished = co_await waiting;
            if (!self)
                co_return;
            QNetworkReply *r = reply.get();
            // Only a finished reply with no error and status 200 is parsed. An oversized body was
            // aborted by capBody and fails the error check.
            if (finished && r && r->error() == QNetworkReply::NoError
                && r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
                const QByteArray body = r->readAll();
                document = VersionInfo::fromJson(body);
            }
        }
    } catch (const std::exception &) {
        document.reset(); // unreadable document: the check fails silently
    }
    // Returns before anything else is touched, because the object may have been destroyed by the
    // time the await resumes.
    if (!self)
        co_return;
    // A failed or non-HTTPS check leaves the last check time and the current offer unchanged. Only
    // isChecking is reset.
    if (document)
        applyDocument(*document);
    setIsChecking(false);
}

void UpdateChecker::applyDocument(const VersionInfo &document)
{
    // The last check time is recorded only when a document was read successfully.
    const QDateTime checkedAt = now();
    if (m_settings)
        m_settings->setUpdateLastCheck(checkedAt);
    if (m_lastChecked != checkedAt) {
        m_lastChecked = checkedAt;
        Q_EMIT lastCheckedChanged();
    }

    const QString current = currentVersion();
    const QString &latest = document.version;
    const bool newer = compareVersions(current, latest) < 0;
    const std::optional<QString> &minimum = document.minimumVersion;

    // A mandatory update needs a non-empty minimum version above the running version and not above
    // the latest version. Running 1.0 with minimum 1.2 and latest 1.3 gives a mandatory offer,
    // whether or not that version was skipped.
    if (minimum && !minimum->isEmpty() && compareVersions(current, *minimum) < 0
        && compareVersions(*minimum, latest) <= 0) {
        setOffer(true, document, true);
        return;
    }
    // A newer version the user skipped keeps whatever offer already stood, with the mandatory flag
    // cleared.
    if (newer && m_settings && m_settings->contains(AppSettings::updateSkipVersionKey())
        && m_settings->updateSkipVersion() == latest) {
        setOffer(m_updateAvailable, m_latestVersion, false);
        return;
    }
    if (newer)
        setOffer(true, document, false);
    else
        setOffer(false, std::nullopt, false);
}

void UpdateChecker::setOffer(bool available, std::optional<VersionInfo> version, bool mandatory)
{
    // The record and the mandatory flag first, so a view opened on the availability
    // change already sees them.
    if (m_latestVersion != version) {
        m_latestVersion = std::move(version);
        Q_EMIT latestVersionChanged();
    }
    if (m_requiresMandatoryUpdate != mandatory) {
        m_requiresMandatoryUpdate = mandatory;
        Q_EMIT requiresMandatoryUpdateChanged(mandatory);
    }
    if (m_updateAvailable != available) {
        m_updateAvailable = available;
        Q_EMIT updateAvailableChanged(available);
    }
}

void UpdateChecker::skipVersion()
{
    // A mandatory update cannot be skipped.
    if (m_requiresMandatoryUpdate)
        return;
    if (m_latestVersion && m_settings)
        m_settings->setUpdateSkipVersion(m_latestVersion->version);
    // Clearing the offer emits updateAvailableChanged(false), so views showing the offer hide it.
    setOffer(false, std::nullopt, false);
}

void UpdateChecker::downloadUpdate()
{
    if (!m_latestVersion || m_isDownloading)
        return;
    // StrictMode parsing and the relative check refuse malformed addresses and addresses without a
    // scheme before any state changes.
    const QUrl url(m_latestVersion->downloadURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return;
    // Only a version newer than the running one is ever downloaded.
    if (compareVersions(currentVersion(), m_latestVersion->version) >= 0)
        return;
    // The flags are set before the coroutine starts so the views switch to progress at once.
    // doDownload resets them when it ends.
    setIsDownloading(true);
    setDownloadProgress(0);
    doDownload(url);
}

QCoro::Task<> UpdateChecker::doDownload(QUrl url)
{
    QPointer<UpdateChecker> self(this);
    bool opened = false;
    try {
        QCoro::Task<bool> download = fetchVerifyAndOpen(url);
        // Any exception from the download chain counts as a failed download.
        opened = co_await download;
    } catch (const std::exception &) {
        opened = false;
    }
    if (!self)
        co_return;
    // Any failure (refused address, size limit, stall, bad status, missing or invalid signature,
    // or an opener that returns false) falls back to the browser.
    if (!opened)
        openInBrowser(url);
    setIsDownloading(false);
}

QCoro::Task<bool> UpdateChecker::fetchVerifyAndOpen(QUrl url)
{
    QPointer<UpdateChecker> self(this);
    if (!isHttps(url))
        co_return false;
    // An address whose last path segment is not a usable file name is not downloaded at all.
    const QString fileName = safeFileName(url);
    if (fileName.isEmpty())
        co_return false;

    // A fresh folder of our own; leaving this scope without keeping it removes it with
    // everything in it.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/lyrantis-update-XXXXXX"_s);
    if (!folder->isValid())
        co_return false;
    const QString path = folder->filePath(fileName);
    // The limit is copied once, so a change through setMaximumDownloadSize during a transfer does
    // not apply to it.
    const qint64 limit = m_maximumDownloadSize;

    {
        QFile file(path);
        // NewOnly refuses to open a file that already exists in the freshly created folder.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            co_return false;

        const QNetworkRequest request = requestFor(url);
        ReplyGuard reply(network()->get(request));
        qint64 expected = -1; // read once the headers are in
        qint64 count = 0;
        for (;;) {
            // The reply pointer is reread on every pass because the guard's QPointer may have been
            // cleared while the coroutine waited.
            QNetworkReply *r = reply.get();
            if (!r)
                co_return false;
            if (r->bytesAvailable() > 0) {
                if (expected < 0) {
                    // The length is read once, when the first data arrives and the headers are
                    // known to be in. An announced size over the limit ends the download before
                    // anything is written.
                    expected = announcedLength(r);
                    if (expected > limit)
                        co_return false;
                }
                const QByteArray chunk = r->read(readChunk);
                // The running total is checked as well, because the announced length may be
                // missing or smaller than the real body.
                if (count + chunk.size() > limit)
                    co_return false;
                if (file.write(chunk) != chunk.size())
                    co_return false;
                const qint64 before = count;
                count += chunk.size();
                // With a 1,000,000-byte announced length, a 262144-byte chunk from count 0 crosses
                // boundary 4, so the progress becomes 262144/1000000 ≈ 0.26. An unknown length
                // gives no progress until the final 1.
                if (expected > 0 && count / progressStep > before / progressStep)
                    setDownloadProgress(double((count / progressStep) * progressStep) / double(expected));
                continue;
            }
            // Data that is still buffered is read before the finished state is checked, so the
            // tail of the body is not lost.
            if (r->isFinished())
                break;
            auto waiter = qCoro(r);
            QCoro::Task<bool> waiting = waiter.waitForReadyRead(networkTimeout);
            const bool ready = co_await waiting;
            if (!self)
                co_return false;
            r = reply.get();
            // A wait that times out with no new data on an unfinished reply counts as a stall and
            // ends the download.
            if (!ready && r && !r->isFinished() && r->bytesAvailable() == 0)
                co_return false; // stalled
        }
        QNetworkReply *r = reply.get();
        if (!r || r->error() != QNetworkReply::NoError)
            co_return false;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any 2xx status is accepted for the file, unlike the feed and the signature, which need
        // exactly 200.
        if (status < 200 || status > 299)
            co_return false;
        if (!file.flush())
            co_return false;
        file.close();
    }

    setDownloadProgress(1);

    QCoro::Task<QByteArray> signatureFetch = fetchSignature(url);
    const QByteArray signature = co_await signatureFetch;
    if (!self || signature.isEmpty())
        co_return false;

    // The verifier is copied so that the worker thread never reads this object's members.
    const UpdateVerifier verifier = m_verifier;
    QFuture<bool> check =
        QtConcurrent::run([verifier, path, signature] { return verifier.verifyFile(path, signature); });
    const bool valid = co_await check;
    if (!self || !valid)
        co_return false;

    // A verified file outlives the application: the program it was opened with may still
    // be reading it after we quit.
    folder->setAutoRemove(false);
    if (!m_urlOpener)
        co_return false;
    // Returns whatever the opener reports; false sends the caller to the browser fallback.
    co_return m_urlOpener(QUrl::fromLocalFile(path));
}

QCoro::Task<QByteArray> UpdateChecker::fetchSignature(QUrl url)
{
    QPointer<UpdateChecker> self(this);
    QUrl signatureURL = url;
    // The suffix is added to the encoded path in tolerant mode, so percent escapes in the original
    // address are kept as they are.
    signatureURL.setPath(url.path(QUrl::FullyEncoded) + u".sig"_s, QUrl::TolerantMode);
    if (!isHttps(signatureURL))
        co_return QByteArray();
    const QNetworkRequest request = requestFor(signatureURL);
    ReplyGuard reply(network()->get(request));
    // A signature body over 4096 bytes is aborted and yields an empty result, which the caller
    // treats as unverifiable.
    capBody(reply.get(), maximumSignatureSize);
    auto waiter = qCoro(reply.get());
    QCoro::Task<bool> waiting = waiter.waitForFinished(finishBackstop);
    const bool finished = co_await waiting;
    if (!self)
        co_return QByteArray();
    QNetworkReply *r = reply.get();
    if (!finished || !r || r->error() != QNetworkReply::NoError
        || r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return QByteArray();
    co_return UpdateVerifier::decodeSignature(r->readAll());
}

void UpdateChecker::openInBrowser(const QUrl &url)
{
    // Only web addresses go to the browser; other schemes could start arbitrary handlers.
    if (!m_urlOpener || !url.isValid())
        return;
    // Only http and https addresses are passed on. The address comes from the downloaded document,
    // and any other scheme would be handed to whatever program handles it.
    if (url.scheme() != "https"_L1 && url.scheme() != "http"_L1)
        return;
    m_urlOpener(url);
}

void UpdateChecker::setIsChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    Q_EMIT isCheckingChanged(checking);
}

void UpdateChecker::setIsDownloading(bool downloading)
{
    if (m_isDownloading == downloading)
        return;
    m_isDownloading = downloading;
    Q_EMIT isDownloadingChanged(downloading);
}

void UpdateChecker::setDownloadProgress(double progress)
{
    if (m_downloadProgress == progress)
        return;
    m_downloadProgress = progress;
    Q_EMIT downloadProgressChanged(progress);
}

QNetworkAccessManager *UpdateChecker::network()
{
    // The manager is created lazily and owned by this object, unless one was injected earlier with
    // setNetworkAccessManager.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

QDateTime UpdateChecker::now() const
{
    // Without an injected clock, the current UTC time is used. Both cooldown checks and recorded
    // check times go through here.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void UpdateChecker::setNetworkAccessManager(QNetworkAccessManager *network)
{
    m_network = network;
}

void UpdateChecker::setUrlOpener(UrlOpener opener)
{
    m_urlOpener = std::move(opener);
}

void UpdateChecker::setVerifier(UpdateVerifier verifier)
{
    m_verifier = std::move(verifier);
}

void UpdateChecker::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void UpdateChecker::setMaximumDownloadSize(qint64 bytes)
{
    m_maximumDownloadSize = bytes;
}
