// The Explore screen: enable rules and what shows for each backend state, a payload from
// another tab, Surprise Me queueing, the one prompt field, the pickers for the keyboard and
// screen readers, the layout, the animated changes, edits reaching the action bar, and one
// generation against the stand-in backend.

#include "bridge/records/BackendStatus.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/ExploreView.h"
#include "generation/ReducedMotion.h"
#include "generation/ResultActionsRow.h"
#include "generation/TransitionEffect.h"
#include "generation/ValuePicker.h"
#include "generation/core/SongGenerationQueue.h"
#include "shell/AppEvents.h"
#include "shell/PayloadBinding.h"
#include "shell/PendingPayloadSlot.h"
#include "song/SongActionsView.h"
#include "song/SongView.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"
#include "support/WidgetFinders.h"
#include "ui/InfoBanner.h"
#include "ui/testing/TestSeams.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using TestKit::findShownByAccessibleName;

namespace {

// Gives the backend a canned status and runs fetchStatus, so the view sees a connected backend
// with has_data as given; a count also loads a source status, while nullopt skips that fetch so no
// article status exists at all.
void connectWith(TestKit::FakeBackend &backend, bool hasData, std::optional<int> articles)
{
    backend.results.insert(u"status"_s,
                           JSONValue::object({{u"chunk_count"_s, 1},
                                              {u"graph_node_count"_s, 0},
                                              {u"graph_edge_count"_s, 0},
                                              {u"has_data"_s, hasData},
                                              {u"has_graph"_s, false},
                                              {u"provider"_s, u"local"_s}}));
    // A failing QVERIFY returns only from this helper; the failure is recorded but the calling
    // test carries on.
    QVERIFY(TestKit::run(backend.fetchStatus()));
    if (articles) {
        backend.results.insert(u"get_source_status"_s,
                               JSONValue::object({{u"total_sources"_s, 1},
                                                  {u"total_articles"_s, *articles},
                                                  {u"total_chunks"_s, 0},
                                                  {u"categories"_s, JSONValue::array()}}));
        QVERIFY(TestKit::run(backend.fetchSourceStatus()));
    }
}

bool shown(const QWidget *root, const QString &name)
{
    return findShownByAccessibleName(root, name) != nullptr;
}

QString rightPane(const ExploreView &view)
{
    // The view is expected to hold one QStackedWidget for its right pane; the current page's
    // object name tells the states apart: "placeholder", "generatingView" or "resultPane".
    return view.findChild<QStackedWidget *>()->currentWidget()->objectName();
}

Song rainSong()
{
    // A one-verse song whose lyric "Old line" lets editsReachTheActionBar check that the saved
    // edit replaced it.
    Song song;
    song.id = u"s1"_s;
    song.title = u"Rain"_s;
    song.structure = QList<SongSection>{{u"verse_1"_s, u"Old line"_s}};
    return song;
}

// The shown widgets with this accessible name, for a screen reader's duplicates.
QList<QWidget *> allShown(const QWidget *root, const QString &name)
{
    QList<QWidget *> found;
    // isVisibleTo keeps only widgets that show whenever root shows, dropping hidden duplicates;
    // the cast is there because isVisibleTo takes a non-const pointer.
    for (QWidget *widget : TestKit::findAllByAccessibleName(root, name))
        if (widget->isVisibleTo(const_cast<QWidget *>(root)))
            found.append(widget);
    return found;
}

// The duration of the fade running on the widget, -1 when none runs.
int fadeDuration(const QWidget *widget)
{
    // Only a direct child named screenTransitionFade counts, so a fade on a descendant is not
    // reported for this widget.
    const auto *fade =
        widget->findChild<QPropertyAnimation *>(u"screenTransitionFade"_s, Qt::FindDirectChildrenOnly);
    return fade ? fade->duration() : -1;
}

// A screen at the main window's default size with conversation data, on an active window.
struct Screen
{
    // Tests that need no queue leave it null; the other two pointer arguments are null in every
    // test using Screen.
    explicit Screen(TestKit::FakeBackend &backend, SongGenerationQueue *queue = nullptr)
        : view(&backend, nullptr, queue, nullptr)
    {
        view.resize(1000, 700);
        view.show();
        // Activating the window lets focus and key clicks reach the view; tests that type also
        // wait with qWaitForWindowActive.
        view.activateWindow();
    }
    // The view lives as long as the Screen, and each test declares its backend before the Screen,
    // so the backend is destroyed after the view that points at it.
    ExploreView view;
};

} // namespace

// Each *_data slot feeds the slot of the same name one row at a time.
class ExploreViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void surpriseMe();
    void generateShortcutWhileShown();
    void payloadSwitchesToGuided();
    void offListPersonIsKept();
    void promptIsOneField();
    void pickersForKeyboardAndScreenReader();
    void tabFollowsThePane_data();
    void tabFollowsThePane();
    void surpriseMeDescriptionIsWhole();
    void layout();
    void narrowestPaneCutsNothing();
    void animations_data();
    void animations();
    void editsReachTheActionBar();
    void generateAgainstStandIn();
};

