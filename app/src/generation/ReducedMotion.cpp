/*
 * Answers whether motion should be reduced, in order of priority: a test override, then GNOME's
 * gsettings answer once it arrives, then the KDE or GTK config files, and false when all are
 * silent. All of this is cached in one process-wide State. The files are read and gsettings is
 * started only on the first call to requested(). The process answers asynchronously, so calls made
 * before it finishes fall back to the files.
 */
#include "ReducedMotion.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// `read` marks that the one-time lookup has run, so a missing file or a failed gsettings call is
// never retried; `files` and `gnome` stay empty when their source says nothing.
struct State
{
    std::optional<bool> override;
    bool read = false;
    std::optional<bool> files;
    std::optional<bool> gnome;
};

State &state()
{
    static State s;
    return s;
}

// The value of `key` in `[section]` of a small ini file (read as UTF-8), none when absent.
std::optional<QString> iniValue(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    // An unreadable file, or one larger than 1 MiB, counts as absent.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    const QString header = u'[' + section + u']';
    bool inSection = false;
    std::optional<QString> found;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Every section header switches matching on or off, so a key is taken only under the exact
        // [section], and the last matching line wins.
        if (line.startsWith(u'[')) {
            inSection = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && line.left(equals).trimmed() == key)
            found = line.mid(equals + 1).trimmed();
    }
    return found;
}

// Maps an animations-enabled flag to reduced motion: 0 or false means reduced, 1 or true means not
// reduced, and anything else gives no answer.
std::optional<bool> falseMeansReduced(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->toLower();
    if (text == u"0"_s || text == u"false"_s)
        return true;
    if (text == u"1"_s || text == u"true"_s)
        return false;
    return std::nullopt;
}

// Asks GNOME's setting without waiting for the answer.
void askGnome()
{
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_s);
    if (gsettings.isEmpty() || !QCoreApplication::instance())
        return;
    auto *process = new QProcess(QCoreApplication::instance());
    // Only a normal exit with code 0 records an answer, and the process object is deleted in
    // either case.
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            state().gnome = ReducedMotion::fromGSettings(process->readAllStandardOutput());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so it is deleted here instead.
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    // Still asking at quit, or when the application object goes without a quit (its children
    // are deleted after `destroyed`): the answer no longer matters.
    const auto stop = [process] {
        process->kill();
        process->waitForFinished(100);
    };
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, stop);
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, process, stop);
    process->start(gsettings, {u"get"_s, u"org.gnome.desktop.interface"_s, u"enable-animations"_s},
                   QIODevice::ReadOnly);
}

} // namespace

bool ReducedMotion::requested()
{
    State &s = state();
    if (s.override)
        return *s.override;
    if (!s.read) {
        s.read = true;
        s.files = fromConfigFiles(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        askGnome();
    }
    // Example: the files say reduced, but gsettings later prints true; fromGSettings then gives
    // false, and from that point requested() returns false.
    return s.gnome.value_or(s.files.value_or(false));
}

void ReducedMotion::setOverride(std::optional<bool> reduced)
{
    state().override = reduced;
}

std::optional<bool> ReducedMotion::fromConfigFiles(const QString &configHome)
{
    if (configHome.isEmpty())
        return std::nullopt;
    const QDir home(configHome);
    const auto factor = iniValue(home.filePath(u"kdeglobals"_s), u"KDE"_s, u"AnimationDurationFactor"_s);
    bool ok = false;
    const double value = factor.value_or(QString()).toDouble(&ok);
    // Example: a factor of 0 means reduced and 0.5 means not reduced; a missing or non-numeric
    // value falls through to GTK 4, then GTK 3.
    if (ok)
        return value <= 0;
    for (const QString &gtk : {u"gtk-4.0/settings.ini"_s, u"gtk-3.0/settings.ini"_s}) {
        const auto enabled = iniValue(home.filePath(gtk), u"Settings"_s, u"gtk-enable-animations"_s);
        if (const auto reduced = falseMeansReduced(enabled))
            return reduced;
    }
    return std::nullopt;
}

std::optional<bool> ReducedMotion::fromGSettings(const QByteArray &output)
{
    const QByteArray text = output.trimmed();
    // Only the exact words false or true, after trimming whitespace, give an answer.
    if (text == "false")
        return true;
    if (text == "true")
        return false;
    return std::nullopt;
}
