// The Queue screen against a scripted backend: adding batches from the picker, the Start rule,
// start and stop, continuous mode with its delay, cancel, remove (also by keyboard and screen
// reader), clear, the genre chips, texts shown whole when they fit, the empty state and the
// animated changes.

#include "bridge/records/BackendStatus.h"
#include "bridge/records/StrategyInfo.h"
#include "generation/AccentFill.h"
#include "generation/FittedText.h"
#include "generation/GenreChip.h"
#include "generation/PendingRemoveButton.h"
#include "generation/ReducedMotion.h"
#include "generation/SongFinishedRow.h"
#include "generation/SongPendingRow.h"
#include "generation/SongQueueView.h"
#include "generation/core/SongGenerationQueue.h"
#include "generation/core/SongQueueRowsModel.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"
#include "support/WidgetFinders.h"
#include "ui/Color.h"
#include "ui/InfoBanner.h"
#include "ui/TextStyles.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using TestKit::findShownByAccessibleName;

namespace {

// True once no animation with an end runs under the widget: every box stands where it ends
// (what loops for good, such as a busy indicator, has no end to wait for).
bool animationsSettled(const QWidget *widget)
{
    // Lists every animation object below the widget. One that is running or paused with a finite
    // totalDuration counts as unsettled; a totalDuration() of -1 marks an endless loop and is
    // ignored.
    const QList<QAbstractAnimation *> animations = widget->findChildren<QAbstractAnimation *>();
    return std::none_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
        return animation->state() != QAbstractAnimation::Stopped && animation->totalDuration() >= 0;
    });
}

// Scripts a status answer and runs fetchStatus to its end; hasData is what Start needs besides a
// connection and a queued job. A failed QVERIFY here returns only from this helper, so the calling
// test goes on after the recorded failure.
void connectWith(TestKit::FakeBackend &backend, bool hasData)
{
    backend.results.insert(u"status"_s,
                           JSONValue::object({{u"chunk_count"_s, 1},
                                              {u"graph_node_count"_s, 0},
                                              {u"graph_edge_count"_s, 0},
                                              {u"has_data"_s, hasData},
                                              {u"has_graph"_s, false},
                                              {u"provider"_s, u"local"_s}}));
    QVERIFY(TestKit::run(backend.fetchStatus()));
}

// A plain entry needs the graph exactly when it is unavailable. An entry with a content type never
// needs the graph and carries content_type, so an unavailable article strategy is unavailable
// without requires_graph.
JSONValue strategy(const QString &name, const QString &label, bool available, const QString &contentType = {})
{
    JSONValue entry = JSONValue::object({{u"name"_s, name},
                                         {u"label"_s, label},
                                         {u"description"_s, u""_s},
                                         {u"available"_s, available},
                                         {u"requires_graph"_s, !available}});
    if (!contentType.isEmpty())
        entry = JSONValue::object({{u"name"_s, name},
                                   {u"label"_s, label},
                                   {u"description"_s, u""_s},
                                   {u"available"_s, available},
                                   {u"requires_graph"_s, false},
                                   {u"content_type"_s, contentType}});
    return entry;
}

// Publishes the list through a real listStrategies call, which the fake records; each use
// therefore adds one entry to backend.methods().
void publishStrategies(TestKit::FakeBackend &backend, const QList<JSONValue> &entries)
{
    JSONValue list = JSONValue::array();
    for (const JSONValue &entry : entries)
        list.append(entry);
    backend.results.insert(u"list_strategies"_s, list);
    QVERIFY(TestKit::run(backend.listStrategies()));
}

// One available story strategy, one that needs the graph, and one unavailable article strategy.
void publishThree(TestKit::FakeBackend &backend)
{
    publishStrategies(backend,
                      {strategy(u"story"_s, u"Story"_s, true), strategy(u"graph"_s, u"Graph Walk"_s, false),
                       strategy(u"news"_s, u"Headlines"_s, false, u"article"_s)});
}

// The texts of the first combo box under the view, which is the strategy picker, in row order.
QStringList pickerTexts(const SongQueueView &view)
{
    auto *picker = view.findChild<QComboBox *>();
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts.append(picker->itemText(i));
    return texts;
}

// setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it is
// emitted by hand as a user's pick would emit it.
void choose(SongQueueView &view, const QString &text)
{
    auto *picker = view.findChild<QComboBox *>();
    const int row = picker->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    picker->setCurrentIndex(row);
    Q_EMIT picker->activated(row);
}

// Fails when no shown button has that accessible name or when the button is disabled, so a click
// never silently does nothing.
void click(const QWidget *root, const QString &accessibleName)
{
    auto *button = findShownByAccessibleName<QAbstractButton>(root, accessibleName);
    QVERIFY2(button, qPrintable(accessibleName));
    QVERIFY2(button->isEnabled(), qPrintable(accessibleName));
    button->click();
}

// isVisibleTo asks whether the box would show along with the view, whether or not the window
// itself is on screen; a box is matched by the start of its title or of its accessible name.
bool boxShown(const SongQueueView &view, const QString &titleStart)
{
    for (QGroupBox *box : view.findChildren<QGroupBox *>())
        if (box->isVisibleTo(&view)
            && (box->title().startsWith(titleStart) || box->accessibleName().startsWith(titleStart)))
            return true;
    return false;
}

// Only the first box whose title starts with "Pending" is looked at. A hidden box and a missing
// box both give an empty string, which the tests read as the box being gone.
QString pendingTitle(const SongQueueView &view)
{
    for (QGroupBox *box : view.findChildren<QGroupBox *>())
        if (box->title().startsWith(u"Pending"_s))
            return box->isVisibleTo(&view) ? box->title() : QString();
    return {};
}

// One string per row of the list's model for the given role, by default the text a screen reader
// hears.
QStringList rowTexts(QListView *list, int role = Qt::AccessibleTextRole)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, 0).data(role).toString());
    return texts;
}

// Exact text match on labels that would show along with root.
bool labelShown(const QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    return false;
}

// Every accessibility interface under `root` with this role and name, depth first.
QList<QAccessibleInterface *> accessibleByName(QAccessibleInterface *root, QAccessible::Role role,
                                               const QString &name)
{
    // Walks the tree depth first. An invisible node is not counted, but its children are still
    // searched, and a null root ends that branch.
    QList<QAccessibleInterface *> found;
    if (!root)
        return found;
    if (root->role() == role && root->text(QAccessible::Name) == name && !root->state().invisible)
        found.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        found += accessibleByName(root->child(i), role, name);
    return found;
}

// The shown chips in child order, which the tests read as All first and then the genres.
QList<GenreChip *> shownChips(const SongQueueView &view)
{
    QList<GenreChip *> found;
    for (GenreChip *chip : view.findChildren<GenreChip *>())
        if (chip->isVisibleTo(&view))
            found.append(chip);
    return found;
}

// The relative luminance of a colour, for contrast ratios.
double luminance(const QColor &color)
{
    // Linearises each sRGB channel, then weights the channels. White gives 1.0, so contrast with
    // white text is 1.05 / (L + 0.05), and a ratio of 4.5 needs L of about 0.183 or less.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A job made directly in a finished state and never run. Its strategy is the lower-cased label,
// and its title stays empty unless one is given.
SongGenerationJob finishedJob(const QString &label, SongJobStatus status, std::optional<QString> title = {})
{
    SongGenerationJob job;
    job.strategy = label.toLower();
    job.strategyLabel = label;
    job.status = std::move(status);
    job.songTitle = std::move(title);
    return job;
}

} // namespace