// Each row pairs a backend state with what the view must show: the two buttons' enabled state, the
// import hint, the source picker and the single banner expected, if any.
void ExploreViewTest::rules_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<int>("articles"); // -1: no article status
    QTest::addColumn<bool>("articlesSource");
    QTest::addColumn<bool>("generate");
    QTest::addColumn<bool>("addToQueue");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<bool>("sourcePicker");
    QTest::addColumn<QString>("banner");

    // Disconnected: neither button is enabled and the import hint shows, with no banner.
    QTest::newRow("disconnected, nothing loaded")
        << false << false << -1 << false << false << false << true << false << QString();
    // Connected without conversation data: still disabled and hinted, with a banner pointing to
    // Settings.
    QTest::newRow("connected, no conversation data")
        << true << false << -1 << false << false << false << true << false
        << u"No conversations imported yet. Run 'Ingest Messages' in Settings to get started."_s;
    // Zero articles hides the content source picker; with conversation data both buttons are
    // enabled.
    QTest::newRow("conversation data, no articles")
        << true << true << 0 << false << true << true << false << false << QString();
    // Twelve articles with the articles source: Generate works without conversation data, while
    // Add to Queue stays disabled.
    QTest::newRow("articles without conversation data")
        << true << false << 12 << true << true << false << false << true << QString();
    // With the articles source and no articles left, Generate is disabled and a banner shows, yet
    // Add to Queue stays enabled.
    QTest::newRow("article source, articles gone")
        << true << true << 0 << true << false << true << false << false
        << u"No articles available. Add RSS feeds or URLs in the Sources tab."_s;
}

void ExploreViewTest::rules()
{
    QFETCH(bool, connected);
    QFETCH(bool, hasData);
    QFETCH(int, articles);
    QFETCH(bool, articlesSource);
    QFETCH(bool, generate);
    QFETCH(bool, addToQueue);
    QFETCH(bool, hint);
    QFETCH(bool, sourcePicker);
    QFETCH(QString, banner);

    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.resize(1000, 700);
    view.show();
    // -1 becomes nullopt, so those rows never fetch a source status.
    if (connected)
        connectWith(backend, hasData, articles < 0 ? std::nullopt : std::optional<int>(articles));
    // The source is switched after connecting, so each row checks the state reached after both.
    if (articlesSource)
        view.model()->setContentSource(ContentSource::articles);

    auto *generateButton = findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s);
    auto *queueButton = findShownByAccessibleName<QPushButton>(&view, u"Add to Queue"_s);
    QVERIFY(generateButton && queueButton);
    QCOMPARE(generateButton->isEnabled(), generate);
    QCOMPARE(queueButton->isEnabled(), addToQueue);
    QCOMPARE(generateButton->accessibleDescription(), u"Start generating a new song"_s);
    QCOMPARE(shown(&view, u"Content source"_s), sourcePicker);
    QVERIFY(shown(&view, u"Creative mode"_s));
    bool hintShown = false;
    // Only a label visible within the view counts, so a hidden hint label does not pass.
    for (QLabel *label : view.findChildren<QLabel *>())
        hintShown |= label->text() == u"Import messages first in Settings"_s && label->isVisibleTo(&view);
    QCOMPARE(hintShown, hint);
    QStringList banners;
    // Every visible banner is collected, so two banners at once would fail against the single
    // expected message.
    for (InfoBanner *info : view.findChildren<InfoBanner *>())
        if (info->isVisibleTo(&view))
            banners.append(info->message());
    QCOMPARE(banners, banner.isEmpty() ? QStringList() : QStringList{banner});
    QCOMPARE(rightPane(view), u"placeholder"_s);
    QVERIFY(!shown(&view, u"Generating song"_s));
    // Where queueing is enabled one click adds exactly one job, labelled "Article" for the
    // articles source and "Guided" otherwise, as queueLabel gives without a prompt.
    if (addToQueue) {
        queueButton->click();
        QCOMPARE(queue.jobs().size(), 1);
        QCOMPARE(queue.jobs().at(0).strategyLabel, articlesSource ? u"Article"_s : u"Guided"_s);
    }
}

void ExploreViewTest::surpriseMe()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.show();
    view.model()->setCreativeMode(CreativeMode::surprise);
    // Surprise Me mode hides Add to Queue.
    QVERIFY(!shown(&view, u"Add to Queue"_s));
    // The generate button's accessible name is "Surprise Me" while its text reads "Surprise Me!".
    auto *generate = findShownByAccessibleName<QPushButton>(&view, u"Surprise Me"_s);
    QVERIFY(generate);
    QCOMPARE(generate->text(), u"Surprise Me!"_s);
    // The mode's segment is not a second "Surprise Me" for a screen reader.
    QCOMPARE(allShown(&view, u"Surprise Me"_s), QList<QWidget *>{generate});
    QVERIFY(findShownByAccessibleName<QPushButton>(&view, u"Surprise Me mode"_s));
    QVERIFY(view.findChild<QLabel *>() != nullptr);
    // The mode's hint line must be among the labels visible in the view.
    bool tevrin = false;
    for (QLabel *label : view.findChildren<QLabel *>())
        tevrin |= label->text() == u"Hit the button and let Tevrin surprise you"_s && label->isVisibleTo(&view);
    QVERIFY(tevrin);

    auto *surprises = findShownByAccessibleName<QPushButton>(&view, u"Queue 5 Surprises"_s);
    QVERIFY(surprises);
    QVERIFY(!surprises->isEnabled()); // no strategies listed
    // One available strategy is enough to enable the surprises button.
    backend.results.insert(u"list_strategies"_s,
                           JSONValue::array({JSONValue::object({{u"name"_s, u"s"_s},
                                                                {u"label"_s, u"S"_s},
                                                                {u"description"_s, u""_s},
                                                                {u"available"_s, true},
                                                                {u"requires_graph"_s, false}})}));
    QVERIFY(TestKit::run(backend.listStrategies()));
    QVERIFY(surprises->isEnabled()); // also while disconnected
    surprises->click();
    surprises->click();
    // Two clicks of five surprises each give ten jobs; processing never starts, so the button only
    // queues.
    QCOMPARE(queue.jobs().size(), 10);
    QVERIFY(!queue.isProcessing());
}

