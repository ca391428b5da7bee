/*
 * Backs the AppSettings table. Each read, write or removal opens a fresh QSettings: the given .ini
 * file, or else the application's standard settings. announce() turns a changed key name into
 * valueChanged, plus the typed signal for keys that have one. The fromStored overloads decide when
 * a stored value counts as the right type, and otherwise fall back to the key's default. Window
 * states live in numbered subgroups under one group; windowStateSlots() lists them, and they are
 * removed key by key so each change is announced.
 */
#include "AppSettings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString windowStatesGroup = u"MainWindows"_s;

} // namespace

QString AppSettings::windowStateGroup(int slot)
{
    // Slot 2 gives "MainWindows/2".
    return windowStatesGroup + u'/' + QString::number(slot);
}

AppSettings::Key<int> AppSettings::selectedTabKey(int slot)
{
    return {windowStateGroup(slot) + u"/selectedTab"_s, 0};
}

AppSettings::Key<QByteArray> AppSettings::windowGeometryKey(int slot)
{
    return {windowStateGroup(slot) + u"/geometry"_s, QByteArray()};
}

AppSettings *AppSettings::instance()
{
    // QPointer becomes null if the shared object is deleted, for example with the application
    // object. The next call then makes a new one, parented to whatever QCoreApplication exists at
    // that time.
    static QPointer<AppSettings> shared;
    if (!shared)
        shared = new AppSettings(QCoreApplication::instance());
    return shared;
}

AppSettings::AppSettings(QObject *parent) : QObject(parent)
{ }

AppSettings::AppSettings(const QString &iniFile, QObject *parent) : QObject(parent), m_iniFile(iniFile)
{ }

AppSettings::~AppSettings() = default;

// A settings object per operation, as short-lived as the operation: it follows the
// application's names at the time and writes its changes when it goes.
std::unique_ptr<QSettings> AppSettings::open() const
{
    // Without an .ini path, the default QSettings constructor uses the organisation and
    // application names set on QCoreApplication.
    if (m_iniFile)
        return std::make_unique<QSettings>(*m_iniFile, QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

QString AppSettings::fileName() const
{
    return open()->fileName();
}

QVariant AppSettings::storedValue(const QString &name) const
{
    return open()->value(name);
}

void AppSettings::store(const QString &name, const QVariant &value)
{
    open()->setValue(name, value);
}

void AppSettings::erase(const QString &name)
{
    open()->remove(name);
}

void AppSettings::announce(const QString &name)
{
    // valueChanged goes out for every name, before any typed signal. Only the five keys below get
    // a typed signal, each carrying the freshly read value.
    Q_EMIT valueChanged(name);
    if (name == onboardingCompleteKey().name)
        Q_EMIT onboardingCompleteChanged(onboardingComplete());
    else if (name == updateLastCheckKey().name)
        Q_EMIT updateLastCheckChanged(updateLastCheck());
    else if (name == updateSkipVersionKey().name)
        Q_EMIT updateSkipVersionChanged(updateSkipVersion());
    else if (name == updateAutoCheckOnStartupKey().name)
        Q_EMIT updateAutoCheckOnStartupChanged(updateAutoCheckOnStartup());
    else if (name == contactResolverCacheKey().name)
        Q_EMIT contactResolverCacheChanged();
}

QList<int> AppSettings::windowStateSlots() const
{
    const std::unique_ptr<QSettings> settings = open();
    settings->beginGroup(windowStatesGroup);
    QList<int> found;
    for (const QString &group : settings->childGroups()) {
        bool ok = false;
        // Only group names that parse as non-negative integers count: "3" does, "-1" and "main" do
        // not.
        const int slot = group.toInt(&ok);
        if (ok && slot >= 0)
            found.append(slot);
    }
    // Sorting gives ascending slots whatever order childGroups returns.
    std::sort(found.begin(), found.end());
    return found;
}

void AppSettings::forgetWindowState(int slot)
{
    // The two known keys go through remove() so their changes are announced. Erasing the group
    // afterwards drops anything else stored under it, with no signal.
    remove(selectedTabKey(slot));
    remove(windowGeometryKey(slot));
    erase(windowStateGroup(slot));
}

void AppSettings::forgetAllWindowStates()
{
    for (int slot : windowStateSlots())
        forgetWindowState(slot);
    // Erasing the parent group also drops subgroups whose names were not valid slots.
    erase(windowStatesGroup);
}

void AppSettings::clear()
{
    QStringList stored;
    {
        // The block destroys the settings object, writing the cleared store, before any key is
        // announced. Handlers reached through announce() therefore read defaults.
        const std::unique_ptr<QSettings> settings = open();
        stored = settings->allKeys();
        settings->clear();
    }
    // Every key that was stored is announced, even one whose value already equalled its default.
    for (const QString &name : std::as_const(stored))
        announce(name);
}

void AppSettings::sync()
{
    open()->sync();
}

bool AppSettings::fromStored(const QVariant &stored, bool fallback)
{
    // Any valid stored value is converted with toBool, so the string "true" reads true. Only
    // absence gives the fallback.
    return stored.isValid() ? stored.toBool() : fallback;
}

int AppSettings::fromStored(const QVariant &stored, int fallback)
{
    bool ok = false;
    // toInt must succeed: a stored "12" reads 12, while "abc" reads the fallback.
    const int value = stored.toInt(&ok);
    return ok ? value : fallback;
}

QString AppSettings::fromStored(const QVariant &stored, const QString &fallback)
{
    // Only an actual QString is accepted; a number stored under a text key reads as the fallback.
    return stored.typeId() == QMetaType::QString ? stored.toString() : fallback;
}

QDateTime AppSettings::fromStored(const QVariant &stored, const QDateTime &fallback)
{
    // The value must be a QDateTime and valid; an invalid one reads as the fallback.
    if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid())
        return fallback;
    return stored.toDateTime();
}

QByteArray AppSettings::fromStored(const QVariant &stored, const QByteArray &fallback)
{
    return stored.isValid() ? stored.toByteArray() : fallback;
}

QVariantMap AppSettings::fromStored(const QVariant &stored, const QVariantMap &fallback)
{
    return stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : fallback;
}

QHash<QString, QString> AppSettings::fromStored(const QVariant &stored, const QHash<QString, QString> &fallback)
{
    // One non-text value anywhere rejects the whole map, giving the fallback rather than a partial
    // hash.
    if (stored.typeId() != QMetaType::QVariantMap)
        return fallback;
    const QVariantMap map = stored.toMap();
    QHash<QString, QString> result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return fallback;
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

// Stored as a QVariantMap of QString values, which is the shape the matching fromStored accepts
// back.
QVariant AppSettings::toStored(const QHash<QString, QString> &value)
{
    QVariantMap map;
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
