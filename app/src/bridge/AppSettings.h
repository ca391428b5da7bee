#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

class QSettings;

// The one table of the user defaults: every key is declared here once with its type and
// default, and every read and write goes through this class. The application uses one
// instance over the standard settings (organisation "Zarvella", application "Lyrantis");
// tests make their own over an .ini file of their choosing.
//
// A key is a Key<T>; T is one of the stored types below (bool, int, QString, QDateTime,
// QByteArray, QVariantMap, QHash<QString, QString>). A value of the wrong stored type
// reads as the key's default. Every write that changes what a key reads emits
// valueChanged(name) and, for the keys with a typed accessor, that key's own signal.
//
// Adding a key: declare it below as a static function returning Key<T>, then use
// value(key), setValue(key, v), remove(key) and watch(key, receiver, slot).
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY onboardingCompleteChanged)

public:
    template <typename T>
    struct Key
    {
        QString name;
        T defaultValue{};
    };

    // ---- The table -------------------------------------------------------------------

    // The first-run wizard has finished.
    static Key<bool> onboardingCompleteKey()
    {
        using namespace Qt::StringLiterals;
        return {u"onboardingComplete"_s, false};
    }
    // The time of the last successful update check.
    static Key<QDateTime> updateLastCheckKey()
    {
        using namespace Qt::StringLiterals;
        return {u"UpdateChecker.lastCheck"_s, QDateTime()};
    }
    // The version the user chose to skip.
    static Key<QString> updateSkipVersionKey()
    {
        using namespace Qt::StringLiterals;
        return {u"UpdateChecker.skipVersion"_s, QString()};
    }
    static Key<bool> updateAutoCheckOnStartupKey()
    {
        using namespace Qt::StringLiterals;
        return {u"UpdateChecker.autoCheckOnStartup"_s, true};
    }
    // Message handle to address-book name, kept between launches.
    static Key<QHash<QString, QString>> contactResolverCacheKey()
    {
        using namespace Qt::StringLiterals;
        return {u"ContactResolverCache"_s, {}};
    }
    // The single in-progress song edit kept by earlier versions; read once into the drafts
    // below as its song's draft, then removed.
    static Key<QVariantMap> songEditDraftKey()
    {
        using namespace Qt::StringLiterals;
        return {u"SongEditDraft"_s, {}};
    }
    // The in-progress song edits, one for each song: song id to the form's fields.
    static Key<QVariantMap> songEditDraftsKey()
    {
        using namespace Qt::StringLiterals;
        return {u"SongEditDrafts"_s, {}};
    }

    // Each main window keeps its state in the group "MainWindows/<slot>".
    static QString windowStateGroup(int slot);
    static Key<int> selectedTabKey(int slot);
    static Key<QByteArray> windowGeometryKey(int slot);

    // ---- Instances -------------------------------------------------------------------

    // The application's settings, made on first use.
    static AppSettings *instance();

    // Over the standard settings of the running application.
    explicit AppSettings(QObject *parent = nullptr);
    // Over an .ini file of its own (tests).
    explicit AppSettings(const QString &iniFile, QObject *parent = nullptr);
    ~AppSettings() override;

    // The file the values are stored in.
    QString fileName() const;

    // ---- Generic access --------------------------------------------------------------

    template <typename T>
    T value(const Key<T> &key) const
    {
        return fromStored(storedValue(key.name), key.defaultValue);
    }

    // Stores the value (even when it equals the current one); returns whether what the
    // key reads changed, and then announces it.
    template <typename T>
    bool setValue(const Key<T> &key, const T &value)
    {
        const T before = this->value(key);
        store(key.name, toStored(value));
        if (before == value)
            return false;
        announce(key.name);
        return true;
    }

    // Removes the entry; the key reads its default afterwards.
    template <typename T>
    bool remove(const Key<T> &key)
    {
        if (!contains(key))
            return false;
        const T before = value(key);
        erase(key.name);
        if (before == key.defaultValue)
            return false;
        announce(key.name);
        return true;
    }

    template <typename T>
    bool contains(const Key<T> &key) const
    {
        return storedValue(key.name).isValid();
    }

    // Calls `slot` with the key's new value on every change, while `receiver` exists.
    template <typename T, typename Slot>
    QMetaObject::Connection watch(const Key<T> &key, const QObject *receiver, Slot slot)
    {
        return connect(this, &AppSettings::valueChanged, receiver,
                       [this, key, slot = std::move(slot)](const QString &name) {
                           if (name == key.name)
                               slot(value(key));
                       });
    }

    // ---- Typed access ----------------------------------------------------------------

    bool onboardingComplete() const { return value(onboardingCompleteKey()); }
    void setOnboardingComplete(bool complete) { setValue(onboardingCompleteKey(), complete); }

    // Invalid when no check has succeeded yet.
    QDateTime updateLastCheck() const { return value(updateLastCheckKey()); }
    void setUpdateLastCheck(const QDateTime &checkedAt) { setValue(updateLastCheckKey(), checkedAt); }
    // Empty when no version is skipped.
    QString updateSkipVersion() const { return value(updateSkipVersionKey()); }
    void setUpdateSkipVersion(const QString &version) { setValue(updateSkipVersionKey(), version); }
    bool updateAutoCheckOnStartup() const { return value(updateAutoCheckOnStartupKey()); }
    void setUpdateAutoCheckOnStartup(bool enabled) { setValue(updateAutoCheckOnStartupKey(), enabled); }

    // Empty when none is stored or the stored map holds anything but texts.
    QHash<QString, QString> contactResolverCache() const { return value(contactResolverCacheKey()); }
    void setContactResolverCache(const QHash<QString, QString> &cache) { setValue(contactResolverCacheKey(), cache); }

    // The slots of the main windows whose state is stored, in ascending order.
    QList<int> windowStateSlots() const;
    int selectedTab(int slot) const { return value(selectedTabKey(slot)); }
    void setSelectedTab(int slot, int tab) { setValue(selectedTabKey(slot), tab); }
    QByteArray windowGeometry(int slot) const { return value(windowGeometryKey(slot)); }
    void setWindowGeometry(int slot, const QByteArray &geometry) { setValue(windowGeometryKey(slot), geometry); }
    // Removes the state of one main window / of every main window.
    void forgetWindowState(int slot);
    void forgetAllWindowStates();

    // Removes every entry (tests); announces every key that was stored.
    void clear();
    // Writes pending changes to the file.
    void sync();