void ExploreViewTest::generateShortcutWhileShown()
{
    // Ctrl+Return generates while the screen shows, with the focus outside it (on the tab bar);
    // not once it is hidden.
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *tabs = new QTabBar(&window);
    tabs->addTab(u"Explore"_s);
    column->addWidget(tabs);
    // The view sits below a tab bar in a plain window with no queue, so focus can rest outside the
    // view.
    auto *view = new ExploreView(&backend, nullptr, nullptr, nullptr, {}, &window);
    column->addWidget(view, 1);
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->model()->setCreativeMode(CreativeMode::surprise);
    auto *generate = findShownByAccessibleName<QPushButton>(view, u"Surprise Me"_s);
    QVERIFY(generate && generate->isEnabled());
    // The spy counts clicked emissions, so the shortcut must act through a click on the button.
    QSignalSpy clicked(generate, &QPushButton::clicked);
    tabs->setFocus(Qt::TabFocusReason);
    // Hidden, the view must not react even though its window stays active and the focus stays
    // where it was.
    view->hide();
    QTest::keyClick(tabs, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicked.size(), 0);
    view->show();
    QTest::keyClick(tabs, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicked.size(), 1);
}

void ExploreViewTest::payloadSwitchesToGuided()
{
    TestKit::FakeBackend backend;
    PendingPayloadSlot slot;
    // The binding ties the view to the slot for the Explore tab, so filling the slot for that tab
    // reaches the view.
    ExploreView view(&backend, nullptr, nullptr, slot.binding(AppTab::explore));
    view.show();
    // Starting in Full Control shows that the payload switches the mode, not that Guided was
    // already set.
    view.model()->setCreativeMode(CreativeMode::full);

    TabNavigationPayload payload;
    payload.person = u"+15550001"_s;
    payload.prompt = u"From the graph"_s;
    payload.graphNodeIds = QStringList{u"n7"_s};
    slot.fill(payload, AppTab::explore);
    QCOMPARE(view.model()->creativeMode(), CreativeMode::guided);
    // The slot is empty afterwards: the view takes the payload out of it.
    QVERIFY(!slot.payload());
    auto *prompt = findShownByAccessibleName<QPlainTextEdit>(&view, u"Song prompt"_s);
    QVERIFY(prompt);
    QCOMPARE(prompt->toPlainText(), u"From the graph"_s);
    // The node ids wait in the model as pendingGraphNodeIds, which exploreParams sends as
    // inspired_by.
    QCOMPARE(view.model()->pendingGraphNodeIds(), QStringList{u"n7"_s});
}

void ExploreViewTest::offListPersonIsKept()
{
    TestKit::FakeBackend backend;
    ExploreView view(&backend, nullptr, nullptr, nullptr);
    view.show();
    auto *picker = findShownByAccessibleName<ValuePicker>(&view, u"Person filter"_s);
    QVERIFY(picker);
    QCOMPARE(picker->count(), 1); // "Any" only without contacts
    view.model()->setSelectedPerson(u"nobody@example.org"_s);
    // A person missing from the list leaves the picker with no current index instead of falling
    // back to "Any", and the model keeps the handle.
    QCOMPARE(picker->currentIndex(), -1);
    QCOMPARE(view.model()->selectedPerson(), u"nobody@example.org"_s);

    auto *time = findShownByAccessibleName<ValuePicker>(&view, u"Time period filter"_s);
    QVERIFY(time);
    // The index is set and activated is emitted by hand; index 2 is "last_week", the third time
    // option after Any and This Week.
    time->setCurrentIndex(2);
    Q_EMIT time->activated(2);
    QCOMPARE(view.model()->timePeriod(), u"last_week"_s);
    // Choosing a time leaves the off-list person untouched.
    QCOMPARE(view.model()->selectedPerson(), u"nobody@example.org"_s);
}