// Each test builds its own FakeBackend, queue and SongQueueView; most resize and show the view
// first so that layout checks have real geometry.
class SongQueueViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startRule_data();
    void startRule();
    void pickerAndAddButtons();
    void strategiesRequestedOnShowWhileEmpty();
    void startStopAndCancel();
    void continuousModePicksANewJob();
    void removeAndClear();
    void removeByKeyboardAndScreenReader();
    void startAndStopKeepTheFocus();
    void removeNamesTellRowsOfOneSetupApart();
    void removeButtonsOverTheirRows();
    void genreChips();
    void genreChipLook();
    void genreFilterWithNoPendingSongSaysSo();
    void textsShownWhole_data();
    void textsShownWhole();
    void cancelledRowShowsTheWholeWord();
    void emptyState();
    void longJobNameStaysInsideThePane();
    void animations();
    void goingBoxesCoverNothingBelow();
};

// Each row sets the connection, the data, the number of queued rock jobs and the filter, and says
// whether Start should be enabled.
void SongQueueViewTest::startRule_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("filter"); // a genre filter; empty for none
    QTest::addColumn<bool>("start");

    QTest::newRow("disconnected") << false << false << 2 << QString() << false;
    QTest::newRow("connected, no data") << true << false << 2 << QString() << false;
    QTest::newRow("nothing queued") << true << true << 0 << QString() << false;
    QTest::newRow("ready") << true << true << 1 << QString() << true;
    QTest::newRow("filter hides every queued job") << true << true << 2 << u"jazz"_s << true;
}

// Start is enabled only when the backend is connected, has data and has a job queued. A genre
// filter that hides every queued job still leaves Start enabled.
void SongQueueViewTest::startRule()
{
    QFETCH(bool, connected);
    QFETCH(bool, hasData);
    QFETCH(int, queued);
    QFETCH(QString, filter);
    QFETCH(bool, start);

    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // Connecting after the view is shown checks that the view follows status changes, not only the
    // state it had when built.
    if (connected)
        connectWith(backend, hasData);
    // Every queued job is rock, so the "jazz" filter hides them all.
    for (int i = 0; i < queued; ++i)
        queue.enqueue(u"s"_s, u"S"_s, {{u"genre"_s, u"rock"_s}});
    if (!filter.isEmpty())
        queue.setGenreFilter(filter);

    // Idle shows Start and no Stop. The three Add buttons are enabled in every row, even while
    // disconnected.
    auto *startButton = findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s);
    QVERIFY(startButton);
    QCOMPARE(startButton->isEnabled(), start);
    QCOMPARE(startButton->accessibleDescription(), u"Begin processing songs in the queue"_s);
    QVERIFY(!findShownByAccessibleName(&view, u"Stop Queue"_s));
    for (const QString &add : {u"Add 1 song"_s, u"Add 5 songs"_s, u"Add 10 mixed songs"_s})
        QVERIFY(findShownByAccessibleName(&view, add)->isEnabled());
    // A filter that hides every queued job leaves the box up, saying so.
    QCOMPARE(boxShown(view, u"Pending"_s), queued > 0);
    QCOMPARE(view.findChild<QLabel *>(u"pendingFilterEmpty"_s)->isVisibleTo(&view), queued > 0 && !filter.isEmpty());
    // The empty state shows only when nothing is queued, not when a filter hides the queued jobs.
    QCOMPARE(labelShown(&view, u"No songs in queue"_s), queued == 0);
}

void SongQueueViewTest::pickerAndAddButtons()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.show();
    // Before any strategy list arrives, the picker holds only Random.
    QCOMPARE(pickerTexts(view), QStringList{u"Random"_s});
    click(&view, u"Add 1 song"_s); // Random with no strategies adds nothing
    QVERIFY(queue.jobs().isEmpty());

    publishStrategies(backend,
                      {strategy(u"story"_s, u"Story"_s, true), strategy(u"graph"_s, u"Graph Walk"_s, false),
                       strategy(u"news"_s, u"Headlines"_s, false, u"article"_s),
                       strategy(u"odd"_s, u"Odd Kind"_s, true, u"poems"_s)});
    // Plain strategies sit under "Conversations" in list order, including "Odd Kind", whose
    // content type is "poems"; article strategies follow under "Articles". Only Graph Walk, which
    // has requires_graph, carries "(needs graph)"; the unavailable Headlines does not.
    QCOMPARE(pickerTexts(view),
             (QStringList{u"Random"_s, u"Conversations"_s, u"Story"_s, u"Graph Walk (needs graph)"_s, u"Odd Kind"_s,
                          u"Articles"_s, u"Headlines"_s}));
    auto *banner = view.findChild<InfoBanner *>();
    QVERIFY(!banner->isVisibleTo(&view));

    // An unavailable article strategy: the banner, and five jobs with the article parameter.
    choose(view, u"Headlines"_s);
    // Headlines is unavailable, so the banner shows the graph message even though its entry does
    // not set requires_graph.
    QCOMPARE(view.selectedStrategy(), u"news"_s);
    QVERIFY(banner->isVisibleTo(&view));
    QCOMPARE(banner->message(),
             u"This strategy requires the knowledge graph. Run 'Analyze & Build Graph' in Settings first."_s);
    // Each of the five jobs takes the strategy's content type as its content_type parameter.
    click(&view, u"Add 5 songs"_s);
    QCOMPARE(queue.jobs().size(), 5);
    for (const SongGenerationJob &job : queue.jobs()) {
        QCOMPARE(job.strategy, u"news"_s);
        QCOMPARE(job.strategyLabel, u"Headlines"_s);
        QCOMPARE(job.parameters, (QMap<QString, QString>{{u"content_type"_s, u"article"_s}}));
    }
    QCOMPARE(pendingTitle(view), u"Pending (5)"_s);

    // Mixed ignores the choice: random available strategies without parameters.
    click(&view, u"Add 10 mixed songs"_s);
    // Mixed picks only the available strategies, story and odd, whatever is chosen in the picker.
    QCOMPARE(queue.jobs().size(), 15);
    for (qsizetype i = 5; i < 15; ++i) {
        QVERIFY(queue.jobs().at(i).parameters.isEmpty());
        QVERIFY(QStringList({u"story"_s, u"odd"_s}).contains(queue.jobs().at(i).strategy));
    }

    // An unavailable conversation strategy is still queued.
    choose(view, u"Graph Walk (needs graph)"_s);
    // Graph Walk is unavailable too, yet Add still queues it, with no parameters since it has no
    // content type.
    QVERIFY(banner->isVisibleTo(&view));
    click(&view, u"Add 1 song"_s);
    QCOMPARE(queue.jobs().size(), 16);
    QCOMPARE(queue.jobs().last().strategy, u"graph"_s);
    QVERIFY(queue.jobs().last().parameters.isEmpty());

    // The chosen name leaves the list: it stays chosen, the banner goes, Add adds nothing.
    publishStrategies(backend, {strategy(u"story"_s, u"Story"_s, true)});
    // With the new list lacking graph, the picker keeps "graph" chosen, the banner hides, and Add
    // queues nothing for a name no longer listed.
    QCOMPARE(view.selectedStrategy(), u"graph"_s);
    QVERIFY(!banner->isVisibleTo(&view));
    click(&view, u"Add 5 songs"_s);
    QCOMPARE(queue.jobs().size(), 16);
}

void SongQueueViewTest::strategiesRequestedOnShowWhileEmpty()
{
    TestKit::FakeBackend backend;
    // The answer is an empty list, so the view's strategy list stays empty.
    backend.results.insert(u"list_strategies"_s, JSONValue::array());
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.show();
    // Showing the view while it has no strategies asks the backend for them.
    QTRY_COMPARE(backend.methods(), QStringList{u"list_strategies"_s});
    view.hide();
    view.show(); // still empty: asked again
    QTRY_COMPARE(backend.methods().size(), 2);

    // publishThree itself makes the third call. Once strategies exist, showing the view again asks
    // nothing, and the 20 ms wait gives an unwanted request time to appear.
    publishThree(backend);
    view.hide();
    view.show();
    QTest::qWait(20);
    QCOMPARE(backend.methods().size(), 3); // only the list published above
}

