/*
 * Drives the update widgets against a real UpdateChecker. Each test serves a feed and runs a
 * check, then builds the notification sheet, the settings group or the about box over that checker
 * and inspects widgets by object name or visible text. init routes both the checker's opener and
 * the static DesktopLinks opener into opened, so clicks that would launch a browser are only
 * recorded. cleanup clears the static opener again because it would otherwise outlive the test.
 * Delayed routes keep a check or download running long enough to assert the in-progress state,
 * while relativeText and versionLine are tested directly through data rows.
 */
#include "UpdateTestSupport.h"

#include "shell/AboutView.h"
#include "shell/DesktopLinks.h"
#include "shell/core/AppLinks.h"
#include "shell/update/UpdateNotificationView.h"
#include "shell/update/UpdateSettingsView.h"
#include "shell/update/core/UpdateChecker.h"
#include "ui/ProgressSpinner.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QUrl feedURL(u"https://updates.test/api/lyrantis-version.json"_s);
// Must match the path part of feedURL, or checks find no route.
const QByteArray feedPath("/api/lyrantis-version.json");

// A non-empty minimum adds minimumVersion. The tests pass 1.5, above the running 1.0.0, to get the
// mandatory sheet.
QByteArray feedDocument(const QString &version, const QString &minimum = QString())
{
    QJsonObject object{
        {u"version"_s, version},
        {u"build"_s, u"9"_s},
        {u"releaseNotes"_s, u"Faster imports.\nNew help pages."_s},
        {u"downloadURL"_s, u"https://updates.test/files/Lyrantis.AppImage"_s},
        {u"releaseDate"_s, u"2025-04-01"_s},
    };
    if (!minimum.isEmpty())
        object.insert(u"minimumVersion"_s, minimum);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

template <typename T>
T *findByText(QWidget *root, const QString &text)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->text() == text)
            return widget;
    return nullptr;
}

// Visible to the user: the widget and every ancestor up to the root are not hidden.
bool shown(const QWidget *widget, const QWidget *root)
{
    // Tests isHidden rather than isVisible, so the answer does not depend on whether the root
    // window is on screen, and the root itself is not examined. A null widget gives false, so
    // asserting !shown also passes when the child does not exist.
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return widget != nullptr;
}

} // namespace

class TestUpdateViews : public QObject, private UpdateTestBed
{
    Q_OBJECT

private:
    std::unique_ptr<UpdateChecker> checker;
    // Every URL that the checker or DesktopLinks asked to open, in click order.
    QList<QUrl> opened;

    void check(const QByteArray &document, int delayMs = 0)
    {
        server->setRoute(feedPath, TestRoute{200, document, true, delayMs});
        QCoro::waitFor(checker->checkForUpdates(false));
    }

private Q_SLOTS:
    void initTestCase() { useTestSettings(u"LyrantisUpdateViewsTest"_s); }

    void init()
    {
        setUpBed();
        checker = makeChecker(feedURL);
        opened.clear();
        const auto record = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        checker->setUrlOpener(record);
        // The same recorder catches links opened through DesktopLinks, such as the about box's
        // buttons.
        DesktopLinks::setOpener(record);
    }

    void cleanup()
    {
        // Resetting the static opener here keeps the next test from appending to a destroyed
        // test's list.
        DesktopLinks::setOpener({});
        checker.reset();
        tearDownBed();
    }

    void optionalSheet()
    {
        check(feedDocument(u"2.0"_s));
        UpdateNotificationView sheet(checker.get());
        sheet.show();
        // Hidden for an optional offer.
        QVERIFY(!shown(sheet.findChild<QLabel *>(u"mandatoryNotice"_s), &sheet));
        QCOMPARE(sheet.findChild<QLabel *>(u"offeredVersion"_s)->text(), u"Version 2.0"_s);
        QCOMPARE(sheet.findChild<QLabel *>(u"releaseNotes"_s)->text(), u"Faster imports.\nNew help pages."_s);
        QVERIFY(shown(findByText<QPushButton>(&sheet, u"Skip This Version"_s), &sheet));
        QVERIFY(shown(findByText<QPushButton>(&sheet, u"Remind Me Later"_s), &sheet));
        QVERIFY(!shown(findByText<QPushButton>(&sheet, u"Quit App"_s), &sheet));
        QVERIFY(shown(findByText<QPushButton>(&sheet, u"Download Update"_s), &sheet));
        QCOMPARE(sheet.width(), 450);
        // The notes area has a fixed 150-pixel height inside a 450-pixel sheet.
        QCOMPARE(sheet.findChild<QWidget *>(u"releaseNotesScroll"_s)->height(), 150);

        // Closing through Escape is allowed and keeps the offer.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        // Escape hides the sheet without skipping, so the offer stays available.
        QVERIFY(!sheet.isVisible());
        QVERIFY(checker->updateAvailable());
    }