void ExploreViewTest::promptIsOneField()
{
    // Guided and Full Control share one prompt field: typing reaches the model, the text and
    // the focus go along to the other mode, and the placeholder follows mode and source.
    TestKit::FakeBackend backend;
    Screen screen(backend);
    ExploreView &view = screen.view;
    auto *prompt = findShownByAccessibleName<QPlainTextEdit>(&view, u"Song prompt"_s);
    QVERIFY(prompt);
    // Exactly one widget has this name, so both modes share one editor rather than each owning its
    // own.
    QCOMPARE(TestKit::findAllByAccessibleName(&view, u"Song prompt"_s).size(), 1);
    // Guided mode with the conversation source gives this placeholder.
    QCOMPARE(prompt->placeholderText(), u"Write about everything this week..."_s);
    prompt->setFocus();
    QTest::keyClicks(prompt, u"late trains"_s);
    QCOMPARE(view.model()->prompt(), u"late trains"_s);

    QTest::mouseClick(findShownByAccessibleName<QPushButton>(&view, u"Full Control mode"_s), Qt::LeftButton);
    QCOMPARE(view.model()->creativeMode(), CreativeMode::full);
    // The same editor object is found after the switch, now inside fullControls.
    QCOMPARE(findShownByAccessibleName<QPlainTextEdit>(&view, u"Song prompt"_s), prompt);
    QVERIFY(view.findChild<QWidget *>(u"fullControls"_s)->isAncestorOf(prompt));
    QCOMPARE(prompt->toPlainText(), u"late trains"_s);
    prompt->setFocus();
    QTest::keyClicks(prompt, u" home"_s);
    // Typing after the switch appends to the kept text, giving "late trains home" in the model.
    QCOMPARE(view.model()->prompt(), u"late trains home"_s);

    view.model()->setContentSource(ContentSource::articles);
    // In Full Control the articles source keeps the conversation placeholder; the articles one
    // appears only once Guided is back.
    QCOMPARE(prompt->placeholderText(), u"Write about everything this week..."_s);
    view.model()->setCreativeMode(CreativeMode::guided);
    // The editor moves back into guidedControls with its text.
    QVERIFY(view.findChild<QWidget *>(u"guidedControls"_s)->isAncestorOf(prompt));
    QCOMPARE(prompt->placeholderText(), u"Write about climate change, AI, politics..."_s);
    QCOMPARE(prompt->toPlainText(), u"late trains home"_s);

    // A payload's prompt replaces the text shown.
    view.model()->setPrompt(u"From the graph"_s);
    QCOMPARE(prompt->toPlainText(), u"From the graph"_s);
}

void ExploreViewTest::pickersForKeyboardAndScreenReader()
{
    // A segment is chosen by its checked state: by the mouse, by Space and by the screen
    // reader's toggle action, which checks a segment without a click.
    TestKit::FakeBackend backend;
    Screen screen(backend);
    ExploreView &view = screen.view;
    // Waiting for activation lets setFocus and the key clicks land on the segments.
    QVERIFY(QTest::qWaitForWindowActive(&view));

    auto *full = findShownByAccessibleName<QPushButton>(&view, u"Full Control mode"_s);
    auto *surprise = findShownByAccessibleName<QPushButton>(&view, u"Surprise Me mode"_s);
    auto *guided = findShownByAccessibleName<QPushButton>(&view, u"Guided mode"_s);
    QVERIFY(full && surprise && guided);
    // Guided is the starting mode.
    QVERIFY(guided->isChecked());

    QAccessibleInterface *segment = QAccessible::queryAccessibleInterface(full);
    QVERIFY(segment && segment->actionInterface());
    QVERIFY(segment->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle action checks the segment with no click and the model follows; the key picker
    // showing proves the Full Control controls are in place.
    segment->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(view.model()->creativeMode(), CreativeMode::full);
    QVERIFY(findShownByAccessibleName(&view, u"Musical key filter"_s));

    surprise->setFocus(Qt::TabFocusReason);
    // Space on the focused segment picks it.
    QTest::keyClick(surprise, Qt::Key_Space);
    QCOMPARE(view.model()->creativeMode(), CreativeMode::surprise);
    // The arrows move the choice along the segments.
    QTest::keyClick(surprise, Qt::Key_Right);
    // Right moves from Surprise Me to Guided, the next mode in allCases order.
    QCOMPARE(view.model()->creativeMode(), CreativeMode::guided);
    // The key goes to whatever holds focus now; after Left the focus is back on the Surprise Me
    // segment, so focus follows the choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(view.model()->creativeMode(), CreativeMode::surprise);
    QCOMPARE(QApplication::focusWidget(), surprise);

    // Toggling the chosen segment does not unchoose it; the model's own changes emit nothing back.
    QAccessible::queryAccessibleInterface(surprise)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    QVERIFY(surprise->isChecked());
    QCOMPARE(view.model()->creativeMode(), CreativeMode::surprise);
    view.model()->setCreativeMode(CreativeMode::guided);
    // A change made in the model checks the matching segment and leaves the mode as set.
    QVERIFY(guided->isChecked());
    QCOMPARE(view.model()->creativeMode(), CreativeMode::guided);

    // The source picker likewise.
    backend.results.insert(u"get_source_status"_s,
                           JSONValue::object({{u"total_sources"_s, 1},
                                              {u"total_articles"_s, 3},
                                              {u"total_chunks"_s, 0},
                                              {u"categories"_s, JSONValue::array()}}));
    // Three articles make the source picker show its Articles segment, found by text among the
    // visible buttons.
    QVERIFY(TestKit::run(backend.fetchSourceStatus()));
    QPushButton *articles = nullptr;
    for (QPushButton *button : view.findChildren<QPushButton *>())
        if (button->text() == u"Articles"_s && button->isVisible())
            articles = button;
    QVERIFY(articles);
    QAccessible::queryAccessibleInterface(articles)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    QCOMPARE(view.model()->contentSource(), ContentSource::articles);
}

// Each row lists accessible names in the order Tab must visit them, starting at the mode's own
// segment.
void ExploreViewTest::tabFollowsThePane_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    // Guided ends with both action buttons.
    QTest::newRow("Guided") << int(CreativeMode::guided)
                            << QStringList{u"Guided mode"_s,   u"Song prompt"_s,        u"Person filter"_s,
                                           u"Time period filter"_s, u"Genre filter"_s,  u"Mood filter"_s,
                                           u"Auto-refine toggle"_s, u"Generate Song"_s, u"Add to Queue"_s};
    // The Full Control list stops at the auto-refine toggle; the loop checks only as many widgets
    // as are listed.
    QTest::newRow("Full Control") << int(CreativeMode::full)
                                  << QStringList{u"Full Control mode"_s, u"Song prompt"_s,  u"Person filter"_s,
                                                 u"Time period filter"_s, u"Genre filter"_s, u"Mood filter"_s,
                                                 u"Theme"_s,              u"Minimum BPM"_s, u"Maximum BPM"_s,
                                                 u"Musical key filter"_s, u"Auto-refine toggle"_s};
    // In Surprise Me the queue button comes before the toggle, and the main button comes last.
    QTest::newRow("Surprise Me") << int(CreativeMode::surprise)
                                 << QStringList{u"Surprise Me mode"_s, u"Queue 5 Surprises"_s,
                                                u"Auto-refine toggle"_s, u"Surprise Me"_s};
}

