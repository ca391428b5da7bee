// The Articles and Feeds screen against the stand-in backend, started through the real launch
// path, with a feed served from this machine.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"

#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/FeedInfo.h"
#include "sources/EditSourceSheet.h"
#include "sources/SourceListView.h"
#include "sources/SourceRowDelegate.h"
#include "sources/SourcesView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Builds an RSS 2.0 document with stories numbered from items down to 1, newest first, each with
// guid "story-N"; for items = 3 it lists Story 3, 2, 1 dated 03:00, 02:00 and 01:00, so growing
// the count adds exactly one new item at the top.
QByteArray feedXml(int items)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Local Feed</title><link>http://127.0.0.1/</link>
<description>A feed for the tests</description>)";
    for (int i = items; i >= 1; --i)
        xml += QStringLiteral("<item><title>Story %1</title><guid>story-%1</guid><link>http://127.0.0.1/%1</link>"
                              "<description>The harbour lights came on one by one, story %1.</description>"
                              "<pubDate>Fri, 01 Mar 2024 0%1:00:00 GMT</pubDate></item>")
                   .arg(i)
                   .toUtf8();
    xml += "</channel></rss>\n";
    return xml;
}

} // namespace

// One local HTTP server serving m_site and one backend shared by all tests; each test removes the
// sources it added, and the later tests read contentSources().first(), so they rely on the backend
// having no other sources.
class TestSourcesStandIn : public QObject
{
    Q_OBJECT

private:
    // Document root of the local server; feed.xml here is rewritten between refreshes.
    QTemporaryDir m_site;
    QProcess m_server;
    // The feed address with the port the server reported at start-up.
    QString m_feedUrl;
    std::unique_ptr<TestKit::FakeBackend> m_backend;