void SongQueueViewTest::startStopAndCancel()
{
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    publishThree(backend);
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // The detail stack swaps between the idleDetail and activeDetail pages as processing starts
    // and stops.
    auto *detail = view.findChild<QStackedWidget *>();
    QCOMPARE(detail->currentWidget()->objectName(), u"idleDetail"_s);

    choose(view, u"Story"_s);
    click(&view, u"Add 5 songs"_s);
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"song-1"_s}, {u"title"_s, u"Blue"_s}}));
    // Explore is held, so the first job stays generating while the view is checked.
    backend.held.insert(u"explore"_s);
    click(&view, u"Start Queue"_s);
    // Processing starts within the click, but the active job appears only once the loop has taken
    // it.
    QVERIFY(queue.isProcessing());
    QTRY_VERIFY(queue.activeJob().has_value());
    QVERIFY(findShownByAccessibleName(&view, u"Stop Queue"_s));
    QVERIFY(!findShownByAccessibleName(&view, u"Start Queue"_s));
    QVERIFY(boxShown(view, u"Generating"_s));
    // The running job has left Pending: five were added and four are shown.
    QCOMPARE(pendingTitle(view), u"Pending (4)"_s);
    QCOMPARE(detail->currentWidget()->objectName(), u"activeDetail"_s);

    // 0.456 shows as "45%": the percentage is cut, not rounded, since rounding would give 46. The
    // message is shown as plain text, so its tags appear literally.
    queue.updateActiveJobProgress(0.456, QString(), u"Writing <b>verse</b>"_s);
    QVERIFY(labelShown(&view, u"45%"_s));
    QVERIFY(labelShown(&view, u"Writing <b>verse</b>"_s));
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == u"Writing <b>verse</b>"_s)
            QCOMPARE(label->textFormat(), Qt::PlainText);
    queue.updateActiveJobProgress(1, QString(), QString());
    QVERIFY(labelShown(&view, u"100%"_s));

    // Stop: the running job is cancelled, Start comes back.
    click(&view, u"Stop Queue"_s);
    // Stop cancels the running job, which moves to the finished list as "Cancelled: Story".
    QVERIFY(!queue.isProcessing());
    QVERIFY(findShownByAccessibleName(&view, u"Start Queue"_s));
    QVERIFY(!boxShown(view, u"Generating"_s));
    QCOMPARE(detail->currentWidget()->objectName(), u"idleDetail"_s);
    QCOMPARE(rowTexts(view.finishedList()), QStringList{u"Cancelled: Story"_s});

    // The Generating box's cancel stops processing too, and ends continuous mode.
    queue.setContinuousMode(true);
    // Two jobs are now out of Pending, the cancelled one and the new running one, which leaves
    // three.
    click(&view, u"Start Queue"_s);
    QTRY_VERIFY(queue.activeJob().has_value());
    QCOMPARE(pendingTitle(view), u"Pending (3)"_s);
    auto *cancel = view.findChild<QToolButton *>(u"cancelActiveJob"_s);
    QVERIFY(cancel && cancel->isVisibleTo(&view));
    cancel->click();
    QVERIFY(!queue.isProcessing());
    // The Generating box's cancel turns continuous mode off as well as stopping, and the cancel
    // button hides with its box.
    QVERIFY(!queue.continuousMode());
    QVERIFY(!cancel->isVisibleTo(&view));
    QCOMPARE(rowTexts(view.finishedList()), (QStringList{u"Cancelled: Story"_s, u"Cancelled: Story"_s}));

    // Released, the rest runs to the end.
    // The two stopped requests were saved all the same: their rows say so.
    backend.held.clear();
    // With nothing held, both stopped requests answer with "Blue", so their cancelled rows take
    // the saved-anyway text while the three remaining jobs complete.
    click(&view, u"Start Queue"_s);
    QTRY_VERIFY(!queue.isProcessing());
    const QString savedAnyway = u"Cancelled: Story, the song \u201CBlue\u201D was already saved to your library"_s;
    QTRY_COMPARE(rowTexts(view.finishedList()),
                 (QStringList{savedAnyway, savedAnyway, u"Completed: Blue"_s, u"Completed: Blue"_s,
                              u"Completed: Blue"_s}));
    // All five finished rows count, the cancelled ones included. With nothing queued, the Pending
    // box hides and Start is disabled.
    QVERIFY(labelShown(&view, u"Completed (5)"_s));
    QVERIFY(pendingTitle(view).isEmpty());
    QVERIFY(!findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s)->isEnabled());
}

void SongQueueViewTest::continuousModePicksANewJob()
{
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    publishThree(backend);
    SongGenerationQueue queue;
    // The delay is set before the view exists, so the slider must read the queue's value when it
    // is built.
    queue.setDelayBetweenSongs(12);
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();

    auto *toggle = findShownByAccessibleName<QCheckBox>(&view, u"Continuous Mode"_s);
    QVERIFY(toggle);
    QCOMPARE(toggle->toolTip(), u"Keep generating songs until stopped"_s);
    // The delay slider shows only while continuous mode is on.
    QVERIFY(!findShownByAccessibleName(&view, u"Delay between songs"_s));
    toggle->click();
    QVERIFY(queue.continuousMode());
    QVERIFY(!queue.isProcessing()); // switching on starts nothing
    auto *slider = findShownByAccessibleName<QSlider>(&view, u"Delay between songs"_s);
    QVERIFY(slider);
    QCOMPARE(slider->value(), 12); // the queue's own delay
    QVERIFY(labelShown(&view, u"12s"_s));
    // A screen reader reads the delay in seconds, not a bare number.
    QAccessibleInterface *delay = QAccessible::queryAccessibleInterface(slider);
    QCOMPARE(delay->role(), QAccessible::Slider);
    QCOMPARE(delay->text(QAccessible::Value), u"12 seconds"_s);
    slider->setFocus(Qt::TabFocusReason);
    // Left lowers the slider by one and writes 11 seconds back to the queue; the accessible value
    // follows.
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(queue.delayBetweenSongs(), 11.0);
    QCOMPARE(delay->text(QAccessible::Value), u"11 seconds"_s);
    QCOMPARE(delay->valueInterface()->currentValue().toInt(), 11);
    // Setting the value from code writes it to the queue as well.
    slider->setValue(3);
    QCOMPARE(queue.delayBetweenSongs(), 3.0);
    QVERIFY(labelShown(&view, u"3s"_s));

    // With a short delay the queue refills itself once the last job is done.
    queue.setDelayBetweenSongs(0.05);
    // A delay under a second shows as 1 on the slider.
    QCOMPARE(slider->value(), 1);
    backend.results.insert(u"explore"_s, JSONValue::object({{u"id"_s, u"song-1"_s}, {u"title"_s, u"Blue"_s}}));
    choose(view, u"Story"_s);
    click(&view, u"Add 1 song"_s);
    click(&view, u"Start Queue"_s);
    // One job was added by hand, so three jobs or more mean continuous mode has added at least
    // two; at least two have finished.
    QTRY_VERIFY(queue.jobs().size() >= 3);
    QVERIFY(view.finishedList()->model()->rowCount() >= 2);
    QVERIFY(queue.isProcessing());
    // The progress bars say what they measure.
    for (QProgressBar *bar : view.findChildren<QProgressBar *>())
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), u"Generation progress"_s);
    QVERIFY(!view.findChildren<QProgressBar *>().isEmpty());
    // Stop ends continuous mode, unchecks the toggle and hides the delay slider with it.
    click(&view, u"Stop Queue"_s);
    QVERIFY(!queue.continuousMode());
    QVERIFY(!toggle->isChecked());
    QVERIFY(!findShownByAccessibleName(&view, u"Delay between songs"_s));
}