void ExploreViewTest::tabFollowsThePane()
{
    // Tab goes down the left pane in the order it is shown, the prompt first in either mode.
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    // A listed strategy enables Queue 5 Surprises so Tab can reach it; a disabled button takes no
    // focus.
    backend.results.insert(u"list_strategies"_s,
                           JSONValue::array({JSONValue::object({{u"name"_s, u"s"_s},
                                                                {u"label"_s, u"S"_s},
                                                                {u"description"_s, u""_s},
                                                                {u"available"_s, true},
                                                                {u"requires_graph"_s, false}})}));
    QVERIFY(TestKit::run(backend.listStrategies()));
    Screen screen(backend);
    ExploreView &view = screen.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // The row holds the mode as an int, cast back here.
    view.model()->setCreativeMode(CreativeMode(mode));
    auto *segment = findShownByAccessibleName<QPushButton>(&view, names.first());
    segment->setFocus(Qt::TabFocusReason);
    QStringList reached{QApplication::focusWidget()->accessibleName()};
    // Tab is pressed from whatever holds focus until as many names are collected as the row lists,
    // so an extra widget in the chain shows up as a wrong name at its place.
    while (reached.size() < names.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->accessibleName());
    }
    QCOMPARE(reached, names);
}

void ExploreViewTest::surpriseMeDescriptionIsWhole()
{
    TestKit::FakeBackend backend;
    Screen screen(backend);
    screen.view.model()->setCreativeMode(CreativeMode::surprise);
    QLabel *text = nullptr;
    for (QLabel *label : screen.view.findChildren<QLabel *>())
        if (label->text().startsWith(u"The AI will explore"_s) && label->isVisible())
            text = label;
    QVERIFY(text);
    // The label has no width until the layout runs, so the test waits for one.
    QTRY_VERIFY(text->width() > 0);
    // The label is tall enough for every wrapped line, the last one ending in "compelling.".
    QCOMPARE(text->height(), text->heightForWidth(text->width()));
    // At least two line spacings high, so the description does wrap.
    QVERIFY(text->height() >= 2 * text->fontMetrics().lineSpacing());
}

