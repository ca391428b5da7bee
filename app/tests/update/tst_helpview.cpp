/*
 * Qt Test cases for HelpView, which shows a sidebar of twelve help topics beside a scrolling page,
 * and for the HelpContent texts behind those pages. Tests select a topic through the sidebar row
 * or through setSelectedTopic. They count the HelpStep, HelpItem and ShortcutRow widgets on the
 * page and read labels by object name. Some cases read HelpContent directly to check wording
 * across all topics, with no view at all.
 */
#include "shell/core/AppLinks.h"
#include "shell/help/HelpItem.h"
#include "shell/help/HelpSection.h"
#include "shell/help/HelpStep.h"
#include "shell/help/HelpView.h"
#include "shell/help/ShortcutRow.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Finds the title label by its object name; the label must exist, since its text is read without a
// null check.
QString pageTitle(const HelpView &view)
{
    return view.page()->findChild<QLabel *>(u"helpPageTitle"_s)->text();
}

// Every text a page shows, in order.
QStringList pageTexts(HelpTopic topic)
{
    // Built from HelpContent rather than from widgets, so no view is needed. Empty element titles
    // and texts are skipped.
    QStringList texts{HelpContent::pageTitle(topic)};
    for (const HelpElement &element : HelpContent::topicContent(topic)) {
        if (!element.title.isEmpty())
            texts.append(element.title);
        if (!element.text.isEmpty())
            texts.append(element.text);
    }
    return texts;
}

} // namespace