void SongQueueViewTest::removeAndClear()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // Seven jobs in all: three queued, then four finished ones added in one call.
    const QUuid first = queue.enqueue(u"a"_s, u"Alpha"_s, {}).id;
    const QUuid second = queue.enqueue(u"b"_s, u"Beta"_s, {{u"genre"_s, u"hip hop"_s}}).id;
    queue.enqueue(u"c"_s, u"Gamma"_s, {});
    QVERIFY(queue.enqueue(QList<SongGenerationJob>{
        finishedJob(u"Done"_s, SongJobStatus::completed(), u"Blue Night"_s),
        finishedJob(u"Untitled"_s, SongJobStatus::completed()),
        finishedJob(u"Broken"_s, SongJobStatus::failed(u"Model <b>crashed</b>\nsecond line"_s)),
        finishedJob(u"Stopped"_s, SongJobStatus::cancelled())}));

    QListView *pending = view.pendingList();
    // A pending row reads "Pending: <label>", plus ", genre: <genre>" exactly as given when the
    // job has a genre.
    QCOMPARE(rowTexts(pending),
             (QStringList{u"Pending: Alpha"_s, u"Pending: Beta, genre: hip hop"_s, u"Pending: Gamma"_s}));
    // Finished rows read the status and then the title, or for a failure the label and the error
    // text as it stands, markup and line break included.
    QCOMPARE(rowTexts(view.finishedList()),
             (QStringList{u"Completed: Blue Night"_s, u"Completed: Untitled"_s,
                          u"Failed: Broken, Model <b>crashed</b>\nsecond line"_s, u"Cancelled: Stopped"_s}));
    // The failed row's tooltip carries the error with its markup escaped, so no tag renders; a
    // completed row has no tooltip.
    const QString tip = view.finishedList()->model()->index(2, 0).data(Qt::ToolTipRole).toString();
    QVERIFY(tip.contains(u"Model &lt;b&gt;crashed&lt;/b&gt;"_s));
    QVERIFY(!tip.contains(u"<b>"_s));
    QVERIFY(view.finishedList()->model()->index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(labelShown(&view, u"Completed (4)"_s));

    // The remove button of the second row.
    const QRect row = pending->visualRect(pending->model()->index(1, 0));
    // The remove spot is where SongPendingRow paints it for row 1; the pointer hovers there before
    // clicking, as a user's would.
    QVERIFY(row.height() > 0);
    const QPoint button = SongPendingRow::removeButtonRect(row).center();
    QTest::mouseMove(pending->viewport(), button);
    QTest::mouseClick(pending->viewport(), Qt::LeftButton, {}, button);
    // Beta is gone, leaving six of the seven jobs.
    QCOMPARE(queue.jobs().size(), 6);
    for (const SongGenerationJob &job : queue.jobs())
        QVERIFY(job.id != second);
    QCOMPARE(pendingTitle(view), u"Pending (2)"_s);
    // A click elsewhere on a row removes nothing.
    const QRect firstRow = pending->visualRect(pending->model()->index(0, 0));
    // A click near the row's top left, outside the remove spot, removes nothing, and Alpha stays
    // first.
    QTest::mouseClick(pending->viewport(), Qt::LeftButton, {}, firstRow.topLeft() + QPoint(10, 3));
    QCOMPARE(pendingTitle(view), u"Pending (2)"_s);
    QCOMPARE(queue.jobs().first().id, first);

    auto *clear = findShownByAccessibleName<QPushButton>(&view, u"Clear completed"_s);
    QVERIFY(clear);
    QCOMPARE(clear->toolTip(), u"Remove completed items from list — songs are already saved to Library"_s);
    // Clear removes all four finished jobs and leaves the two pending ones.
    clear->click();
    QCOMPARE(view.finishedList()->model()->rowCount(), 0);
    QCOMPARE(queue.jobs().size(), 2);
    QCOMPARE(pendingTitle(view), u"Pending (2)"_s);

    // With the last two pending jobs removed, the empty state shows and the Pending box hides.
    queue.removeJob(first);
    queue.removeJob(queue.jobs().first().id);
    QVERIFY(labelShown(&view, u"No songs in queue"_s));
    QVERIFY(pendingTitle(view).isEmpty());
}