    // Truncates before writing, so the served feed holds exactly the given number of items.
    void writeFeed(int items)
    {
        QFile file(m_site.filePath(u"feed.xml"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(feedXml(items));
    }

    // Moves to the window corner first so the move onto the row is a real change of position, then
    // waits until the list reports that row as hovered.
    static void hover(SourceListView *list, int row)
    {
        // From outside the list first, so that the pointer really moves.
        QTest::mouseMove(list->window(), QPoint(1, 1));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseMove(list->viewport(), rect.center() - QPoint(rect.width() / 4, 0));
        QTRY_COMPARE(list->hoveredRow(), row);
    }

    static QToolButton *hoverButton(SourceListView *list, const QString &name)
    {
        // Hover buttons live in the list's parent and are found only while shown, so this returns
        // null once a button is hidden.
        return TestKit::findShownByAccessibleName<QToolButton>(list->parentWidget(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        QVERIFY(m_site.isValid());
        writeFeed(2);
        m_server.setProgram(TestKit::python());
        // Port 0 lets the system choose a free port; -u keeps output unbuffered so the banner with
        // the port reaches readAll without waiting.
        m_server.setArguments(
            {u"-u"_s, u"-m"_s, u"http.server"_s, u"0"_s, u"--bind"_s, u"127.0.0.1"_s, u"--directory"_s, m_site.path()});
        // Merged so the banner is read whichever channel the server prints it on.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        static const QRegularExpression port(u"port (\\d+)"_s);
        QString banner;
        // The comma expression appends new output on each retry and then tests the accumulated
        // text, for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT((banner += QString::fromUtf8(m_server.readAll()), port.match(banner).hasMatch()),
                                 10000);
        m_feedUrl = u"http://127.0.0.1:%1/feed.xml"_s.arg(port.match(banner).captured(1));

        // Both spellings are set so requests to the loopback server bypass any configured proxy.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR"})
            qunsetenv(hook);
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        m_backend->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 30000);
        // Tests start only once the backend is connected and its auto ingest has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 30000);
    }

    void cleanupTestCase()
    {
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
        // Stops the server if it is still running, waiting up to 5 s for it to exit.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    // Add a feed by its address, refresh, edit, pause and remove it.
    void feedFromAddToRemoval()
    {
        SourcesView view(m_backend.get());
        view.resize(1000, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Default feeds must have loaded, and the title confirms that the backend starts with no
        // sources.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->defaultFeeds().isEmpty(), 20000);
        auto *title = view.findChild<QLabel *>(u"activeSourcesTitle"_s);
        QTRY_COMPARE(title->text(), u"Active Sources (0)"_s);

        view.findChild<QLineEdit *>(u"urlInput"_s)->setText(m_feedUrl);
        auto *picker = view.findChild<QComboBox *>(u"quickAddCategory"_s);
        // The category is chosen by item data, not by visible text.
        picker->setCurrentIndex(picker->findData(u"tech"_s));
        TestKit::findShownByAccessibleName<QPushButton>(&view, u"Add URL"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAdding(), 30000);
        QVERIFY2(!view.error(), qPrintable(view.error().value_or(QString())));
        // A feed is confirmed by its name, and its source is listed at once.
        QCOMPARE(view.successMessage().value_or(QString()), u"Added: Local Feed"_s);
        // A successful add clears the address field.
        QVERIFY(view.findChild<QLineEdit *>(u"urlInput"_s)->text().isEmpty());
        QCOMPARE(title->text(), u"Active Sources (1)"_s);

        // Refresh: nothing new the first time, one story later.
        QPushButton *refresh = nullptr;
        // The first refresh goes through the view directly, since the feed is unchanged it fetches
        // nothing; the button is looked up only afterwards.
        view.refreshAll();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRefreshing(), 30000);
        QCOMPARE(view.successMessage().value_or(QString()), u"0 new articles fetched"_s);
        QCOMPARE(title->text(), u"Active Sources (1)"_s);
        refresh = TestKit::findShownByAccessibleName<QPushButton>(&view, u"Refresh All Sources"_s);
        QVERIFY(refresh);
        // Grows the feed from two stories to three, so the next refresh finds exactly one new one.
        writeFeed(3);
        refresh->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRefreshing(), 30000);
        QCOMPARE(view.successMessage().value_or(QString()), u"1 new articles fetched"_s);

        SourceListView *list = view.sourceList();
        QCOMPARE(list->model()->rowCount(), 1);
        const ContentSourceInfo added = m_backend->contentSources().first();
        QCOMPARE(added.sourceType, u"rss"_s);
        QCOMPARE(added.url, std::optional<QString>(m_feedUrl));
        // The row's text lists name, type, category, article count and state; the count of 3
        // covers all three stories.
        QCOMPARE(list->model()->index(0, 0).data().toString(), u"Local Feed, rss, tech, 3 articles, enabled"_s);
        // The stand-in's fetch time reads as a relative time.
        const QString fetched = list->rowDelegate()->lastFetchedText(added);
        // Either form passes, since the fetch time may read as past or, relative to the local
        // clock, as future.
        QVERIFY2(fetched.endsWith(u" ago"_s) || fetched.startsWith(u"in "_s), qPrintable(fetched));

        // Edit: rename and move to another category.
        hover(list, 0);
        hoverButton(list, u"Edit source"_s)->click();
        EditSourceSheet *sheet = view.editSheet();
        QVERIFY(sheet);
        // The sheet's first line edit is taken as the name field.
        sheet->findChild<QLineEdit *>()->setText(u"Harbour Feed"_s);
        auto *category = sheet->findChild<QComboBox *>();
        category->setCurrentIndex(category->findData(u"world"_s));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
        // emitted by hand for the sheet to take the new category.
        Q_EMIT category->activated(category->currentIndex());
        sheet->save();
        // The sheet closes only after a successful save.
        QTRY_VERIFY_WITH_TIMEOUT(!view.editSheet(), 20000);
        QCOMPARE(list->model()->index(0, 0).data().toString(), u"Harbour Feed, rss, world, 3 articles, enabled"_s);

        // Pause: the row follows the reloaded record.
        hover(list, 0);
        hoverButton(list, u"Disable source"_s)->click();
        // Waits on the backend record; the row text then shows the reloaded state.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->contentSources().first().enabled, 20000);
        QCOMPARE(list->model()->index(0, 0).data().toString(), u"Harbour Feed, rss, world, 3 articles, disabled"_s);
        // After pausing, the hover button turns into "Enable source".
        QTRY_VERIFY(hoverButton(list, u"Enable source"_s));
        QVERIFY(!view.error());

        // Remove: the row goes with the reload.
        hoverButton(list, u"Remove source"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, 20000);
        QCOMPARE(title->text(), u"Active Sources (0)"_s);
        // With no sources left the Refresh All button is hidden.
        QVERIFY(!TestKit::findShownByAccessibleName<QPushButton>(&view, u"Refresh All Sources"_s));
    }

    // One working feed and one whose address answers 404: the refresh names the dead one
    // with its reason, in the box and on its row; with only the dead one, nothing is green.
    void deadFeedIsNamed()
    {
        // Same server, a file that does not exist, so its requests answer 404.
        const QString dead = QString(m_feedUrl).replace(u"feed.xml"_s, u"missing.xml"_s);
        const auto good = TestKit::finish(m_backend->addSource(u"rss"_s, m_feedUrl, u"Harbour"_s, u"tech"_s, 60), 20000);
        QVERIFY2(good.error.isEmpty(), qPrintable(good.errorText));
        const auto bad = TestKit::finish(m_backend->addSource(u"rss"_s, dead, u"Dead Feed"_s, u"tech"_s, 60), 20000);
        QVERIFY2(bad.error.isEmpty(), qPrintable(bad.errorText));
        SourcesView view(m_backend.get());
        view.resize(1000, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SourceListView *list = view.sourceList();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 20000);
        QPushButton *refresh = TestKit::findShownByAccessibleName<QPushButton>(&view, u"Refresh All Sources"_s);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRefreshing(), 60000);
        // One working feed is enough for a success message alongside the error.
        QVERIFY(view.successMessage().has_value());
        const QString error = view.error().value_or(QString());
        QVERIFY2(error.startsWith(u"Could not refresh Dead Feed: "_s) && error.contains(u"404"_s), qPrintable(error));
        const QString deadId = bad.value->id;
        // Only the dead source records a refresh failure.
        QVERIFY(list->refreshFailure(deadId).has_value());
        QVERIFY(!list->refreshFailure(good.value->id).has_value());
        bool labelled = false;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QString label = list->model()->index(row, 0).data().toString();
            // The failure is added to the dead feed's row text.
            labelled |= label.startsWith(u"Dead Feed, rss, tech"_s) && label.contains(u", Refresh failed: "_s);
        }
        QVERIFY(labelled);

        // Only the dead feed left: an error and no count.
        QVERIFY(TestKit::run(m_backend->removeSource(good.value->id)));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRefreshing(), 60000);
        // With every refresh failing, there is no success message at all.
        QVERIFY(!view.successMessage());
        QVERIFY(view.error().has_value());

