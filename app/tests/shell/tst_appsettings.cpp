/*
 * Checks AppSettings against settings files in a temporary folder, one fresh folder per test
 * function. A table of typed keys, each paired with a value that differs from its default, drives
 * the generic checks of defaults, writes, persistence and change signals. Further tests cover the
 * typed signals and watches, isolation between instances, reading and writing files made with
 * plain INI QSettings, stored values of the wrong type, and the per-window groups. The last test
 * checks the application-wide instance, whose file depends on the organization and application
 * names that main sets.
 */
#include "bridge/AppSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using NameMap = QHash<QString, QString>;

// One typed key of the table, driven through the generic accessors.
struct KeyCase
{
    // The key's stored name, which is also the data row's name and the first argument of
    // valueChanged.
    QString name;
    QVariant defaultValue;
    QVariant otherValue;
    // Typed access wrapped in QVariant, so one test body can compare values of any key type.
    std::function<QVariant(AppSettings &)> read;
    std::function<void(AppSettings &, const QVariant &)> write;
};

template <typename T>
KeyCase keyCase(const AppSettings::Key<T> &key, const T &other)
{
    // The key is captured by value in both lambdas; read wraps the typed result in a QVariant, and
    // write converts the QVariant back with value<T>(), so both sides of each comparison are
    // QVariants of T.
    return {key.name, QVariant::fromValue(key.defaultValue), QVariant::fromValue(other),
            [key](AppSettings &s) { return QVariant::fromValue(s.value(key)); },
            [key](AppSettings &s, const QVariant &v) { s.setValue(key, v.value<T>()); }};
}

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;

    // Each call opens a separate instance over the same file, which is how keys() checks that a
    // synced value survives a new instance.
    std::unique_ptr<AppSettings> makeSettings() { return std::make_unique<AppSettings>(m_file); }

    static QList<KeyCase> keyCases()
    {
        // Given in UTC, so the value compares equal after a round trip through the file.
        const QDateTime checked(QDate(2025, 4, 2), QTime(8, 30), Qt::UTC);
        // The window keys are taken for slot 3, so their stored names fall under that slot's
        // group.
        return {
            keyCase(AppSettings::onboardingCompleteKey(), true),
            keyCase(AppSettings::updateLastCheckKey(), checked),
            keyCase(AppSettings::updateSkipVersionKey(), u"2.1.0"_s),
            keyCase(AppSettings::updateAutoCheckOnStartupKey(), false),
            keyCase(AppSettings::contactResolverCacheKey(),
                    NameMap{{u"+15551234567"_s, u"Alice Smith"_s}, {u"bob@example.com"_s, u"Bob"_s}}),
            keyCase(AppSettings::songEditDraftKey(),
                    QVariantMap{{u"songId"_s, u"s1"_s}, {u"tags"_s, QStringList{u"a"_s, u"b"_s}}}),
            keyCase(AppSettings::selectedTabKey(3), 6),
            keyCase(AppSettings::windowGeometryKey(3), QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6)),
        };
    }

    // The data rows carry only the name; the table is rebuilt here and searched by it, and an
    // unknown name stops the test run through qFatal.
    static KeyCase keyCaseNamed(const QString &name)
    {
        for (const KeyCase &c : keyCases()) {
            if (c.name == name)
                return c;
        }
        qFatal("no key %s", qPrintable(name));
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous folder, so every test function starts with no
        // settings file.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_file = m_dir->filePath(u"Lyrantis.conf"_s);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("name");
        for (const KeyCase &c : keyCases())
            QTest::newRow(qPrintable(c.name)) << c.name;
    }

    // Each key: its default while absent, its value after a write (also in a fresh
    // instance over the same file), one signal per real change, and back to the default
    // when removed.
    void keys()
    {
        QFETCH(QString, name);
        // The default is read before anything is written, while the key is still absent from the
        // file.
        const KeyCase key = keyCaseNamed(name);
        auto settings = makeSettings();
        QCOMPARE(key.read(*settings), key.defaultValue);

        QSignalSpy changes(settings.get(), &AppSettings::valueChanged);
        key.write(*settings, key.otherValue);
        QCOMPARE(key.read(*settings), key.otherValue);
        QCOMPARE(changes.count(), 1);
        // The signal carries the key's stored name as its first argument.
        QCOMPARE(changes.first().first().toString(), name);
        // Writing the same value again must not emit a second signal.
        key.write(*settings, key.otherValue);
        QCOMPARE(changes.count(), 1);

        // Without the sync, the new instance over the file might not see the write yet.
        settings->sync();
        QCOMPARE(key.read(*makeSettings()), key.otherValue);

        // Writing the default back is a real change, so the count reaches 2.
        key.write(*settings, key.defaultValue);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(key.read(*settings), key.defaultValue);
    }

    void typedSignals()
    {
        auto settings = makeSettings();
        QSignalSpy onboarding(settings.get(), &AppSettings::onboardingCompleteChanged);
        QSignalSpy autoCheck(settings.get(), &AppSettings::updateAutoCheckOnStartupChanged);
        QSignalSpy skip(settings.get(), &AppSettings::updateSkipVersionChanged);
        QSignalSpy lastCheck(settings.get(), &AppSettings::updateLastCheckChanged);
        QSignalSpy cache(settings.get(), &AppSettings::contactResolverCacheChanged);
        QSignalSpy changed(settings.get(), &AppSettings::valueChanged);
        // The draft key has no typed signal here, so its changes are counted among the
        // valueChanged emissions by their first argument.
        const auto draftChanges = [&changed] {
            return std::count_if(changed.cbegin(), changed.cend(), [](const QList<QVariant> &arguments) {
                return arguments.first().toString() == AppSettings::songEditDraftKey().name;
            });
        };

        // Writing the default of an absent key stores it but changes nothing.
        settings->setOnboardingComplete(false);
        // True is the default of the auto-check flag, so this write counts as no change either.
        settings->setUpdateAutoCheckOnStartup(true);
        QVERIFY(settings->contains(AppSettings::onboardingCompleteKey()));
        QCOMPARE(onboarding.count(), 0);
        QCOMPARE(autoCheck.count(), 0);

        settings->setOnboardingComplete(true);
        settings->setUpdateAutoCheckOnStartup(false);
        settings->setUpdateSkipVersion(u"2.0"_s);
        settings->setUpdateLastCheck(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        settings->setContactResolverCache({{u"a"_s, u"A"_s}});
        // The draft is written through the generic setter, which still reports it through
        // valueChanged.
        settings->setValue(AppSettings::songEditDraftKey(), QVariantMap{{u"songId"_s, u"s"_s}});
        QCOMPARE(onboarding.count(), 1);
        QCOMPARE(onboarding.first().first(), QVariant(true));
        QCOMPARE(autoCheck.count(), 1);
        QCOMPARE(autoCheck.first().first(), QVariant(false));
        QCOMPARE(skip.count(), 1);
        QCOMPARE(skip.first().first(), QVariant(u"2.0"_s));
        QCOMPARE(lastCheck.count(), 1);
        QCOMPARE(cache.count(), 1);
        QCOMPARE(draftChanges(), 1);

        // Removing announces the return to the default; removing again does nothing.
        QVERIFY(settings->remove(AppSettings::songEditDraftKey()));
        // remove reports whether anything was there: true the first time, false once the key is
        // gone.
        QVERIFY(!settings->remove(AppSettings::songEditDraftKey()));
        // Only the first remove is counted, raising the count from 1 to 2.
        QCOMPARE(draftChanges(), 2);
        QVERIFY(!settings->contains(AppSettings::songEditDraftKey()));

        // A watch follows one key only, with its typed value.
        QList<bool> seen;
        QObject receiver;
        // Onboarding is true at this point, so the first write of false is a change and the second
        // is not.
        settings->watch(AppSettings::onboardingCompleteKey(), &receiver, [&seen](bool v) { seen.append(v); });
        // A change to another key must not reach the watch.
        settings->setUpdateSkipVersion(u"3.0"_s);
        settings->setOnboardingComplete(false);
        settings->setOnboardingComplete(false);
        QCOMPARE(seen, QList<bool>{false});
    }

    // Two instances over different files share nothing.
    void isolatedInstances()
    {
        QTemporaryDir other;
        AppSettings first(m_file);
        AppSettings second(other.filePath(u"other.conf"_s));
        first.setOnboardingComplete(true);
        // This writes under slot 0 of the first file only; the second instance still lists no
        // slots.
        first.setSelectedTab(0, 4);
        QVERIFY(!second.onboardingComplete());
        QVERIFY(second.windowStateSlots().isEmpty());
        QCOMPARE(first.fileName(), m_file);
    }

    // A settings file as the earlier code wrote it: plain settings with the same keys.
    void readsWhatEarlierCodeWrote()
    {
        const QDateTime checked(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC);
        const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
        {
            QSettings earlier(m_file, QSettings::IniFormat);
            earlier.setValue(u"onboardingComplete"_s, true);
            earlier.setValue(u"UpdateChecker.lastCheck"_s, checked);
            earlier.setValue(u"UpdateChecker.skipVersion"_s, u"1.4.2"_s);
            earlier.setValue(u"UpdateChecker.autoCheckOnStartup"_s, false);
            earlier.setValue(u"ContactResolverCache"_s,
                             QVariantMap{{u"+15551234567"_s, u"Alice Smith"_s}, {u"bob@example.com"_s, u"Bob"_s}});
            // Window state lives in groups named MainWindows/N, and the slot list is built from
            // the numbers of the groups found, here 0 and 2.
            earlier.beginGroup(u"MainWindows/0"_s);
            earlier.setValue(u"geometry"_s, geometry);
            earlier.setValue(u"selectedTab"_s, 4);
            earlier.endGroup();
            earlier.beginGroup(u"MainWindows/2"_s);
            earlier.setValue(u"selectedTab"_s, 7);
            earlier.endGroup();
        }

        AppSettings settings(m_file);
        QVERIFY(settings.onboardingComplete());
        QCOMPARE(settings.updateLastCheck(), checked);
        QCOMPARE(settings.updateSkipVersion(), u"1.4.2"_s);
        QVERIFY(!settings.updateAutoCheckOnStartup());
        QCOMPARE(settings.contactResolverCache(),
                 (NameMap{{u"+15551234567"_s, u"Alice Smith"_s}, {u"bob@example.com"_s, u"Bob"_s}}));
        QCOMPARE(settings.windowStateSlots(), (QList<int>{0, 2}));
        QCOMPARE(settings.windowGeometry(0), geometry);
        QCOMPARE(settings.selectedTab(0), 4);
        QCOMPARE(settings.selectedTab(2), 7);
        // Slot 2 has only a selected tab, so its geometry reads as empty.
        QVERIFY(settings.windowGeometry(2).isEmpty());

        // What it writes, plain settings read back as before.
        settings.setSelectedTab(2, 1);
        settings.setContactResolverCache({{u"c"_s, u"C"_s}});
        settings.sync();
        QSettings later(m_file, QSettings::IniFormat);
        QCOMPARE(later.value(u"MainWindows/2/selectedTab"_s).toInt(), 1);
        // The cache is stored as a QVariantMap, the type a plain QSettings reader gets back.
        QCOMPARE(later.value(u"ContactResolverCache"_s).typeId(), QMetaType::QVariantMap);
        QCOMPARE(later.value(u"ContactResolverCache"_s).toMap(), (QVariantMap{{u"c"_s, u"C"_s}}));
        QCOMPARE(later.value(u"UpdateChecker.lastCheck"_s).toDateTime(), checked);
    }

    // A stored value of another type reads as the key's default.
    void valuesOfAnotherTypeReadAsTheDefault()
    {
        {
            QSettings earlier(m_file, QSettings::IniFormat);
            earlier.setValue(u"UpdateChecker.lastCheck"_s, u"yesterday"_s);
            earlier.setValue(u"UpdateChecker.skipVersion"_s, QStringList{u"1.0"_s, u"2.0"_s});
            // One non-string value among the names is enough for the whole cache to read as its
            // default, the empty map.
            earlier.setValue(u"ContactResolverCache"_s, QVariantMap{{u"a"_s, u"A"_s}, {u"b"_s, 42}});
            earlier.setValue(u"SongEditDraft"_s, u"draft"_s);
            earlier.setValue(u"MainWindows/1/selectedTab"_s, u"library"_s);
        }
        AppSettings settings(m_file);
        QVERIFY(!settings.updateLastCheck().isValid());
        QVERIFY(settings.updateSkipVersion().isEmpty());
        QVERIFY(settings.contactResolverCache().isEmpty());
        QVERIFY(settings.value(AppSettings::songEditDraftKey()).isEmpty());
        // A tab that is not a number reads as the default tab 0.
        QCOMPARE(settings.selectedTab(1), 0);
    }

    void windowStates()
    {
        AppSettings settings(m_file);
        settings.setSelectedTab(0, 2);
        settings.setWindowGeometry(0, "g0");
        settings.setSelectedTab(5, 8);
        // Onboarding is not window state: it stays out of the slot list and survives
        // forgetAllWindowStates.
        settings.setOnboardingComplete(true);
        QCOMPARE(settings.windowStateSlots(), (QList<int>{0, 5}));

        QSignalSpy changes(&settings, &AppSettings::valueChanged);
        settings.forgetWindowState(0);
        QCOMPARE(settings.windowStateSlots(), QList<int>{5});
        // Slot 0 held two keys, the selected tab and the geometry, and each removal emits one
        // signal.
        QCOMPARE(changes.count(), 2);
        settings.forgetAllWindowStates();
        QVERIFY(settings.windowStateSlots().isEmpty());
        QCOMPARE(settings.selectedTab(5), 0);
        QVERIFY(settings.onboardingComplete());
        QCOMPARE(AppSettings::windowStateGroup(5), u"MainWindows/5"_s);
    }

    // The application's instance is the standard settings of the running application.
    void applicationInstance()
    {
        QCOMPARE(AppSettings::instance(), AppSettings::instance());
        // A default-constructed QSettings uses the organization and application names set in main,
        // so both point at the same file.
        QCOMPARE(AppSettings::instance()->fileName(), QSettings().fileName());
        QVERIFY(AppSettings::instance()->fileName().contains(u"qttest"_s));
    }
};

int main(int argc, char *argv[])
{
    // Test mode moves the standard locations aside, which is why the instance's file name contains
    // qttest; it is set before the application object exists.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Zarvella"_s);
    QCoreApplication::setApplicationName(u"LyrantisAppSettingsTest"_s);
    TestAppSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appsettings.moc"