class TestHelpView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOnGettingStarted()
    {
        HelpView view;
        view.show();
        // With no selection made, the view starts on gettingStarted at sidebar row 0.
        QCOMPARE(view.selectedTopic(), HelpTopic::gettingStarted);
        QCOMPARE(view.sidebar()->currentRow(), 0);
        QCOMPARE(pageTitle(view), u"Welcome to Zarvella's Lyrantis"_s);

        const QList<HelpStep *> steps = view.page()->findChildren<HelpStep *>();
        QCOMPARE(steps.size(), 5);
        // findChildren returns the steps in page order, and they must be numbered 1 to 5 in that
        // order.
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps.at(i)->number(), i + 1);
        QCOMPARE(steps.first()->title(), u"Grant Permissions"_s);
        const QList<HelpItem *> items = view.page()->findChildren<HelpItem *>();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first()->title(), u"Support Development"_s);
        // The single item is laid out below the last step.
        QVERIFY(items.first()->y() > steps.last()->y());
    }

    void everyTopicShowsItsPage_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sidebarTitle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("shortcuts");
        // Each row number is also the HelpTopic value, as everyTopicShowsItsPage checks with an
        // int comparison. Only the studio topic has a sidebar title that differs from its page
        // title.
        QTest::newRow("getting started") << 0 << u"Getting Started"_s << u"Welcome to Zarvella's Lyrantis"_s << 5 << 1
                                         << 0;
        QTest::newRow("chat") << 1 << u"Tevrin Chat"_s << u"Tevrin Chat"_s << 0 << 3 << 0;
        QTest::newRow("explore") << 2 << u"Explore & Generate"_s << u"Explore & Generate"_s << 0 << 5 << 0;
        QTest::newRow("queue") << 3 << u"Song Queue"_s << u"Song Queue"_s << 0 << 5 << 0;
        QTest::newRow("library") << 4 << u"Library & Import"_s << u"Library & Import"_s << 0 << 5 << 0;
        QTest::newRow("sources") << 5 << u"Sources & Articles"_s << u"Sources & Articles"_s << 0 << 5 << 0;
        QTest::newRow("messages") << 6 << u"Text Messages & Graph"_s << u"Text Messages & Graph"_s << 0 << 4 << 0;
        QTest::newRow("theory") << 7 << u"Music Theory & Ecosystem"_s << u"Music Theory & Ecosystem"_s << 0 << 6 << 0;
        QTest::newRow("audio") << 8 << u"Audio Analysis"_s << u"Audio Analysis"_s << 0 << 4 << 0;
        QTest::newRow("studio") << 9 << u"Studio Bridge"_s << u"Studio Bridge & Ecosystem"_s << 0 << 5 << 0;
        QTest::newRow("settings") << 10 << u"Settings"_s << u"Settings"_s << 0 << 5 << 0;
        QTest::newRow("shortcuts") << 11 << u"Keyboard Shortcuts"_s << u"Keyboard Shortcuts"_s << 0 << 0 << 7;
    }

    void everyTopicShowsItsPage()
    {
        QFETCH(int, row);
        QFETCH(QString, sidebarTitle);
        QFETCH(QString, title);
        QFETCH(int, steps);
        QFETCH(int, items);
        QFETCH(int, shortcuts);
        HelpView view;
        view.show();
        // The sidebar always lists all twelve topics, whichever row is chosen.
        QCOMPARE(view.sidebar()->count(), 12);
        QCOMPARE(view.sidebar()->item(row)->text(), sidebarTitle);
        // Changing the sidebar row alone must update selectedTopic and rebuild the page.
        view.sidebar()->setCurrentRow(row);
        QCOMPARE(int(view.selectedTopic()), row);
        QCOMPARE(pageTitle(view), title);
        QCOMPARE(view.page()->findChildren<HelpStep *>().size(), steps);
        QCOMPARE(view.page()->findChildren<HelpItem *>().size(), items);
        QCOMPARE(view.page()->findChildren<ShortcutRow *>().size(), shortcuts);
    }

    void shortcutTable()
    {
        HelpView view;
        // The page is built without showing the view, so the table content does not depend on
        // layout.
        view.setSelectedTopic(HelpTopic::shortcuts);
        QStringList headings;
        for (QLabel *label : view.page()->findChildren<QLabel *>(u"helpGroupHeading"_s))
            headings.append(label->text());
        QCOMPARE(headings, (QStringList{u"Songwriting"_s, u"App"_s}));
        QStringList keys;
        for (ShortcutRow *row : view.page()->findChildren<ShortcutRow *>())
            keys.append(row->keys());
        // Rows come in table order across both groups; the last row, Ctrl+?, opens Help.
        QCOMPARE(keys,
                 (QStringList{u"Ctrl+Return"_s, u"Ctrl+N"_s, u"Ctrl+S"_s, u"Ctrl+E"_s, u"Ctrl+Shift+C"_s, u"Esc"_s,
                              u"Ctrl+?"_s}));
        QCOMPARE(view.page()->findChildren<ShortcutRow *>().last()->action(), u"Open Help"_s);
    }

    // Texts name Linux controls, never the other platform's keys or settings.
    void textsFitThisPlatform()
    {
        for (HelpTopic topic : HelpContent::allTopics()) {
            for (const QString &text : pageTexts(topic)) {
                for (const QString &foreign : {u"⌘"_s, u"Cmd"_s, u"your Mac"_s, u"System Settings"_s,
                                               u"Full Disk Access"_s, u"Neural Engine"_s}) {
                    // On failure, the offending text is printed.
                    QVERIFY2(!text.contains(foreign), qPrintable(text));
                }
            }
        }
    }

    void companionHostNamed()
    {
        const QList<HelpElement> studio = HelpContent::topicContent(HelpTopic::studio);
        // The studio page ends with an element titled with the companion host, and its first text,
        // like the first getting-started text, names that host too.
        QCOMPARE(studio.last().title, AppLinks::companionHost());
        QVERIFY(studio.first().text.contains(AppLinks::companionHost()));
        QVERIFY(HelpContent::topicContent(HelpTopic::gettingStarted).first().text.contains(AppLinks::companionHost()));
        QVERIFY(HelpContent::topicContent(HelpTopic::chat)
                    .at(1)
                    .text.endsWith(
                        u"You can iterate: \"make it more upbeat\", \"add a bridge\", \"try a different angle\""_s));
    }

    void sizesAndScrolling()
    {
        HelpView view;
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The minimum size equals the starting 700×500, so the smaller resize that follows is
        // refused.
        QCOMPARE(view.minimumSize(), QSize(700, 500));
        view.resize(200, 200);
        QCOMPARE(view.size(), QSize(700, 500));
        QVERIFY(view.sidebar()->width() >= 180 && view.sidebar()->width() <= 250);

        view.setSelectedTopic(HelpTopic::theory); // a long page
        auto *detail = view.findChild<QScrollArea *>(u"helpDetail"_s);
        // Polled because the scroll range is known only after the long page has been laid out.
        QTRY_VERIFY(detail->verticalScrollBar()->maximum() > 0);
        detail->verticalScrollBar()->setValue(detail->verticalScrollBar()->maximum());
        // Scrolling the detail area leaves the sidebar's own scroll position at the top.
        QCOMPARE(view.sidebar()->verticalScrollBar()->value(), 0);
        // A new topic starts at its top.
        view.setSelectedTopic(HelpTopic::library);
        // Switching topics resets the detail scroll to the top, even though the previous page was
        // scrolled to its end.
        QCOMPARE(detail->verticalScrollBar()->value(), 0);
    }
};

// A QApplication is created because these tests build widgets.
QTEST_MAIN(TestHelpView)
#include "tst_helpview.moc"