void ExploreViewTest::narrowestPaneCutsNothing()
{
    // The pane dragged as narrow as it goes, in every mode: nothing of it lies past its edge.
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    Screen screen(backend);
    ExploreView &view = screen.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *splitter = view.findChild<QSplitter *>();
    QVERIFY(splitter);
    // The first splitter widget is the scrollable left pane.
    auto *pane = qobject_cast<QScrollArea *>(splitter->widget(0));
    QVERIFY(pane);
    for (const CreativeMode mode : CreativeModes::allCases()) {
        view.model()->setCreativeMode(mode);
        // processEvents lets the new mode's controls lay out before the drag.
        QApplication::processEvents();
        // The handle dragged far to the left with the mouse.
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // A 400-pixel drag to the left goes past the limit, so the pane ends at its narrowest.
        QTest::mouseMove(handle, grip - QPoint(400, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(400, 0));
        QApplication::processEvents();
        // The pane never goes below 280 pixels.
        QVERIFY(pane->width() >= 280);
        // The scroll area's content must fit the viewport's width; QTRY waits for the layout to
        // settle and the message gives both widths.
        QTRY_VERIFY2(pane->widget()->width() <= pane->viewport()->width(),
                     qPrintable(u"%1 in %2"_s.arg(pane->widget()->width()).arg(pane->viewport()->width())));
        for (QWidget *widget : pane->widget()->findChildren<QWidget *>()) {
            // Hidden and zero-width widgets take no visible space and are skipped.
            if (!widget->isVisibleTo(pane->widget()) || widget->width() == 0)
                continue;
            // Each widget's right edge is mapped into viewport coordinates; a failure names its
            // class and accessible name.
            const int right = widget->mapTo(pane->viewport(), QPoint(widget->width(), 0)).x();
            QVERIFY2(right <= pane->viewport()->width(),
                     qPrintable(QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->accessibleName()));
        }
    }
}

void ExploreViewTest::layout()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    // Generate will receive rainSong from the explore call.
    backend.results.insert(u"explore"_s, JSONValue::fromQt(rainSong().toJson()));
    Screen screen(backend);
    ExploreView &view = screen.view;
    // The saved badge is set to last zero milliseconds.
    view.model()->setSavedBadgeDuration(std::chrono::milliseconds(0));

    // The left pane takes its ideal width at the default size.
    auto *modePicker = findShownByAccessibleName(&view, u"Creative mode"_s);
    QTRY_VERIFY(modePicker->width() > 0);
    QWidget *leftPane = modePicker->parentWidget();
    // Climbing from the mode picker to its nearest QScrollArea finds the left pane whatever
    // containers lie between.
    while (leftPane && !qobject_cast<QScrollArea *>(leftPane))
        leftPane = leftPane->parentWidget();
    QVERIFY(leftPane);
    // At 1000 by 700 the left pane is exactly 320 pixels wide.
    QCOMPARE(leftPane->width(), 320);

    // The BPM sliders share the row's width: label, two values and the dash take the rest.
    view.model()->setCreativeMode(CreativeMode::full);
    auto *minimum = findShownByAccessibleName<QSlider>(&view, u"Minimum BPM"_s);
    auto *maximum = findShownByAccessibleName<QSlider>(&view, u"Maximum BPM"_s);
    QVERIFY(minimum && maximum);
    QTRY_VERIFY(minimum->width() > 0);
    QCOMPARE(minimum->width(), maximum->width());
    QWidget *musical = minimum->parentWidget()->parentWidget();
    // Example: in a 300-pixel row the two equal sliders need 90 pixels each, 180 together, to
    // pass.
    QVERIFY2(minimum->width() + maximum->width() >= musical->width() * 0.6,
             qPrintable(u"%1 + %2 of %3"_s.arg(minimum->width()).arg(maximum->width()).arg(musical->width())));

    // The song's action bar stands at the right end of the button row, below the divider,
    // unsqueezed: on the buttons' line when it fits, else on a line of its own.
    QTest::mouseClick(findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s), Qt::LeftButton);
    // The explore result arrives and the result page replaces the placeholder.
    QTRY_COMPARE(rightPane(view), u"resultPane"_s);
    auto *library = findShownByAccessibleName<QPushButton>(&view, u"View in Library"_s);
    auto *chat = findShownByAccessibleName<QPushButton>(&view, u"Continue in Chat"_s);
    auto *actions = view.findChild<SongActionsView *>();
    auto *song = view.findChild<SongView *>();
    auto *row = view.findChild<ResultActionsRow *>();
    QVERIFY(library && chat && actions && song && row);
    // The action bar is a direct child of the row that also holds both buttons.
    QCOMPARE(actions->parentWidget(), row);
    QVERIFY(row->isAncestorOf(library) && row->isAncestorOf(chat));
    // Rectangles in row coordinates let positions be compared whatever the nesting.
    const auto inRow = [row](QWidget *widget) { return QRect(widget->mapTo(row, QPoint()), widget->size()); };
    for (const int width : {1000, 1500}) {
        view.resize(width, 700);
        QTRY_COMPARE(view.width(), width);
        QCoreApplication::processEvents();
        // The left pane stays 320 pixels at either width.
        QCOMPARE(leftPane->width(), 320);
        // The action bar gets at least its size hint, so it is never squeezed.
        QVERIFY(actions->width() >= actions->sizeHint().width());
        QVERIFY(row->geometry().top() >= song->geometry().bottom());
        QVERIFY(inRow(library).right() < inRow(chat).left());
        // The bar's right edge lies within a pixel of 8 pixels in from the row's last column; a
        // 600-pixel row puts it near x 591.
        QVERIFY(qAbs(inRow(actions).right() - (row->width() - 1 - 8)) <= 1);
        // At 1000 pixels the row wraps and puts the bar below the buttons; at 1500 all sit on one
        // line, the bar after Continue in Chat with centres within 2 pixels.
        if (width == 1000) {
            QVERIFY(row->isWrapped());
            QVERIFY(inRow(actions).top() > inRow(library).bottom());
        } else {
            QVERIFY(!row->isWrapped());
            QVERIFY(inRow(chat).right() < inRow(actions).left());
            QVERIFY(qAbs(inRow(actions).center().y() - inRow(library).center().y()) <= 2);
        }
    }
}

void ExploreViewTest::animations_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