        // A save the backend refuses shows its detail in the sheet.
        view.editSource(m_backend->contentSources().first());
        EditSourceSheet *sheet = view.editSheet();
        // The source is removed behind the open sheet, so the save names an id the backend no
        // longer has and is refused.
        QVERIFY(TestKit::run(m_backend->removeSource(deadId)));
        QTest::mouseClick(TestKit::findByAccessibleName<QPushButton>(sheet, u"Save source changes"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->errorText().isEmpty(), 20000);
        QVERIFY2(sheet->errorText().contains(u"Detail: No source has the id "_s), qPrintable(sheet->errorText()));
        // Closes the sheet; the backend is now empty for the next test.
        sheet->reject();
    }

    // A ticked default feed becomes a source and its chip turns green.
    void defaultFeedBecomesAdded()
    {
        SourcesView view(m_backend.get());
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->defaultFeeds().isEmpty(), 20000);
        // The first default category and its first feed are the ones ticked.
        const QString category = m_backend->defaultFeeds().firstKey();
        const FeedInfo feed = m_backend->defaultFeeds().first().first();
        QToolButton *chip = nullptr;
        // Takes the first chip whose feedUrl matches the chosen feed.
        for (QToolButton *candidate : view.findChildren<QToolButton *>(u"feedChip"_s))
            if (candidate->property("feedUrl").toString() == feed.url && !chip)
                chip = candidate;
        QVERIFY(chip);
        // Chip symbols move from an empty square to a filled checked square when ticked, then to a
        // filled checked circle, disabled, once added.
        QCOMPARE(chip->property("symbol").toString(), u"square"_s);
        chip->click();
        QCOMPARE(chip->property("symbol").toString(), u"checkmark.square.fill"_s);
        // The button's name carries the number of ticked feeds.
        TestKit::findShownByAccessibleName<QPushButton>(&view, u"Add 1 selected feeds"_s)->click();
        // The pass ends with a refresh, which may fail without a network: only the add matters.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAddingFeeds() && !view.isRefreshing(), 60000);
        QTRY_COMPARE(chip->property("symbol").toString(), u"checkmark.circle.fill"_s);
        QVERIFY(!chip->isEnabled());
        const ContentSourceInfo source = m_backend->contentSources().first();
        QCOMPARE(source.category, category);
        QCOMPARE(source.name, feed.name);
        // The added default feed gets a refresh interval of 60.
        QCOMPARE(source.refreshInterval, qint64(60));
        // Removes the source so the backend is left empty.
        QVERIFY(TestKit::run(m_backend->removeSource(source.id)));
    }
};

TESTKIT_GUI_MAIN(TestSourcesStandIn)
#include "tst_sources_standin.moc"