void SongQueueViewTest::removeByKeyboardAndScreenReader()
{
    // Each pending row has a real "Remove from queue" button: Tab reaches it in row order,
    // Space presses it, and a screen reader finds and presses it in the accessibility tree.
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // An active window is needed for Tab and Space to move the focus and press buttons.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QUuid alpha = queue.enqueue(u"a"_s, u"Alpha"_s, {}).id;
    const QUuid beta = queue.enqueue(u"b"_s, u"Beta"_s, {}).id;
    const QUuid gamma = queue.enqueue(u"c"_s, u"Gamma"_s, {}).id;
    const QUuid delta = queue.enqueue(u"d"_s, u"Delta"_s, {}).id;
    QCOMPARE(pendingTitle(view), u"Pending (4)"_s);

    // Tab from the control before the list reaches the first row's button.
    auto *continuous = findShownByAccessibleName<QCheckBox>(&view, u"Continuous Mode"_s);
    // Tab from Continuous Mode lands on the first row's remove button, so the buttons come right
    // after it in tab order.
    continuous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(continuous, Qt::Key_Tab);
    auto *first = qobject_cast<PendingRemoveButton *>(QApplication::focusWidget());
    QVERIFY2(first, QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->accessibleName()) : "none");
    QCOMPARE(first->accessibleName(), u"Remove Alpha from queue"_s);
    QCOMPARE(first->accessibleDescription(), u"Remove this song from the pending queue"_s);
    QCOMPARE(first->jobId(), alpha);
    // It sits over the first row's remove spot.
    QListView *pending = view.pendingList();
    const QRect spot = SongPendingRow::removeButtonRect(pending->visualRect(pending->model()->index(0, 0)));
    // The button's top left must match the painted remove spot mapped into the button's parent;
    // QTRY gives the placement time to follow the layout.
    QTRY_COMPARE(first->geometry().topLeft(), pending->viewport()->mapTo(first->parentWidget(), spot.topLeft()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(qobject_cast<PendingRemoveButton *>(QApplication::focusWidget())->jobId(), beta);
    // Space presses Beta's button, and the focus then moves to the button of the row that takes
    // its place, Gamma's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(pendingTitle(view), u"Pending (3)"_s);
    QVERIFY(std::none_of(queue.jobs().cbegin(), queue.jobs().cend(),
                         [&](const SongGenerationJob &job) { return job.id == beta; }));
    // The focus stays on the remove buttons, now the next row's.
    QCOMPARE(qobject_cast<PendingRemoveButton *>(QApplication::focusWidget())->jobId(), gamma);

    // The screen reader's view: one pressable button per row, each naming its song.
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&view);
    // After Beta's removal, each remaining song has exactly one Button node carrying its name.
    for (const QString &song : {u"Alpha"_s, u"Gamma"_s, u"Delta"_s})
        QCOMPARE(accessibleByName(root, QAccessible::Button, u"Remove %1 from queue"_s.arg(song)).size(), 1);
    QList<QAccessibleInterface *> buttons =
        accessibleByName(root, QAccessible::Button, u"Remove Delta from queue"_s);
    QCOMPARE(buttons.size(), 1);
    QVERIFY(buttons.last()->actionInterface());
    QVERIFY(buttons.last()->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through the accessibility interface removes Delta; Alpha stays first.
    buttons.last()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(pendingTitle(view), u"Pending (2)"_s);
    QVERIFY(std::none_of(queue.jobs().cbegin(), queue.jobs().cend(),
                         [&](const SongGenerationJob &job) { return job.id == delta; }));
    QCOMPARE(queue.jobs().first().id, alpha);

    // The pointer passes through the buttons to the row, which paints its own button.
    QVERIFY(first->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void SongQueueViewTest::removeButtonsOverTheirRows()
{
    // Enough rows that the pane scrolls: each keyboard button still sits over its row's painted
    // remove spot, inside the list's viewport.
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    // The view is only 420 pixels high for 30 rows, so the pane must scroll.
    view.resize(1000, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 30; ++i)
        queue.enqueue(u"s"_s, u"Song %1"_s.arg(i + 1), {});
    QListView *pending = view.pendingList();
    // There is one remove button per row, each a child of the list's parent.
    const QList<PendingRemoveButton *> buttons = pending->parentWidget()->findChildren<PendingRemoveButton *>();
    QCOMPARE(buttons.size(), 30);
    auto scrollBarShows = [&] {
        for (const QScrollBar *bar : view.findChildren<QScrollBar *>()) {
            if (bar->orientation() == Qt::Vertical && bar->isVisible())
                return true;
        }
        return false;
    };
    QTRY_VERIFY(scrollBarShows());
    for (int row = 0; row < 30; ++row) {
        QPointer<PendingRemoveButton> button = buttons.at(row);
        const QModelIndex index = pending->model()->index(row, 0);
        const auto spot = [&] {
            return QRect(pending->viewport()->mapFrom(button->parentWidget(), button->pos()), button->size());
        };
        // For every row, the button matches the remove spot of the row as shownRow places it in
        // the viewport, and the button lies wholly inside the viewport.
        QTRY_COMPARE(spot(), SongPendingRow::removeButtonRect(
                                 SongPendingRow::shownRow(pending->visualRect(index), pending->viewport())));
        QTRY_VERIFY(pending->viewport()->rect().contains(spot()));
    }
    // A click where a button sits (it lets the pointer through) removes that row's song.
    const QUuid firstJob = queue.jobs().first().id;
    const QRect first = buttons.first()->geometry();
    // The click goes to the viewport at the first button's centre; the button lets the pointer
    // through, so the row underneath handles it.
    QTest::mouseClick(pending->viewport(), Qt::LeftButton, {},
                      pending->viewport()->mapFrom(buttons.first()->parentWidget(), first.center()));
    QTRY_COMPARE(queue.jobs().size(), 29);
    QVERIFY(queue.jobs().first().id != firstJob);
}

void SongQueueViewTest::genreChips()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // With no genres queued, the filter box stays hidden.
    QVERIFY(!boxShown(view, u"Filter by Genre"_s));
    queue.enqueue(u"a"_s, u"Alpha"_s, {{u"genre"_s, u"rock"_s}});
    queue.enqueue(u"b"_s, u"Beta"_s, {{u"genre"_s, u"Hip HOP"_s}});
    queue.enqueue(u"c"_s, u"Gamma"_s, {});
    queue.enqueue(u"d"_s, u"Delta"_s, {{u"genre"_s, u"r&b"_s}});
    // The finished job has no genre; the box shows because the pending jobs have genres.
    QVERIFY(queue.enqueue(finishedJob(u"Done"_s, SongJobStatus::completed(), u"Blue"_s)));
    QVERIFY(boxShown(view, u"Filter by Genre"_s));

    QList<GenreChip *> found = shownChips(view);
    QStringList chips;
    for (GenreChip *chip : std::as_const(found))
        chips.append(chip->label());
    // The chips show All, then each genre once in alphabetical order with each word capitalised:
    // "Hip HOP" gives "Hip Hop" and "r&b" gives "R&b". The genreless job adds no chip, and rock,
    // queued first, comes last.
    QCOMPARE(chips, (QStringList{u"All"_s, u"Hip Hop"_s, u"R&b"_s, u"Rock"_s}));
    QVERIFY(found.at(0)->isChecked());
    // A screen reader reads "R&b", not a mnemonic.
    QCOMPARE(QAccessible::queryAccessibleInterface(found.at(2))->text(QAccessible::Name), u"R&b"_s);
    // The "&" is not taken as a mnemonic, so the chip has no shortcut.
    QVERIFY(found.at(2)->shortcut().isEmpty());

    // The mouse.
    QTest::mouseClick(found.at(3), Qt::LeftButton);
    // The filter takes the lower-cased genre.
    QCOMPARE(queue.genreFilter(), std::optional<QString>(u"rock"_s));
    QVERIFY(!found.at(0)->isChecked());
    QVERIFY(found.at(3)->isChecked());
    QCOMPARE(rowTexts(view.pendingList()), QStringList{u"Pending: Alpha, genre: rock"_s});
    QCOMPARE(pendingTitle(view), u"Pending (1)"_s);
    // Only pending rows are filtered; the finished row stays.
    QCOMPARE(view.finishedList()->model()->rowCount(), 1); // not narrowed

    // The keyboard: Tab reaches the chosen chip, the arrows choose another.
    auto *continuous = findShownByAccessibleName<QCheckBox>(&view, u"Continuous Mode"_s);
    continuous->setFocus(Qt::TabFocusReason);
    // Tab reaches only the checked chip. Left then moves both the focus and the choice to the chip
    // before it, and Tab leaves the chip group.
    QTest::keyClick(continuous, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), found.at(3));
    QTest::keyClick(found.at(3), Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), found.at(2));
    QCOMPARE(queue.genreFilter(), std::optional<QString>(u"r&b"_s));
    QTest::keyClick(found.at(2), Qt::Key_Tab);
    QVERIFY(!qobject_cast<GenreChip *>(QApplication::focusWidget()));

    // The screen reader's toggle.
    QAccessibleInterface *hipHop = QAccessible::queryAccessibleInterface(found.at(1));
    // Each chip is a radio button to assistive tools, with a toggle action.
    QCOMPARE(hipHop->role(), QAccessible::RadioButton);
    QVERIFY(hipHop->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    QVERIFY(!hipHop->state().checked);
    hipHop->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(queue.genreFilter(), std::optional<QString>(u"hip hop"_s));
    QVERIFY(hipHop->state().checked);
    // The row keeps the genre as it was queued, "Hip HOP", though the filter is lower case.
    QCOMPARE(rowTexts(view.pendingList()), QStringList{u"Pending: Beta, genre: Hip HOP"_s});
    // Toggling the chosen chip leaves it chosen.
    hipHop->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(queue.genreFilter(), std::optional<QString>(u"hip hop"_s));

    // All clears the filter to nullopt, and all four pending jobs show again.
    QTest::mouseClick(found.at(0), Qt::LeftButton);
    QCOMPARE(queue.genreFilter(), std::nullopt);
    QCOMPARE(pendingTitle(view), u"Pending (4)"_s);

    // A filter set elsewhere shows on the chips without choosing anything back.
    queue.setGenreFilter(u"rock"_s);
    // The Rock chip turns checked without sending the filter back or changing it.
    QVERIFY(found.at(3)->isChecked());
    QCOMPARE(queue.genreFilter(), std::optional<QString>(u"rock"_s));
}

void SongQueueViewTest::genreFilterWithNoPendingSongSaysSo()
{
    // The last rock song removed while Rock is chosen: the Pending box stays and says why it
    // is empty while the other songs wait.
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // Three pending jobs: rock, jazz and one without a genre. The chips read All, Jazz, Rock, so
    // Rock is at index 2.
    queue.enqueue(u"a"_s, u"Alpha"_s, {{u"genre"_s, u"rock"_s}});
    queue.enqueue(u"b"_s, u"Beta"_s, {{u"genre"_s, u"jazz"_s}});
    queue.enqueue(u"c"_s, u"Gamma"_s, {});
    QList<GenreChip *> chips = shownChips(view);
    QCOMPARE(chips.at(2)->label(), u"Rock"_s);
    QTest::mouseClick(chips.at(2), Qt::LeftButton);
    QCOMPARE(pendingTitle(view), u"Pending (1)"_s);
    // While a rock job is listed, the note stays hidden.
    QVERIFY(!labelShown(&view, u"No pending songs in \u201CRock\u201D. 2 songs wait in other genres."_s));

    QListView *pending = view.pendingList();
    const QPoint button = SongPendingRow::removeButtonRect(pending->visualRect(pending->model()->index(0, 0))).center();
    QTest::mouseMove(pending->viewport(), button);
    QTest::mouseClick(pending->viewport(), Qt::LeftButton, {}, button);
    // With the only rock job removed, the filter matches nothing though two jobs still wait. The
    // box stays, titled "Pending (0)", and the note counts the two.
    QCOMPARE(queue.pendingJobs().size(), 2);
    QCOMPARE(pendingTitle(view), u"Pending (0)"_s);
    QVERIFY(labelShown(&view, u"No pending songs in \u201CRock\u201D. 2 songs wait in other genres."_s));

    // All again: the songs are listed, the note goes.
    QTest::mouseClick(shownChips(view).at(0), Qt::LeftButton);
    QCOMPARE(pendingTitle(view), u"Pending (2)"_s);
    QVERIFY(!labelShown(&view, u"No pending songs in \u201CRock\u201D. 2 songs wait in other genres."_s));
}

void SongQueueViewTest::genreChipLook()
{
    // Unselected: the secondary grey at 15 % with primary text, not a tint of the accent;
    // selected: the accent, dark enough for white text to read at 4.5:1.
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    queue.enqueue(u"a"_s, u"Alpha"_s, {{u"genre"_s, u"rock"_s}});
    QList<GenreChip *> found = shownChips(view);
    QCOMPARE(found.size(), 2);
    QTRY_VERIFY(found.at(1)->width() > 0);
    // The unselected chip's fill is sampled 4 pixels in at mid-height. A saturation under 0.08
    // rules out an accent tint, and a lightness gap above 4 keeps the chip apart from the window.
    const QImage unselected = found.at(1)->grab().toImage();
    const QColor fill = unselected.pixelColor(4, unselected.height() / 2);
    QVERIFY2(fill.hsvSaturationF() < 0.08, qPrintable(fill.name()));
    const QColor background = view.palette().color(QPalette::Window);
    QVERIFY(qAbs(fill.lightness() - background.lightness()) > 4);

    // The checked fill is the platform accent passed through AccentFill::forWhiteText. It must
    // reach a contrast of at least 4.5 against white, and a colour already dark enough passes
    // unchanged.
    const QColor checked = AccentFill::forWhiteText(Color::platformAccent(view.palette()));
    QVERIFY((1.05) / (luminance(checked) + 0.05) >= 4.5);
    QCOMPARE(AccentFill::forWhiteText(QColor(u"#1A237E"_s)), QColor(u"#1A237E"_s)); // dark enough already
    const QImage selected = found.at(0)->grab().toImage();
    // The All chip, checked by default, is painted in exactly that fill, with alpha ignored.
    QCOMPARE(selected.pixelColor(4, selected.height() / 2).rgb() & 0xFFFFFF, checked.rgb() & 0xFFFFFF);
    // The chip is at least 16 pixels wider than its fitted text.
    QVERIFY(found.at(0)->sizeHint().width() >= FittedText::width(found.at(0)->font(), u"All"_s) + 16);

    // Start, a prominent button with white text, reads as well; disabled, it looks it.
    auto *start = findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s);
    QVERIFY(!start->isEnabled());
    const QColor disabledFill = start->grab().toImage().pixelColor(6, start->height() / 2);
    // One rock job is queued, so connecting with data is all Start needs; its fill was sampled
    // while disabled and is sampled again once enabled.
    connectWith(backend, true);
    QVERIFY(start->isEnabled());
    const QColor startFill = start->grab().toImage().pixelColor(6, start->height() / 2);
    QVERIFY2((1.05) / (luminance(startFill) + 0.05) >= 4.5, qPrintable(startFill.name()));
    QVERIFY(disabledFill != startFill);
}