Q_SIGNALS:
    // What the key named `name` reads has changed.
    void valueChanged(const QString &name);

    void onboardingCompleteChanged(bool complete);
    void updateLastCheckChanged(const QDateTime &checkedAt);
    void updateSkipVersionChanged(const QString &version);
    void updateAutoCheckOnStartupChanged(bool enabled);
    void contactResolverCacheChanged();

private:
    std::unique_ptr<QSettings> open() const;
    QVariant storedValue(const QString &name) const;
    void store(const QString &name, const QVariant &value);
    void erase(const QString &name);
    void announce(const QString &name);

    // Stored value to typed value; the fallback when absent or of another type.
    static bool fromStored(const QVariant &stored, bool fallback);
    static int fromStored(const QVariant &stored, int fallback);
    static QString fromStored(const QVariant &stored, const QString &fallback);
    static QDateTime fromStored(const QVariant &stored, const QDateTime &fallback);
    static QByteArray fromStored(const QVariant &stored, const QByteArray &fallback);
    static QVariantMap fromStored(const QVariant &stored, const QVariantMap &fallback);
    static QHash<QString, QString> fromStored(const QVariant &stored, const QHash<QString, QString> &fallback);

    template <typename T>
    static QVariant toStored(const T &value)
    {
        return QVariant::fromValue(value);
    }
    static QVariant toStored(const QHash<QString, QString> &value);

    // Empty for the standard settings.
    std::optional<QString> m_iniFile;
};