void ExploreViewTest::animations()
{
    // Each change animates for the time its value is given, and not at all when the desktop
    // asks for reduced motion; the state (what is shown, what a screen reader finds) is new at once.
    QFETCH(bool, reduced);
    // The override forces reduced motion on or off whatever the desktop says; it is cleared at the
    // end.
    ReducedMotion::setOverride(reduced);
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    // The explore call fails with a timeout, so the first generation ends in the error row.
    backend.failures.insert(u"explore"_s, RPCClientError::Case::timeout);
    Screen screen(backend);
    ExploreView &view = screen.view;
    view.model()->setSavedBadgeDuration(std::chrono::milliseconds(0));
    auto *rightStack = view.findChild<QStackedWidget *>();
    // A ghost is a label left as a direct child during a transition; counting them shows whether
    // an outgoing picture is animating.
    const auto ghosts = [](const QWidget *parent) {
        return parent->findChildren<QLabel *>(u"screenTransitionGhost"_s, Qt::FindDirectChildrenOnly).size();
    };
    // With reduced motion a widget carries no graphics effect and no fade; otherwise a
    // TransitionEffect and a fade of exactly the given duration.
    const auto expect = [reduced](const QWidget *widget, int duration) {
        return reduced ? !widget->graphicsEffect() && fadeDuration(widget) == -1
                       : qobject_cast<TransitionEffect *>(widget->graphicsEffect()) && fadeDuration(widget) == duration;
    };

    // The mode: the new control group fades in, Add to Queue goes and comes.
    view.model()->setCreativeMode(CreativeMode::full);
    QWidget *full = view.findChild<QWidget *>(u"fullControls"_s);
    QVERIFY(full->isVisible());
    // The mode's controls fade in over 300 ms.
    QVERIFY(expect(full, 300));
    auto *queue = TestKit::findByAccessibleName<QPushButton>(&view, u"Add to Queue"_s);
    view.model()->setCreativeMode(CreativeMode::surprise);
    // Add to Queue hides at once in Surprise Me and fades back in Guided.
    QVERIFY(!queue->isVisible());
    view.model()->setCreativeMode(CreativeMode::guided);
    QVERIFY(queue->isVisible());
    QVERIFY(expect(queue, 300));

    // Generating: the spinner and the generating view; the error row after the failure.
    auto *generate = findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s);
    // Holding the explore call keeps generation pending, so the generating state can be inspected.
    backend.held.insert(u"explore"_s);
    QTest::mouseClick(generate, Qt::LeftButton);
    QWidget *spinner = findShownByAccessibleName(&view, u"Generating song"_s);
    QVERIFY(spinner);
    QVERIFY(expect(spinner, 300));
    QCOMPARE(rightPane(view), u"generatingView"_s);
    QVERIFY(expect(rightStack->currentWidget(), 300));
    // The outgoing page leaves one ghost while motion is allowed and none when reduced.
    QCOMPARE(ghosts(rightStack), reduced ? 0 : 1);
    // Releasing the call lets the timeout failure arrive; the error row fades in over 200 ms and
    // the pane returns to the placeholder.
    backend.held.remove(u"explore"_s);
    QTRY_VERIFY(view.model()->error());
    QWidget *errorRow = findShownByAccessibleName(&view, u"Error: Backend request timed out."_s);
    QVERIFY(errorRow);
    QVERIFY(expect(errorRow, 200));
    QCOMPARE(rightPane(view), u"placeholder"_s);

    // Retry is a small button, lower than Generate.
    auto *retry = findShownByAccessibleName<QPushButton>(&view, u"Retry generation"_s);
    // Retry stays lower than Generate yet wide enough for its text plus 8 pixels.
    QVERIFY(retry->height() < findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s)->height());
    QVERIFY(retry->width() >= retry->fontMetrics().horizontalAdvance(retry->text()) + 8);

    // Retry clears the error: gone at once, its picture slides out.
    backend.failures.remove(u"explore"_s);
    // Retry now gets rainSong instead of the failure.
    backend.results.insert(u"explore"_s, JSONValue::fromQt(rainSong().toJson()));
    QTest::mouseClick(findShownByAccessibleName<QPushButton>(&view, u"Retry generation"_s), Qt::LeftButton);
    // The error row hides at once; a ghost in its parent shows its picture sliding out.
    QVERIFY(!errorRow->isVisible());
    QCOMPARE(ghosts(errorRow->parentWidget()), reduced ? 0 : 1);

    // The song and its badge.
    QTRY_VERIFY(view.model()->song());
    QCOMPARE(rightPane(view), u"resultPane"_s);
    // The result page fades over 300 ms and the saved badge over 200 ms.
    QVERIFY(expect(rightStack->currentWidget(), 300));
    QWidget *badge = findShownByAccessibleName(&view, u"Song saved to library"_s);
    QVERIFY(badge);
    QVERIFY(expect(badge, 200));

    // After generation ends the ghosts and the page's effect are removed, so finished transitions
    // leave nothing behind.
    QTRY_VERIFY_WITH_TIMEOUT(!view.model()->isGenerating(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ghosts(rightStack) == 0 && ghosts(errorRow->parentWidget()) == 0, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!rightStack->currentWidget()->graphicsEffect(), 2000);
    // Clearing the override returns motion to the desktop setting for later tests.
    ReducedMotion::setOverride(std::nullopt);
}