void SongQueueViewTest::textsShownWhole_data()
{
    // Short status and genre words, a guided label and a two-word genre.
    QTest::addColumn<QString>("text");
    for (const QString &text : {u"Cancelled"_s, u"Folk"_s, u"Hip Hop"_s, u"Jazz"_s, u"Lo-Fi"_s, u"Soul"_s,
                                u"Guided (late night trains and ...)"_s, u"Electronic Dance"_s})
        QTest::newRow(qPrintable(text)) << text;
}

void SongQueueViewTest::textsShownWhole()
{
    // A text given its own width is shown whole; one pixel less cuts it.
    QFETCH(QString, text);
    // For both caption styles, the width from FittedText::width is at least the font's advance.
    // Fitting the text into that width returns it unchanged, and one pixel less returns something
    // else.
    for (const TextStyle style : {TextStyle::Caption, TextStyle::Caption2}) {
        const QFont font = TextStyles::font(style);
        const int width = FittedText::width(font, text);
        QVERIFY(width >= QFontMetricsF(font).horizontalAdvance(text));
        QCOMPARE(FittedText::fitted(font, text, width), text);
        QVERIFY(FittedText::fitted(font, text, width - 1) != text);
    }
}

void SongQueueViewTest::cancelledRowShowsTheWholeWord()
{
    // The finished row of a cancelled job, painted, against "Cancelled" painted whole where
    // the row puts it (right-aligned in caption2, orange).
    SongGenerationQueue queue;
    QVERIFY(queue.enqueue(finishedJob(u"Stopped"_s, SongJobStatus::cancelled())));
    // A finished-rows model over the queue, painted by the delegate without any view.
    SongQueueRowsModel rows(&queue, SongQueueRowsModel::Kind::finished);
    SongFinishedRow delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 360, 30);
    option.palette = QApplication::palette();

    QImage row(option.rect.size(), QImage::Format_ARGB32);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        delegate.paint(&painter, option, rows.index(0, 0));
    }
    const QFont font = TextStyles::font(TextStyle::Caption2);
    const int width = FittedText::width(font, u"Cancelled"_s);
    // The word's box: its right edge sits 6 pixels in from the row's right, inset 2 pixels top and
    // bottom. For a 50-pixel word in the 360 by 30 row, it spans x 304 to 353 and y 2 to 27.
    const QRect trailing(option.rect.width() - 6 - width, 2, width, option.rect.height() - 4);
    QImage expected(option.rect.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Color::orange());
        painter.drawText(trailing, Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip, u"Cancelled"_s);
    }
    // The compared area reaches 4 pixels further left, so any mark painted just before the word
    // would differ from the reference.
    const QRect compared = trailing.adjusted(-4, 0, 0, 0);
    QCOMPARE(row.copy(compared), expected.copy(compared));
}

void SongQueueViewTest::emptyState()
{
    // Icon at the title size in the tertiary colour, "No songs in queue" in the body size,
    // not bold, secondary; the hint in caption, tertiary.
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    QLabel *title = nullptr;
    QLabel *hint = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text() == u"No songs in queue"_s)
            title = label;
        if (label->text() == u"Add songs above to start batch generation"_s)
            hint = label;
    }
    QVERIFY(title && hint && title->isVisible() && hint->isVisible());
    QVERIFY(!title->font().bold());
    // The title is at body size and the hint at caption size.
    QCOMPARE(title->font().pointSizeF(), TextStyles::font(TextStyle::Body).pointSizeF());
    QCOMPARE(hint->font().pointSizeF(), TextStyles::font(TextStyle::Caption).pointSizeF());
    QWidget *empty = title->parentWidget();
    // The empty-state box may be no taller than both labels, plus two title-line heights, plus 2 ×
    // 24 and 2 × 8 pixels.
    QVERIFY(empty->height() <= title->height() + hint->height()
                                   + 2 * QFontMetrics(TextStyles::font(TextStyle::Title)).height() + 2 * 24 + 2 * 8);
}