    // The sheet has no default button: Return or Enter, wherever the focus is, starts no
    // download and leaves the sheet open.
    void returnStartsNothing_data()
    {
        QTest::addColumn<QString>("mandatoryFrom");
        QTest::newRow("optional") << QString();
        QTest::newRow("mandatory") << u"1.5"_s;
    }

    void returnStartsNothing()
    {
        QFETCH(QString, mandatoryFrom);
        check(feedDocument(u"2.0"_s, mandatoryFrom));
        UpdateNotificationView sheet(checker.get());
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        // Key clicks reach the focused button only once the sheet is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        const QList<QPushButton *> buttons = sheet.findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            // Every button is checked, hidden ones too. In a dialog an auto-default push button
            // would otherwise take Return.
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
            // Hidden buttons cannot take focus, so only visible ones get Return and Enter.
            if (!button->isVisible())
                continue;
            button->setFocus();
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(&sheet, key);
        }
        // The short wait lets a queued download start or opener call show up before the
        // assertions.
        QTest::qWait(50);
        QVERIFY(!checker->isDownloading());
        QVERIFY(sheet.isVisible());
        QVERIFY(opened.isEmpty());
    }

    void mandatorySheetRefusesToClose()
    {
        check(feedDocument(u"2.0"_s, u"1.5"_s));
        UpdateNotificationView sheet(checker.get());
        int quits = 0;
        // Counts Quit App clicks, so the test can see the handler run.
        sheet.setQuitHandler([&quits] { ++quits; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        QVERIFY(shown(sheet.findChild<QLabel *>(u"mandatoryNotice"_s), &sheet));
        QCOMPARE(sheet.findChild<QLabel *>(u"mandatoryNotice"_s)->text(),
                 u"A required update must be installed to continue using this app."_s);
        QVERIFY(!shown(findByText<QPushButton>(&sheet, u"Skip This Version"_s), &sheet));
        QVERIFY(!shown(findByText<QPushButton>(&sheet, u"Remind Me Later"_s), &sheet));
        QVERIFY(shown(findByText<QPushButton>(&sheet, u"Download Required Update"_s), &sheet));

        // Escape, close(), reject() and accept() are all tried. None may hide the mandatory sheet,
        // and close() must report refusal by returning false.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(sheet.isVisible());
        QVERIFY(!sheet.close());
        QVERIFY(sheet.isVisible());
        sheet.reject();
        sheet.accept();
        QVERIFY(sheet.isVisible());

        // Downloading leaves the sheet in place.
        server->setRoute("/files/Lyrantis.AppImage", TestRoute{200, QByteArray(10, 'x'), true, 2000});
        findByText<QPushButton>(&sheet, u"Download Required Update"_s)->click();
        QVERIFY(sheet.isVisible());

        // Clicked while the download is still running. The handler must run exactly once.
        findByText<QPushButton>(&sheet, u"Quit App"_s)->click();
        QCOMPARE(quits, 1);
    }

    void downloadShowsProgressInSheet()
    {
        check(feedDocument(u"2.0"_s));
        UpdateNotificationView sheet(checker.get());
        sheet.show();
        // The 300 ms delay keeps the download in progress for the assertions. No .sig route is
        // served.
        server->setRoute("/files/Lyrantis.AppImage", TestRoute{200, QByteArray(10, 'x'), true, 300});
        findByText<QPushButton>(&sheet, u"Download Update"_s)->click();
        QVERIFY(checker->isDownloading());
        QVERIFY(sheet.isVisible());
        // While downloading, a progress bar 120 pixels wide takes the download button's place, and
        // Skip and Remind stay enabled.
        QVERIFY(shown(sheet.findChild<QProgressBar *>(u"downloadProgress"_s), &sheet));
        QCOMPARE(sheet.findChild<QProgressBar *>(u"downloadProgress"_s)->width(), 120);
        QVERIFY(!shown(sheet.findChild<QPushButton *>(u"downloadButton"_s), &sheet));
        QVERIFY(findByText<QLabel>(&sheet, u"Downloading..."_s));
        QVERIFY(findByText<QPushButton>(&sheet, u"Skip This Version"_s)->isEnabled());
        QVERIFY(findByText<QPushButton>(&sheet, u"Remind Me Later"_s)->isEnabled());

        // Without a signature the file is not opened; the browser gets the page.
        QTRY_VERIFY(!checker->isDownloading());
        QCOMPARE(opened, QList<QUrl>{QUrl(u"https://updates.test/files/Lyrantis.AppImage"_s)});
        // The button comes back once the download has ended.
        QVERIFY(shown(sheet.findChild<QPushButton *>(u"downloadButton"_s), &sheet));
    }

    void skipAndRemindInSheetAndSettings()
    {
        check(feedDocument(u"2.0"_s));
        UpdateSettingsView settings(checker.get());
        settings.show();
        // Kept across both sheets to see the settings view follow the checker's state live.
        auto *offer = settings.findChild<QLabel *>(u"offerText"_s);

        {
            // Each sheet lives in its own scope, so it is destroyed before the settings view is
            // checked.
            UpdateNotificationView sheet(checker.get());
            sheet.show();
            findByText<QPushButton>(&sheet, u"Remind Me Later"_s)->click();
            QVERIFY(!sheet.isVisible());
        }
        // Remind Me Later hides the sheet but keeps the offer.
        QVERIFY(checker->updateAvailable());
        QVERIFY(shown(offer, &settings));
        QCOMPARE(offer->text(), u"Version 2.0 is available!"_s);
        QVERIFY(shown(findByText<QPushButton>(&settings, u"Download"_s), &settings));

        {
            UpdateNotificationView sheet(checker.get());
            sheet.show();
            findByText<QPushButton>(&sheet, u"Skip This Version"_s)->click();
            QVERIFY(!sheet.isVisible());
        }
        // Skip drops the offer and stores the skipped version in settings, and the settings view
        // hides offerText in response.
        QVERIFY(!checker->updateAvailable());
        QVERIFY(!shown(offer, &settings));
        QCOMPARE(AppSettings::instance()->updateSkipVersion(), u"2.0"_s);
    }

    void settingsGroup()
    {
        // Both clocks are fixed. The checker stamps the check at checkTime, and the view's now is
        // 2 h 5 min 7 s later, so the label reads 2 hours, 5 minutes with the 7 seconds dropped.
        const QDateTime checkTime(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC);
        checker->setClock([checkTime] { return checkTime; });
        UpdateSettingsView settings(checker.get());
        settings.setClock([checkTime] { return checkTime.addSecs(2 * 3600 + 5 * 60 + 7); });
        settings.show();
        QCOMPARE(settings.title(), u"Software Updates"_s);
        QCOMPARE(settings.findChild<QLabel *>(u"currentVersion"_s)->text(), u"Current Version: 1.0.0"_s);
        auto *lastChecked = settings.findChild<QLabel *>(u"lastChecked"_s);
        QCOMPARE(lastChecked->text(), u"Never checked for updates"_s);

        // While a check runs, a spinner stands in for "Check Now".
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"1.0.0"_s), true, 300});
        auto *checkNow = findByText<QPushButton>(&settings, u"Check Now"_s);
        checkNow->click();
        QVERIFY(checker->isChecking());
        QVERIFY(!shown(checkNow, &settings));
        auto *spinner = settings.findChild<ProgressSpinner *>(u"checkingIndicator"_s);
        QVERIFY(shown(spinner, &settings));
        QVERIFY(spinner->isSpinning());
        // The spinner must be the small size, and checks never use a progress bar.
        QCOMPARE(spinner->sizeHint(), ProgressSpinner(ProgressSpinner::Size::small).sizeHint());
        QVERIFY(!settings.findChild<QProgressBar *>());
        QTRY_VERIFY(!checker->isChecking());
        QVERIFY(shown(checkNow, &settings));
        QVERIFY(!shown(spinner, &settings));
        QCOMPARE(lastChecked->text(), u"Last checked: 2 hours, 5 minutes ago"_s);
        QVERIFY(!shown(settings.findChild<QLabel *>(u"offerText"_s), &settings));

        auto *toggle = findByText<QCheckBox>(&settings, u"Check for updates on startup"_s);
        QVERIFY(toggle->isChecked());
        toggle->click();
        QVERIFY(!checker->autoCheckOnStartup());
        // The key must be written explicitly, so a stored false can be told apart from a missing
        // key.
        QVERIFY(AppSettings::instance()->contains(AppSettings::updateAutoCheckOnStartupKey()));
        QVERIFY(!AppSettings::instance()->updateAutoCheckOnStartup());
    }

    void relativeText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Each text shows the largest non-zero unit, followed by the next smaller unit only when
        // that one is non-zero. For example, 3605 s is 1 hour with 0 minutes, so the 5 seconds
        // never appear, and 33 days is 1 month with 0 weeks, so the days are dropped. A count of 1
        // takes the singular, and a negative span reads like its positive.
        QTest::newRow("now") << qint64(0) << u"0 seconds"_s;
        QTest::newRow("one second") << qint64(1) << u"1 second"_s;
        QTest::newRow("seconds") << qint64(42) << u"42 seconds"_s;
        QTest::newRow("minute and seconds") << qint64(61) << u"1 minute, 1 second"_s;
        QTest::newRow("whole minutes") << qint64(300) << u"5 minutes"_s;
        QTest::newRow("hours") << qint64(2 * 3600 + 5 * 60 + 7) << u"2 hours, 5 minutes"_s;
        QTest::newRow("days") << qint64(3 * 86400 + 4 * 3600) << u"3 days, 4 hours"_s;
        QTest::newRow("weeks") << qint64(15 * 86400) << u"2 weeks, 1 day"_s;
        QTest::newRow("future counts the same") << qint64(-90) << u"1 minute, 30 seconds"_s;
        QTest::newRow("hour, no minutes") << qint64(3600 + 5) << u"1 hour"_s;
        QTest::newRow("month and week") << qint64(40 * 86400) << u"1 month, 1 week"_s;
        QTest::newRow("month, days not shown") << qint64(33 * 86400) << u"1 month"_s;
        QTest::newRow("year and month") << qint64(400 * 86400) << u"1 year, 1 month"_s;
        QTest::newRow("years") << qint64(3 * 365 * 86400 + 86400) << u"3 years"_s;
    }

    void relativeText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // A fixed UTC start keeps the span free of time-zone and daylight-saving shifts.
        const QDateTime from(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(UpdateSettingsView::relativeText(from, from.addSecs(seconds)), text);
    }

    void aboutVersionLine_data()
    {
        QTest::addColumn<QString>("version"); // "<none>": missing
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << u"1.2.0"_s << u"45"_s << u"Version 1.2.0 (45)"_s;
        QTest::newRow("no version") << u"<none>"_s << u"45"_s << u"Version ? (45)"_s;
        QTest::newRow("no build") << u"1.2.0"_s << u"<none>"_s << u"Version 1.2.0 (?)"_s;
        QTest::newRow("neither") << u"<none>"_s << u"<none>"_s << u"Version ? (?)"_s;
    }

    void aboutVersionLine()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, line);
        const auto value = [](const QString &text) {
            // Turns the marker into nullopt, so a QString column can express an absent value.
            return text == u"<none>" ? std::nullopt : std::optional<QString>(text);
        };
        QCOMPARE(AboutView::versionLine(value(version), value(build)), line);
    }

    void aboutBox()
    {
        // The build number comes from a compile-time macro, so expectations are built from it
        // instead of a literal.
        const QString build = QString::fromUtf8(LYRANTIS_BUILD_NUMBER);
        QCoreApplication::setApplicationVersion(u"1.2.0"_s);
        AboutView about(checker.get());
        about.show();
        // It opens with the focus on OK, not on a link: Space there closes the box, opens nothing.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QCOMPARE(QApplication::focusWidget(), findByText<QPushButton>(&about, u"OK"_s));
        auto *versionLine = about.findChild<QLabel *>(u"aboutVersion"_s);
        QCOMPARE(versionLine->text(), u"Version 1.2.0 ("_s + build + u')');
        QCOMPARE(about.findChild<QLabel *>(u"aboutTitle"_s)->text(), u"Zarvella’s Lyrantis"_s);
        QCOMPARE(about.width(), 380);

        // The version is read each time the box is shown.
        about.hide();
        // An empty application version shows as ?.
        QCoreApplication::setApplicationVersion(QString());
        about.show();
        QCOMPARE(versionLine->text(), u"Version ? ("_s + build + u')');

        findByText<QToolButton>(&about, u"Buy Me a Coffee"_s)->click();
        findByText<QToolButton>(&about, u"GitHub Sponsors"_s)->click();
        // The host labels come from AppLinks, so the button texts follow whatever AppLinks
        // returns.
        findByText<QToolButton>(&about, AppLinks::websiteHost())->click();
        findByText<QToolButton>(&about, AppLinks::companionHost())->click();
        // The order follows the clicks, and all four URLs must use https.
        QCOMPARE(
            opened,
            (QList<QUrl>{AppLinks::donation(), AppLinks::sponsorship(), AppLinks::website(), AppLinks::companion()}));
        for (const QUrl &url : opened)
            QCOMPARE(url.scheme(), u"https"_s);

        // "Check for Updates…" is disabled while any check runs.
        auto *checkButton = findByText<QPushButton>(&about, u"Check for Updates…"_s);
        server->setRoute(feedPath, TestRoute{200, feedDocument(u"2.0"_s), true, 300});
        // Started through the checker rather than the button, showing that the button follows any
        // check, not only its own.
        checker->startCheck();
        QVERIFY(!checkButton->isEnabled());
        QTRY_VERIFY(checkButton->isEnabled());
        QVERIFY(checker->updateAvailable());
        QVERIFY(about.isVisible());

        // Return closes the box.
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        // Return must accept the dialog, not reject it.
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestUpdateViews)
#include "tst_updateviews.moc"