void ExploreViewTest::editsReachTheActionBar()
{
    // A song renamed and given new lyrics in the result's song screen: the action bar exports,
    // prints and copies the saved song, not the one that arrived.
    TestSeams seams;
    // The test starts from reset settings.
    TestKit::resetSettings();
    TestKit::FakeBackend backend;
    connectWith(backend, true, std::nullopt);
    backend.results.insert(u"explore"_s, JSONValue::fromQt(rainSong().toJson()));
    Song saved = rainSong();
    saved.title = u"Snowfall"_s;
    saved.structure = QList<SongSection>{{u"verse_1"_s, u"New line"_s}};
    // The update call answers with the edited song, titled Snowfall with "New line", and that
    // answer is what the checks below expect.
    backend.results.insert(u"update_song"_s, JSONValue::fromQt(saved.toJson()));
    backend.results.insert(u"export_song"_s, JSONValue::object({{u"content"_s, u"exported"_s}}));
    Screen screen(backend);
    ExploreView &view = screen.view;
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.model()->setSavedBadgeDuration(std::chrono::milliseconds(0));

    QTest::mouseClick(findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s), Qt::LeftButton);
    QTRY_COMPARE(rightPane(view), u"resultPane"_s);

    // Edit, replace the title, save: the Edit song button returning shows the editor closed, and
    // update_song must have been called.
    QTest::mouseClick(findShownByAccessibleName<QToolButton>(&view, u"Edit song"_s), Qt::LeftButton);
    auto *title = findShownByAccessibleName<QLineEdit>(&view, u"Song title"_s);
    QVERIFY(title);
    title->selectAll();
    QTest::keyClicks(title, u"Snowfall"_s);
    QTest::mouseClick(findShownByAccessibleName<QToolButton>(&view, u"Save changes"_s), Qt::LeftButton);
    QTRY_VERIFY(findShownByAccessibleName<QToolButton>(&view, u"Edit song"_s));
    QVERIFY(backend.methods().contains(u"update_song"_s));

    auto *actions = view.findChild<SongActionsView *>();
    QTest::mouseClick(actions->findChild<QPushButton *>(u"copyLyricsButton"_s), Qt::LeftButton);
    QTest::mouseClick(actions->findChild<QPushButton *>(u"copyJsonButton"_s), Qt::LeftButton);
    // Copying lyrics then JSON records two clipboard entries in that order.
    QCOMPARE(seams.clipboard().copies.size(), 2);
    QVERIFY(seams.clipboard().copies.at(0).contains(u"New line"_s));
    QVERIFY(!seams.clipboard().copies.at(0).contains(u"Old line"_s));
    QVERIFY(seams.clipboard().copies.at(1).contains(u"\"title\":\"Snowfall\""_s));

    QTemporaryDir dir;
    // The file dialog answers with a path in a temporary folder.
    seams.fileDialogs().nextAnswers = {dir.filePath(u"out.txt"_s)};
    actions->findChild<QAction *>(u"exportPlainText"_s)->trigger();
    QTRY_COMPARE(seams.fileDialogs().requests.size(), 1);
    // The suggested file name comes from the saved title plus ".txt".
    QCOMPARE(seams.fileDialogs().requests.at(0).suggestedName, u"Snowfall.txt"_s);

    AppEvents::postPrintSong();
    // Printing through app events makes one job named after the saved title.
    QCOMPARE(seams.printService().jobs.size(), 1);
    QCOMPARE(seams.printService().jobs.at(0).documentName, u"Snowfall"_s);
    // The screen's own song follows the saved edit too.
    QCOMPARE(view.model()->song()->title, std::optional<QString>(u"Snowfall"_s));
}

void ExploreViewTest::generateAgainstStandIn()
{
    TESTKIT_REQUIRE_STAND_IN();
    // The variables are set before backend.start(), so they are in place when it runs.
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
    qputenv("LYRANTIS_TEST_FAST", "1");
    // No canned results are given in passThrough mode; the calls are still recorded in
    // backend.calls and methods().
    TestKit::FakeBackend backend(TestKit::FakeBackend::Mode::passThrough);
    SongGenerationQueue queue;
    // The backend gets the same queue as the view.
    backend.setSongQueue(&queue);
    ExploreView view(&backend, nullptr, &queue, nullptr);
    view.resize(1000, 700);
    view.show();
    backend.start();
    // Up to 30 seconds for the connection and data, then for any automatic ingest to finish.
    QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected() && backend.status() && backend.status()->hasData, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!backend.isAutoIngesting(), 30000);

    auto *generate = findShownByAccessibleName<QPushButton>(&view, u"Generate Song"_s);
    QVERIFY(generate);
    QTRY_VERIFY(generate->isEnabled());
    view.model()->setGenre(u"folk"_s);
    QTest::mouseClick(generate, Qt::LeftButton);
    // Generate is disabled as soon as it is clicked and stays so while the saved badge shows.
    QVERIFY(!generate->isEnabled());
    QVERIFY(shown(&view, u"Generating song"_s));
    QCOMPARE(rightPane(view), u"generatingView"_s);

    // Up to 60 seconds for the song.
    QTRY_VERIFY_WITH_TIMEOUT(view.model()->song(), 60000);
    QCOMPARE(rightPane(view), u"resultPane"_s);
    QVERIFY(shown(&view, u"Song saved to library"_s));
    QVERIFY(!generate->isEnabled());
    // The badge's duration is checked in the model's tests; here it only has to go.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(&view, u"Song saved to library"_s), 10000);
    // Generate is enabled again only once the badge has gone.
    QVERIFY(generate->isEnabled());
    QVERIFY(!view.model()->error());
    // The library was refreshed with list_songs and holds at least one song.
    QVERIFY(backend.methods().contains(u"list_songs"_s));
    QVERIFY(!backend.librarySongs().isEmpty());
    // The first recorded explore call holds only the genre, so the untouched defaults add nothing
    // to its params.
    const auto explore = std::find_if(backend.calls.cbegin(), backend.calls.cend(),
                                      [](const auto &call) { return call.method == u"explore"_s; });
    QVERIFY(explore != backend.calls.cend());
    QCOMPARE(QString::fromUtf8(explore->params->toJson()), u"{\"genre\":\"folk\"}"_s);
    backend.shutdown();
}

TESTKIT_GUI_MAIN(ExploreViewTest)
#include "tst_explore_view.moc"