void SongQueueViewTest::longJobNameStaysInsideThePane()
{
    // A running job named by a long Explore prompt: the Generating box keeps to the pane's
    // width, the cancel button and the percentage lie inside it, the name is cut with "…" and
    // whole in the tooltip and for the screen reader.
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString name = u"Guided (a long walk home along the river after the last train left)"_s;
    const QString message = u"Writing the second verse about the river and the last train home tonight"_s;
    // The long name is the label of the job that will run; a finished job is queued beside it, and
    // Clear completed is checked below.
    queue.enqueue(u"guided"_s, name, {});
    queue.enqueue(finishedJob(u"Done"_s, SongJobStatus::completed(), u"Blue"_s));
    QTest::mouseClick(findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s), Qt::LeftButton);
    QTRY_VERIFY(queue.activeJob().has_value());
    queue.updateActiveJobProgress(0.0, QString(), message);
    // Waits until the Generating box has finished animating in before measuring.
    QTRY_VERIFY(animationsSettled(&view));

    auto *scroll = view.findChild<QScrollArea *>();
    QVERIFY(scroll);
    const QRect pane = scroll->viewport()->rect();
    // The scroll area's content is exactly as wide as its viewport, so nothing extends sideways.
    QCOMPARE(scroll->widget()->width(), pane.width());
    const auto inside = [&](const QWidget *widget) {
        // The widget's rectangle mapped into the viewport, which must lie wholly inside the pane.
        const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        return pane.contains(shown);
    };
    auto *cancel = view.findChild<QToolButton *>(u"cancelActiveJob"_s);
    QVERIFY(cancel->isVisible());
    QVERIFY(inside(cancel));
    QLabel *percent = nullptr;
    QLabel *title = nullptr;
    QLabel *progress = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        // Only visible labels inside the scrolled content count.
        if (!label->isVisibleTo(&view) || !scroll->widget()->isAncestorOf(label))
            continue;
        if (label->text() == u"0%"_s)
            percent = label;
        // The label's text keeps the whole name; the test then asks the same text of the
        // accessible name and the tooltip.
        if (label->text() == name)
            title = label;
        if (label->text() == message)
            progress = label;
    }
    QVERIFY(percent && title && progress);
    QVERIFY(inside(percent));
    // The percentage label is never narrower than its size hint.
    QVERIFY(percent->width() >= percent->sizeHint().width());
    for (QLabel *label : {title, progress}) {
        QVERIFY(inside(label));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
        // repaint() runs a paint before the tooltip is read.
        label->repaint();
        QCOMPARE(TestKit::shownToolTip(label->toolTip()), label->text());
    }
    for (auto *widget : std::initializer_list<QWidget *>{view.findChild<QComboBox *>(),
                                                         findShownByAccessibleName(&view, u"Clear completed"_s)})
        QVERIFY(inside(widget));

    // Clear is a small button: lower and narrower than the plain buttons of the pane.
    auto *clear = findShownByAccessibleName<QPushButton>(&view, u"Clear completed"_s);
    auto *addOne = findShownByAccessibleName<QPushButton>(&view, u"Add 1 song"_s);
    // Clear is lower and narrower than Add 1 song, yet at least 8 pixels wider than its text.
    QVERIFY(clear->height() < addOne->height());
    QVERIFY(clear->width() < addOne->width());
    QVERIFY(clear->width() >= clear->fontMetrics().horizontalAdvance(clear->text()) + 8);

    // The cancel button answers the mouse.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!queue.isProcessing());
}

void SongQueueViewTest::animations()
{
    // Processing (0.3 s), the number of jobs (0.2 s) and continuous mode (0.2 s) animate
    // their changes; with reduced motion nothing moves.
    ReducedMotion::setOverride(false);
    // Reduced motion is overridden off so that animations run whatever the system asks; the
    // override is cleared at the end.
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // The duration of the fade a widget carries as a direct child animation named
    // screenTransitionFade, or -1 when it has none.
    const auto fadeOf = [](const QWidget *widget) {
        const auto *fade =
            widget->findChild<QPropertyAnimation *>(u"screenTransitionFade"_s, Qt::FindDirectChildrenOnly);
        return fade ? fade->duration() : -1;
    };

    queue.enqueue(u"a"_s, u"Alpha"_s, {});
    QGroupBox *pendingBox = nullptr;
    for (QGroupBox *box : view.findChildren<QGroupBox *>())
        if (box->title().startsWith(u"Pending"_s))
            pendingBox = box;
    QVERIFY(pendingBox->isVisible());
    // Adding a job brings the Pending box in with a 200 ms fade.
    QCOMPARE(fadeOf(pendingBox), 200);

    click(&view, u"Continuous Mode"_s);
    auto *delay = findShownByAccessibleName<QSlider>(&view, u"Delay between songs"_s);
    QVERIFY(delay);
    // The delay slider's container fades in over 200 ms when continuous mode goes on.
    QCOMPARE(fadeOf(delay->parentWidget()), 200);

    click(&view, u"Start Queue"_s);
    auto *stop = findShownByAccessibleName<QPushButton>(&view, u"Stop Queue"_s);
    QVERIFY(stop);
    // Start becoming Stop and the switch of detail page both fade over 300 ms.
    QCOMPARE(fadeOf(stop), 300);
    auto *detail = view.findChild<QStackedWidget *>();
    QCOMPARE(detail->currentWidget()->objectName(), u"activeDetail"_s);
    QCOMPARE(fadeOf(detail->currentWidget()), 300);

    // With reduced motion on, the swap back to Start and to the idle page happens with no fade and
    // no graphics effect.
    ReducedMotion::setOverride(true);
    click(&view, u"Stop Queue"_s);
    auto *start = findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s);
    QVERIFY(start);
    QCOMPARE(fadeOf(start), -1);
    QVERIFY(!start->graphicsEffect());
    QCOMPARE(detail->currentWidget()->objectName(), u"idleDetail"_s);
    QCOMPARE(fadeOf(detail->currentWidget()), -1);
    // Releases the held explore and clears the override.
    backend.held.remove(u"explore"_s);
    ReducedMotion::setOverride(std::nullopt);
}

void SongQueueViewTest::goingBoxesCoverNothingBelow()
{
    // The last job ends while the pane is shown: the Generating box goes, the Completed
    // box moves up. The pictures of the going boxes fade within the room they still hold; at
    // no frame do they lie over the Completed box, and the picture shows "100%" whole.
    ReducedMotion::setOverride(false);
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    backend.held.insert(u"explore"_s);
    SongGenerationQueue queue;
    // One finished job and one pending job; 900 pixels leave room for both boxes.
    QVERIFY(queue.enqueue(finishedJob(u"Done"_s, SongJobStatus::completed(), u"Blue Night"_s)));
    queue.enqueue(u"a"_s, u"Alpha"_s, {});
    SongQueueView view(&backend, &queue);
    view.resize(1000, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    click(&view, u"Start Queue"_s);
    QTRY_VERIFY(queue.activeJob().has_value());
    // 0.05 shows as "5%", a text by which the Generating box is found below.
    queue.updateActiveJobProgress(0.05, QString(), QString());
    QTRY_VERIFY(animationsSettled(&view)); // the Generating box has come in

    QLabel *completedTitle = nullptr;
    QLabel *percent = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text().startsWith(u"Completed ("_s))
            completedTitle = label;
        if (label->text() == u"5%"_s)
            percent = label;
    }
    QVERIFY(completedTitle && percent);
    // The Completed box is the title label's parent, and the Generating box is two levels above
    // the percentage label; both must sit in the same column.
    QWidget *completedBox = completedTitle->parentWidget();
    QWidget *column = completedBox->parentWidget();
    QWidget *generatingBox = percent->parentWidget()->parentWidget();
    QCOMPARE(generatingBox->parentWidget(), column);
    // The top of the progress bar inside the Generating box; the pixel scan below stays above it,
    // in the row where the percentage sits.
    const int progressTop = generatingBox->findChild<QProgressBar *>()->mapTo(generatingBox, QPoint(0, 0)).y();

    // The last progress and the end arrive together, as the backend's last lines do.
    const int startTop = completedBox->y();
    queue.updateActiveJobProgress(1, QString(), QString());
    // The last progress and the stop arrive in one turn: the box hides at once, while the
    // Completed box keeps its place for now.
    queue.stopProcessing();
    QVERIFY(!generatingBox->isVisible());
    QCOMPARE(completedBox->y(), startTop); // it glides, it does not jump
    const auto ghosts = [column] {
        return column->findChildren<QLabel *>(u"screenTransitionGhost"_s, Qt::FindDirectChildrenOnly);
    };
    // One picture of a going box lies in the column, tied to the Generating box by the address
    // stored in its property.
    QCOMPARE(ghosts().size(), 1);
    QLabel *generatingGhost = nullptr;
    for (QLabel *ghost : ghosts())
        if (ghost->property("screenTransitionGhostOf").value<quintptr>() == quintptr(generatingBox))
            generatingGhost = ghost;
    QVERIFY(generatingGhost);

    // "100%" whole in the picture: blue text as wide as the text is, right of the middle.
    const QImage picture = generatingGhost->pixmap().toImage();
    int left = picture.width();
    int right = -1;
    // Scans the right half, above the progress bar, for strongly blue pixels, whose blue exceeds
    // red by 80 and green by 40, and records the span they cover.
    for (int y = 0; y < qMin(progressTop, picture.height()); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > c.red() + 80 && c.blue() > c.green() + 40) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    const int textWidth = QFontMetrics(percent->font()).horizontalAdvance(u"100%"_s);
    // The blue span must reach 85 % of the width of "100%" in the label's font; for a 40-pixel
    // text, that is 34 pixels.
    QVERIFY2(right - left + 1 >= textWidth * 85 / 100,
             qPrintable(u"blue %1 px wide, text %2"_s.arg(right - left + 1).arg(textWidth)));

    // Every step of the change, taken in turn whatever the machine's speed: no picture over
    // the Completed box, which glides up.
    QList<QPointer<QAbstractAnimation>> animations;
    int duration = 0;
    // Pauses every ghost animation and keeps the longest duration, so the frames can be set one by
    // one instead of waiting for the clock.
    for (QLabel *ghost : ghosts())
        for (QAbstractAnimation *animation : ghost->findChildren<QAbstractAnimation *>()) {
            animation->pause();
            animations.append(animation);
            duration = qMax(duration, animation->duration());
        }
    QVERIFY(duration > 0);
    int lastTop = startTop;
    int between = 0;
    // Steps through the change in twentieths of the longest duration, at least 1 ms each: 300 ms
    // gives steps of 15 and 21 frames. Each frame sets every paused animation's time, clamped to
    // that animation's own duration.
    for (int time = 0; time <= duration; time += qMax(1, duration / 20)) {
        for (const QPointer<QAbstractAnimation> &animation : animations)
            if (animation && animation->state() == QAbstractAnimation::Paused)
                animation->setCurrentTime(qMin(time, animation->duration()));
        for (QLabel *ghost : ghosts()) {
            const QRect shown = ghost->geometry();
            // In every frame, each ghost is either empty or ends above the Completed box's top.
            QVERIFY2(shown.isEmpty() || shown.bottom() < completedBox->y(),
                     qPrintable(u"picture to %1, Completed box from %2"_s.arg(shown.bottom()).arg(completedBox->y())));
        }
        // The Completed box only ever moves up.
        QVERIFY(completedBox->y() <= lastTop);
        lastTop = completedBox->y();
        // A frame with the box strictly between its start and the Generating box's top counts as
        // part of the glide; at least five are required.
        if (completedBox->y() < startTop && completedBox->y() > generatingBox->y())
            ++between;
    }
    QVERIFY2(between >= 5, qPrintable(u"%1 steps between"_s.arg(between)));
    for (const QPointer<QAbstractAnimation> &animation : animations)
        if (animation && animation->state() == QAbstractAnimation::Paused)
            animation->resume();
    // Once resumed, the ghosts are deleted, and the Completed box ends where the Generating box
    // stood.
    QTRY_VERIFY(ghosts().isEmpty());
    QVERIFY(completedBox->y() < startTop);
    QCOMPARE(completedBox->y(), generatingBox->y()); // where the first going box stood
    backend.held.remove(u"explore"_s);
    ReducedMotion::setOverride(std::nullopt);
}


// Space on Start Queue, then Space again, stops: the focus passes from Start to Stop and back,
// and never lands on Continuous Mode.
void SongQueueViewTest::startAndStopKeepTheFocus()
{
    // Five jobs allow two rounds with a job to cancel each time; explore is held so that each
    // start has a running job to stop.
    TestKit::FakeBackend backend;
    connectWith(backend, true);
    publishThree(backend);
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    choose(view, u"Story"_s);
    click(&view, u"Add 5 songs"_s);
    backend.held.insert(u"explore"_s);
    auto *start = findShownByAccessibleName<QPushButton>(&view, u"Start Queue"_s);
    auto *continuous = findShownByAccessibleName<QCheckBox>(&view, u"Continuous Mode"_s);
    QVERIFY(start && continuous);
    // The focus starts on Start as if it had been reached by Tab.
    start->setFocus(Qt::TabFocusReason);
    for (int round = 0; round < 2; ++round) {
        // Each Space starts and then stops: Stop takes the focus when it replaces Start, and Start
        // takes it back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(queue.isProcessing());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->accessibleName() == u"Stop Queue"_s,
                 focus ? qPrintable(focus->accessibleName()) : "no focus");
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(!queue.isProcessing());
        QVERIFY(!continuous->isChecked());
        QCOMPARE(QApplication::focusWidget(), start);
    }
    // With nothing left to start, Start keeps the focus and answers nothing.
    for (const SongGenerationJob &job : queue.pendingJobs())
        queue.removeJob(job.id);
    // With no pending job left, Start keeps the focus, and Space on it starts nothing.
    QCOMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Space);
    QVERIFY(!queue.isProcessing());
    QCOMPARE(QApplication::focusWidget(), start);
    QVERIFY(!continuous->isChecked());
    // Once the focus leaves it, it shows as unusable.
    QTest::keyClick(start, Qt::Key_Tab);
    // Start is found disabled only once the focus has left it.
    QVERIFY(!start->isEnabled());
}

// Rows queued from one setup read the same; their remove buttons say which row they take out.
void SongQueueViewTest::removeNamesTellRowsOfOneSetupApart()
{
    TestKit::FakeBackend backend;
    SongGenerationQueue queue;
    SongQueueView view(&backend, &queue);
    view.resize(1000, 700);
    view.show();
    // Alpha, then three identical Story rows.
    queue.enqueue(u"a"_s, u"Alpha"_s, {});
    queue.enqueue(u"s"_s, u"Story"_s, {});
    queue.enqueue(u"s"_s, u"Story"_s, {});
    queue.enqueue(u"s"_s, u"Story"_s, {});
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&view);
    // Alpha's name is unique, so its button carries no number.
    QTRY_COMPARE(accessibleByName(root, QAccessible::Button, u"Remove Alpha from queue"_s).size(), 1);
    // Story rows are numbered by their place in the whole pending list: Alpha is song 1, so they
    // are songs 2 to 4 of 4.
    for (int row = 2; row <= 4; ++row)
        QCOMPARE(accessibleByName(root, QAccessible::Button, u"Remove Story from queue, song %1 of 4"_s.arg(row)).size(),
                 1);
    // Removing one renumbers the others as the list now shows them.
    accessibleByName(root, QAccessible::Button, u"Remove Story from queue, song 2 of 4"_s)
        .first()
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // After song 2 of 4 is pressed away, the two Story rows left are renumbered 2 and 3 of 3.
    QTRY_COMPARE(pendingTitle(view), u"Pending (3)"_s);
    for (int row = 2; row <= 3; ++row)
        QCOMPARE(accessibleByName(root, QAccessible::Button, u"Remove Story from queue, song %1 of 3"_s.arg(row)).size(),
                 1);
    QCOMPARE(accessibleByName(root, QAccessible::Button, u"Remove Alpha from queue"_s).size(), 1);
}

// QTEST_MAIN builds a QApplication here, as the widgets need one.
QTEST_MAIN(SongQueueViewTest)
#include "tst_song_queue_view.moc"
