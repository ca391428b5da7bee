/*
 * Builds the knowledge-graph screen and keeps it in step with the backend. The constructor lays
 * out, top to bottom, a totals bar, a notice for failed data loads, the controls bar and a slot
 * for one pane. showPane fills that slot with either the visual splitter (web view, recipe bar,
 * sidebar) or the list splitter (list pane, sidebar), and rebuilds it on every mode change. Before
 * each rebuild it nulls every pane pointer, so the refresh helpers touch only widgets that exist.
 * Loads run as QCoro tasks that guard this view and the backend with QPointers and check them
 * after awaiting. Detail requests carry a generation number, so only the newest answer is kept.
 */
#include "GraphView.h"

#include "ForceGraphWebView.h"
#include "GraphListPane.h"
#include "GraphNodeSidebar.h"
#include "GraphRecipeBar.h"
#include "GraphSegmentPicker.h"
#include "bridge/AppLog.h"
#include "bridge/BackendViewModel.h"
#include "bridge/models/RecordListModel.h"
#include "bridge/records/EmotionSummary.h"
#include "bridge/records/PersonSummary.h"
#include "bridge/records/ThemeSummary.h"
#include "shell/PayloadBinding.h"
#include "graph/core/GraphNodeActions.h"
#include "graph/core/GraphRecipe.h"
#include "ui/BusyFocus.h"
#include "ui/Color.h"
#include "ui/Divider.h"
#include "ui/FailureNotice.h"
#include "ui/InfoBanner.h"
#include "ui/Labels.h"
#include "ui/ProgressSpinner.h"
#include "ui/Mnemonic.h"
#include "ui/SymbolView.h"
#include "ui/core/ErrorText.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A sunken vertical line, 20 pixels high, that separates the groups of the controls bar.
QFrame *verticalDivider(QWidget *parent = nullptr)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(20);
    return line;
}

// The slider value on the grid of `step` starting at the minimum.
int snapped(const QSlider *slider, int value, int step)
{
    // Counts whole steps from the minimum, rounded to the nearest one, then clamps the result into
    // range. Example: minimum 50, step 50, value 137 gives (137 - 50) / 50 = 1.74, which rounds to
    // 2, so the result is 150. With minimum 50, step 25 and value 62, 0.48 rounds to 0 and the
    // result is 50.
    const int steps = int(std::lround(double(value - slider->minimum()) / step));
    return std::clamp(slider->minimum() + steps * step, slider->minimum(), slider->maximum());
}

// Single and page step both equal `step`, so arrow and page keys land on the grid. Other moves can
// give any integer, and the valueChanged handlers snap those.
QSlider *stepSlider(int minimum, int maximum, int step, int value, int width, const QString &name)
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(step);
    slider->setPageStep(step);
    slider->setValue(value);
    slider->setFixedWidth(width);
    slider->setAccessibleName(name);
    return slider;
}

// The node type string the graph's nodes use for a category. These are the three types
// loadNodeDetail accepts. An enum value outside the three cases gives an empty string.
QString typeOf(GraphView::BrowseCategory category)
{
    switch (category) {
    case GraphView::BrowseCategory::people:
        return u"Person"_s;
    case GraphView::BrowseCategory::themes:
        return u"Theme"_s;
    case GraphView::BrowseCategory::emotions:
        return u"Emotion"_s;
    }
    return {};
}

} // namespace

// Any mode other than visual reads "List".
QString GraphView::text(GraphViewMode mode)
{
    return mode == GraphViewMode::visual ? u"Visual"_s : u"List"_s;
}

// The display name of a category; browseCategory maps it back.
QString GraphView::text(BrowseCategory category)
{
    switch (category) {
    case BrowseCategory::people:
        return u"People"_s;
    case BrowseCategory::themes:
        return u"Themes"_s;
    case BrowseCategory::emotions:
        return u"Emotions"_s;
    }
    return {};
}

// An exact, case-sensitive comparison against text() for each of the three categories in turn.
std::optional<GraphView::BrowseCategory> GraphView::browseCategory(const QString &text)
{
    for (const BrowseCategory category : {BrowseCategory::people, BrowseCategory::themes, BrowseCategory::emotions})
        if (GraphView::text(category) == text)
            return category;
    return std::nullopt;
}

// Each list model is built with a function that returns the record's name, and it is parented to
// this view. Rows are later looked up by that name through indexOf and selectKey.
GraphView::GraphView(BackendViewModel *backend, PayloadBinding *incomingPayload, PostSwitchToTab postSwitchToTab,
                     QWidget *parent)
    : QWidget(parent),
      m_backend(backend),
      m_postSwitchToTab(std::move(postSwitchToTab)),
      m_people(new RecordListModel<PersonSummary>([](const PersonSummary &p) { return p.name; }, this)),
      m_themes(new RecordListModel<ThemeSummary>([](const ThemeSummary &t) { return t.name; }, this)),
      m_emotions(new RecordListModel<EmotionSummary>([](const EmotionSummary &e) { return e.name; }, this))
{
    setObjectName(u"GraphView"_s);
    setWindowTitle(u"Knowledge Graph"_s);
    m_people->setDisplayText([](const PersonSummary &p) { return p.name; });
    m_themes->setDisplayText([](const ThemeSummary &t) { return t.name; });
    m_emotions->setDisplayText([](const EmotionSummary &e) { return e.name; });
    // A screen reader reads a row as it shows: the name, its role or intensity, its count.
    m_people->setAccessibleText([](const PersonSummary &p) -> QString {
        QStringList parts{p.name};
        if (!p.role.isEmpty())
            parts.append(p.role);
        parts.append(QString::number(p.chunkCount));
        return parts.join(u", "_s);
    });
    m_themes->setAccessibleText(
        [](const ThemeSummary &t) -> QString { return t.name + u", "_s + QString::number(t.frequency) + u'x'; });
    m_emotions->setAccessibleText([](const EmotionSummary &e) -> QString {
        return e.name + u", intensity: "_s + QString::asprintf("%.2f", e.avgIntensity) + u", "_s
            + QString::number(e.occurrences) + u'x';
    });
    // With a backend, each model follows its list's change signal and getter. Every list change
    // re-evaluates the empty banner. Without a backend the models stay empty and the loads return
    // at once.
    if (m_backend) {
        m_people->follow(m_backend.data(), &BackendViewModel::peopleChanged, &BackendViewModel::people);
        m_themes->follow(m_backend.data(), &BackendViewModel::themesChanged, &BackendViewModel::themes);
        m_emotions->follow(m_backend.data(), &BackendViewModel::emotionsChanged, &BackendViewModel::emotions);
        for (auto changed :
             {&BackendViewModel::peopleChanged, &BackendViewModel::themesChanged, &BackendViewModel::emotionsChanged})
            connect(m_backend.data(), changed, this, &GraphView::refreshBanner);
        // Only the three list methods matter here; a failure to load the graph totals is kept
        // locally in m_statsError instead.
        connect(m_backend.data(), &BackendViewModel::loadStateChanged, this, [this](const QString &method) {
            if (method == u"list_people"_s || method == u"list_themes"_s || method == u"list_emotions"_s)
                refreshDataFailure();
        });
    }

    // The outer column has no margins or spacing, so bars and dividers sit flush.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_statsBar = new QWidget;
    m_statsBar->setObjectName(u"graphStatsBar"_s);
    m_statsLayout = new QHBoxLayout(m_statsBar);
    m_statsLayout->setContentsMargins(12, 6, 12, 6);
    m_statsLayout->setSpacing(20);
    // The totals bar and its divider stay hidden until showStats has totals to show.
    m_statsBar->hide();
    layout->addWidget(m_statsBar);
    m_statsDivider = Divider::horizontal();
    m_statsDivider->hide();
    layout->addWidget(m_statsDivider);
    // The lists or the totals that could not be loaded: said above everything, with Retry.
    m_dataFailure = new FailureNotice(this);
    m_dataFailure->setObjectName(u"graphDataFailure"_s);
    m_dataFailure->setContentsMargins(12, 6, 12, 6);
    // Retry reloads the lists and totals only; the graph has its own Retry.
    m_dataFailure->setAction(u"Retry"_s, [this] { loadData(); });
    layout->addWidget(m_dataFailure);
    layout->addWidget(buildControlsBar());
    layout->addWidget(Divider::horizontal());
    m_paneLayout = new QVBoxLayout;
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the pane all the height the bars leave.
    layout->addLayout(m_paneLayout, 1);
    // This must follow buildControlsBar, because showPane sets m_visualControls' visibility and
    // would dereference a null pointer otherwise.
    showPane();

    // takePayload only decides whether a payload belongs to this screen. It claims one when graph
    // node ids are present and reads nothing else from it.
    if (incomingPayload)
        incomingPayload->watch(this, &GraphView::takePayload);
}

GraphView::~GraphView() = default;

bool GraphView::takePayload(const TabNavigationPayload &payload)
{
    return payload.graphNodeIds.has_value();
}

QWidget *GraphView::buildControlsBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"graphControlsBar"_s);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);

    // Segment 0 is Visual and 1 is List; the chosen handler and setViewMode both rely on this
    // order.
    m_viewPicker = new GraphSegmentPicker(u"View"_s, {text(GraphViewMode::visual), text(GraphViewMode::list)});
    m_viewPicker->setMinimumWidth(140);
    // As wide in List mode, where the graph's controls are gone, as in Visual mode.
    m_viewPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // chosen fires only on a user choice. setViewMode's own setCurrent call therefore does not
    // loop back here.
    connect(m_viewPicker, &GraphSegmentPicker::chosen, this,
            [this](int index) { setViewMode(index == 0 ? GraphViewMode::visual : GraphViewMode::list); });
    layout->addWidget(m_viewPicker);

    m_visualControls = new QWidget;
    auto *visual = new QHBoxLayout(m_visualControls);
    visual->setContentsMargins(0, 0, 0, 0);
    visual->setSpacing(12);
    visual->addWidget(verticalDivider());
    visual->addWidget(Labels::make(u"Nodes:"_s, TextStyle::Caption, TextForeground::Secondary));
    // Node limit from 50 to 2000 in steps of 50, starting at m_nodeLimit.
    QSlider *nodes = stepSlider(50, 2000, 50, int(m_nodeLimit), 120, u"Nodes"_s);
    visual->addWidget(nodes);
    QLabel *count = Labels::make(QString::number(qint64(m_nodeLimit)), TextStyle::Caption, TextForeground::Secondary);
    count->setObjectName(u"graphNodeCount"_s);
    QFont digits = count->font();
    digits.setStyleHint(QFont::Monospace);
    count->setFont(digits);
    // Monospace digits and a fixed width keep the count label from resizing the bar as the number
    // changes.
    count->setFixedWidth(30);
    visual->addWidget(count);
    // An off-grid value is first moved onto the grid. That setValue emits valueChanged again with
    // the snapped value, and only that second call stores it. The new limit is used by the next
    // fetch only, so the graph changes after Reload.
    connect(nodes, &QSlider::valueChanged, this, [this, nodes, count](int value) {
        const int onGrid = snapped(nodes, value, 50);
        if (onGrid != value) {
            nodes->setValue(onGrid);
            return;
        }
        m_nodeLimit = value;
        count->setText(QString::number(qint64(m_nodeLimit)));
    });
    visual->addWidget(verticalDivider());
    visual->addWidget(Labels::make(u"Spacing:"_s, TextStyle::Caption, TextForeground::Secondary));
    // Spacing from 50 to 500 in steps of 25, starting at m_nodeSpacing.
    QSlider *spacing = stepSlider(50, 500, 25, int(m_nodeSpacing), 100, u"Spacing"_s);
    visual->addWidget(spacing);
    // Same two-pass snapping as the node slider. Unlike the limit, spacing redraws at once from
    // the data already held, with no fetch.
    connect(spacing, &QSlider::valueChanged, this, [this, spacing](int value) {
        const int onGrid = snapped(spacing, value, 25);
        if (onGrid != value) {
            spacing->setValue(onGrid);
            return;
        }
        m_nodeSpacing = value;
        if (m_webView)
            m_webView->setGraph(m_forceGraphData, m_nodeSpacing);
    });
    // While a fetch runs, presses do nothing, because loadVisualization returns early;
    // refreshVisualState also marks the button busy.
    m_reloadButton = new QPushButton(u"Reload"_s);
    m_reloadButton->setAccessibleName(u"Reload"_s);
    connect(m_reloadButton, &QPushButton::clicked, this, &GraphView::loadVisualization);
    visual->addWidget(m_reloadButton);
    layout->addWidget(m_visualControls);
    layout->addStretch();
    return bar;
}

void GraphView::showStats()
{
    // Empties the totals bar. Each node or edge total is a nested row of symbol and label, so its
    // inner widgets are deleted through the inner items before the row item. Type counts are plain
    // label items, and the stretch item has no widget.
    while (QLayoutItem *item = m_statsLayout->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    // No totals yet: the bar and its divider are hidden rather than left empty.
    if (!m_graphStats) {
        m_statsBar->hide();
        m_statsDivider->hide();
        return;
    }
    const QColor secondary = TextStyles::foreground(TextForeground::Secondary, palette());
    auto addLabel = [this, secondary](const QString &text, const QString &symbol, const QString &name) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new SymbolView(symbol, 12, secondary));
        QLabel *label = Labels::make(text, TextStyle::Caption);
        label->setObjectName(name);
        row->addWidget(label);
        m_statsLayout->addLayout(row);
    };
    addLabel(QString::number(m_graphStats->totalNodes) + u" nodes"_s, u"circle.grid.3x3"_s, u"graphTotalNodes"_s);
    addLabel(QString::number(m_graphStats->totalEdges) + u" edges"_s, u"arrow.left.arrow.right"_s,
             u"graphTotalEdges"_s);
    // Type counts are copied out and stable-sorted by count, highest first; ties keep the order
    // nodeTypes iterates in. Example: Person 12, Theme 30, Emotion 12 shows Theme first, then
    // Person and Emotion in iteration order.
    QList<std::pair<QString, qint64>> types;
    for (auto it = m_graphStats->nodeTypes.cbegin(); it != m_graphStats->nodeTypes.cend(); ++it)
        types.append({it.key(), it.value()});
    std::stable_sort(types.begin(), types.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    for (const auto &[type, count] : types) {
        QLabel *label =
            Labels::make(type + u": "_s + QString::number(count), TextStyle::Caption, TextForeground::Secondary);
        label->setObjectName(u"graphTypeCount"_s);
        m_statsLayout->addWidget(label);
    }
    m_statsLayout->addStretch();
    m_statsBar->show();
    m_statsDivider->show();
}

// The early return avoids rebuilding the pane for the mode already shown. Syncing the picker here
// covers calls that did not come from the picker.
void GraphView::setViewMode(GraphViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    m_viewPicker->setCurrent(mode == GraphViewMode::visual ? 0 : 1);
    showPane();
}

// The old pane leaves the layout at once and is deleted on a later event-loop pass. Every pane
// pointer is then nulled, and each builder sets only the ones it makes. Helpers that check for
// null therefore skip the other mode's widgets.
void GraphView::showPane()
{
    if (m_pane) {
        m_paneLayout->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_webView = nullptr;
    m_vizFailure = nullptr;
    m_loadingOverlay = nullptr;
    m_emptyGraphBanner = nullptr;
    m_recipeBar = nullptr;
    m_sidebar = nullptr;
    m_listPane = nullptr;
    m_visualControls->setVisible(m_viewMode == GraphViewMode::visual);
    m_pane = m_viewMode == GraphViewMode::visual ? buildVisualPane() : buildListPane();
    m_paneLayout->addWidget(m_pane);
}

// Builds the graph column and the sidebar in a splitter whose panes cannot collapse, then restores
// them from the view's members. This way a mode switch keeps the selection, recipe, failure and
// graph.
QWidget *GraphView::buildVisualPane()
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"graphVisualPane"_s);
    splitter->setChildrenCollapsible(false);
    // The page draws on a surface of its own, which nothing may be laid over: the loading
    // line, the empty-graph banner and the recipe bar take rows of their own around it.
    auto *graphPane = new QWidget;
    graphPane->setMinimumWidth(400);
    auto *rows = new QVBoxLayout(graphPane);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // The loading row belongs to graphPane; refreshVisualState shows it only while a fetch runs.
    m_loadingOverlay = new QWidget(graphPane);
    m_loadingOverlay->setObjectName(u"graphLoadingOverlay"_s);
    auto *overlayLayout = new QHBoxLayout(m_loadingOverlay);
    overlayLayout->setContentsMargins(12, 8, 12, 8);
    overlayLayout->setSpacing(8);
    overlayLayout->addStretch();
    overlayLayout->addWidget(new ProgressSpinner(ProgressSpinner::Size::small), 0, Qt::AlignVCenter);
    overlayLayout->addWidget(Labels::make(u"Loading graph..."_s, TextStyle::Callout, TextForeground::Secondary), 0,
                             Qt::AlignVCenter);
    overlayLayout->addStretch();
    rows->addWidget(m_loadingOverlay);

    // A graph without nodes says how to build one instead of leaving the canvas blank.
    m_emptyGraphBanner = new QWidget(graphPane);
    m_emptyGraphBanner->setObjectName(u"graphEmptyGraphBanner"_s);
    auto *bannerLayout = new QVBoxLayout(m_emptyGraphBanner);
    bannerLayout->setContentsMargins(12, 12, 12, 12);
    bannerLayout->addWidget(new InfoBanner(u"brain"_s, GraphListPane::emptyMessage(), m_emptyGraphBanner));
    rows->addWidget(m_emptyGraphBanner);

    // The page reports clicks through this callback, with the Shift state passed on to
    // nodeClicked.
    m_webView =
        new ForceGraphWebView([this](const ForceGraphNode &node, bool shift) { nodeClicked(node, shift); }, graphPane);
    rows->addWidget(m_webView, 1);

    m_recipeBar = new GraphRecipeBar(graphPane);
    connect(m_recipeBar, &GraphRecipeBar::generate, this, &GraphView::generateFromRecipe);
    // Clearing the recipe and removing one node both go through refreshRecipe, which hides the bar
    // once the recipe is empty.
    connect(m_recipeBar, &GraphRecipeBar::clear, this, [this] {
        m_recipeNodes.clear();
        refreshRecipe();
    });
    connect(m_recipeBar, &GraphRecipeBar::removeNode, this, [this](const QString &id) {
        GraphRecipe::remove(m_recipeNodes, id);
        refreshRecipe();
    });
    rows->addWidget(m_recipeBar);

    // A failed load is said above the page, in a row of its own: the web page paints over
    // anything laid on top of it.
    auto *graphColumn = new QWidget;
    auto *column = new QVBoxLayout(graphColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_vizFailure = new FailureNotice(graphColumn);
    m_vizFailure->setObjectName(u"graphLoadFailure"_s);
    m_vizFailure->setContentsMargins(12, 8, 12, 8);
    m_vizFailure->setAction(u"Retry"_s, [this] {
        if (!m_isLoadingViz)
            loadVisualization();
    });
    column->addWidget(m_vizFailure);
    column->addWidget(graphPane, 1);
    splitter->addWidget(graphColumn);

    m_sidebar = makeSidebar();
    splitter->addWidget(m_sidebar);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The splitter becomes m_pane, so this filter sees its Show event and can fetch the graph.
    splitter->installEventFilter(this);

    // Restores state kept across pane rebuilds. m_forceGraphData may still be none here, before
    // any fetch has finished.
    m_sidebar->setNode(m_selectedGraphNode);
    m_sidebar->setDetailText(m_nodeDetailText);
    refreshRecipe();
    refreshVisualState();
    m_vizFailure->setFailure(m_vizError);
    m_webView->setGraph(m_forceGraphData, m_nodeSpacing);
    return splitter;
}

// Sets the category index before refreshListModel so the pane and the chosen model agree. The
// first refreshListDetail reaches only the list pane, because the sidebar does not exist yet.
QWidget *GraphView::buildListPane()
{
    m_listPane = new GraphListPane;
    m_listPane->setCategoryIndex(int(m_category));
    refreshListModel();
    refreshBanner();
    refreshListDetail();
    connect(m_listPane, &GraphListPane::categoryChosen, this,
            [this](int index) { setCategory(BrowseCategory(index)); });
    connect(m_listPane, &GraphListPane::selectionChanged, this, &GraphView::setSelectedItem);
    // WA_DeleteOnClose frees each context menu when it closes, since a new one is made per
    // request.
    connect(m_listPane, &GraphListPane::contextMenuRequested, this, [this](const QString &name, const QPoint &pos) {
        QMenu *menu = makeListMenu(name, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pos);
    });

    // The selected row as a node, with its actions, as the visual mode's sidebar shows one:
    // reached with the keys alone.
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"graphListSplit"_s);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_listPane);
    m_sidebar = makeSidebar();
    m_sidebar->setListMode(true);
    splitter->addWidget(m_sidebar);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The row chosen in the list, else the node chosen in the graph.
    if (m_selectedItem)
        m_selectedGraphNode = listNode(*m_selectedItem);
    m_sidebar->setNode(m_selectedGraphNode);
    // Run again now that the sidebar exists, so it gets its list-mode detail state.
    refreshListDetail();
    refreshVisualState();
    return splitter;
}

// The sidebar is built the same way for both panes. Its actions post tab switches, and adding to
// the recipe uses whatever node is selected at the time of the click.
GraphNodeSidebar *GraphView::makeSidebar()
{
    auto *sidebar = new GraphNodeSidebar;
    connect(sidebar, &GraphNodeSidebar::actionTriggered, this,
            [this](const GraphNodeActions::Action &action) { post(action.tab, action.payload); });
    connect(sidebar, &GraphNodeSidebar::addToRecipe, this, [this] {
        if (m_selectedGraphNode)
            GraphRecipe::add(m_recipeNodes, *m_selectedGraphNode);
        refreshRecipe();
    });
    return sidebar;
}

// Returns a value in every case. Without a loaded graph, or for a name the graph lacks, the id is
// set to the name and only the fields of the current category's record are filled. If the model
// has no row by that name, just id, name and type are set.
std::optional<ForceGraphNode> GraphView::listNode(const QString &name) const
{
    const QString type = typeOf(m_category);
    // The graph's own node when it is loaded (the recipe knows nodes by their ids).
    if (m_forceGraphData) {
        for (const ForceGraphNode &node : m_forceGraphData->nodes) {
            if (node.type == type && node.name == name)
                return node;
        }
    }
    ForceGraphNode node;
    node.id = name;
    node.name = name;
    node.type = type;
    switch (m_category) {
    case BrowseCategory::people:
        if (const PersonSummary *person = RecordListModel<PersonSummary>::recordOf(m_people->indexOf(name))) {
            if (!person->role.isEmpty())
                node.role = person->role;
            node.chunkCount = person->chunkCount;
        }
        break;
    case BrowseCategory::themes:
        if (const ThemeSummary *theme = RecordListModel<ThemeSummary>::recordOf(m_themes->indexOf(name)))
            node.frequency = theme->frequency;
        break;
    case BrowseCategory::emotions:
        if (const EmotionSummary *emotion = RecordListModel<EmotionSummary>::recordOf(m_emotions->indexOf(name))) {
            node.occurrences = emotion->occurrences;
            node.avgIntensity = emotion->avgIntensity;
        }
        break;
    }
    return node;
}

// Only a Show of the current pane in visual mode counts. The fetch starts when there is no graph,
// or when takeStats marked it outdated, and only if no fetch is already running.
bool GraphView::eventFilter(QObject *watched, QEvent *event)
{
    // The visual pane coming into view fetches a graph when there is none yet or the one
    // there is no longer matches the totals.
    if (event->type() == QEvent::Show && m_pane == watched && m_viewMode == GraphViewMode::visual
        && (!m_forceGraphData || m_graphOutdated) && !m_isLoadingViz)
        loadVisualization();
    return QWidget::eventFilter(watched, event);
}

// Spontaneous shows come from the window system. Every other show, such as switching to this tab,
// reloads the lists and totals.
void GraphView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadData();
}

// Safe to call in either mode: each pane widget is checked for null, and the Reload button always
// exists once the controls bar is built.
void GraphView::refreshVisualState()
{
    // Reload keeps the focus it holds while the graph loads.
    BusyFocus::setBusy(m_reloadButton, m_isLoadingViz);
    if (m_loadingOverlay)
        m_loadingOverlay->setVisible(m_isLoadingViz);
    // The banner needs a finished graph with zero nodes. Before the first fetch m_forceGraphData
    // is none, so the banner stays hidden.
    if (m_emptyGraphBanner)
        m_emptyGraphBanner->setVisible(!m_isLoadingViz && m_forceGraphData && m_forceGraphData->nodes.isEmpty());
    if (m_sidebar) {
        m_sidebar->setCanAddToRecipe(m_selectedGraphNode && GraphRecipe::canAdd(m_recipeNodes, *m_selectedGraphNode));
    }
}

// The recipe bar shows only while the recipe has nodes; in list mode it does not exist and only
// the sidebar's add state is updated.
void GraphView::refreshRecipe()
{
    if (m_recipeBar) {
        m_recipeBar->setNodes(m_recipeNodes);
        m_recipeBar->setVisible(!m_recipeNodes.isEmpty());
    }
    refreshVisualState();
}

// Swaps in the current category's model, then passes the selection (possibly none) back to the
// pane.
void GraphView::refreshListModel()
{
    if (!m_listPane)
        return;
    switch (m_category) {
    case BrowseCategory::people:
        m_listPane->setModel(m_people);
        break;
    case BrowseCategory::themes:
        m_listPane->setModel(m_themes);
        break;
    case BrowseCategory::emotions:
        m_listPane->setModel(m_emotions);
        break;
    }
    m_listPane->selectKey(m_selectedItem);
}

// The list pane always gets the loading flag and the entry text. In list mode with no row chosen,
// the sidebar shows the graph node's detail. With a row chosen, it hides its own detail and holds
// the entry text, which is empty while loading.
void GraphView::refreshListDetail()
{
    if (m_listPane)
        m_listPane->setDetail(m_isLoading, m_detailText);
    if (m_sidebar && m_viewMode == GraphViewMode::list) {
        // A chosen row's text stands in the list's own detail pane: the sidebar keeps to the
        // node and its actions.
        m_sidebar->setShowsDetail(!m_selectedItem);
        m_sidebar->setDetailText(!m_selectedItem ? m_nodeDetailText : m_isLoading ? QString() : m_detailText);
    }
}

// Without a backend, failed is false, so the banner shows whenever all three lists are empty.
void GraphView::refreshBanner()
{
    // "Empty" only of lists that loaded: a failed load is said by the failure above.
    const bool failed = m_backend
        && (m_backend->loadFailure(u"list_people"_s) || m_backend->loadFailure(u"list_themes"_s)
            || m_backend->loadFailure(u"list_emotions"_s));
    if (m_listPane)
        m_listPane->setBannerVisible(!failed && m_people->rowCount() == 0 && m_themes->rowCount() == 0
                                     && m_emotions->rowCount() == 0);
}

// One line per failed list, then one for the totals, joined by newlines. Example: people and
// totals failing give two lines. No failures clears the notice, and the banner is re-evaluated
// after.
void GraphView::refreshDataFailure()
{
    QStringList failures;
    if (m_backend) {
        const std::pair<const char16_t *, QString> lists[] = {
            {u"Could not load the people: ", u"list_people"_s},
            {u"Could not load the themes: ", u"list_themes"_s},
            {u"Could not load the emotions: ", u"list_emotions"_s},
        };
        for (const auto &[lead, method] : lists) {
            if (const std::optional<QString> failure = m_backend->loadFailure(method))
                failures.append(QString::fromUtf16(lead) + *failure);
        }
    }
    if (m_statsError)
        failures.append(u"Could not load the graph totals: "_s + *m_statsError);
    m_dataFailure->setFailure(failures.isEmpty() ? std::nullopt : std::optional(failures.join(u'\n')));
    refreshBanner();
}

// Without a callback the request is dropped.
void GraphView::post(AppTab tab, const TabNavigationPayload &payload)
{
    if (m_postSwitchToTab)
        m_postSwitchToTab(TabSwitchRequest{tab, payload});
}

// The menu is returned empty when forListRow offers no action for the row. The action is copied
// into the lambda, so it does not depend on `item` after this returns.
QMenu *GraphView::makeListMenu(const QString &name, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (const auto item = GraphNodeActions::forListRow(typeOf(m_category), name)) {
        QAction *action = menu->addAction(Mnemonic::escaped(item->text));
        const GraphNodeActions::Action jump = *item;
        connect(action, &QAction::triggered, this, [this, jump] { post(jump.tab, jump.payload); });
    }
    return menu;
}

// Bumping the generation makes any answer still coming for the old category's entry fail its check
// in doLoadDetail. Clearing the loading flag, the selection and the text leaves the new list with
// no stale detail.
void GraphView::setCategory(BrowseCategory category)
{
    if (category == m_category)
        return;
    m_category = category;
    // Answers still coming for the previous category's entry are no longer wanted.
    ++m_detailGeneration;
    m_isLoading = false;
    m_selectedItem.reset();
    m_detailText.clear();
    if (m_listPane)
        m_listPane->setCategoryIndex(int(category));
    refreshListModel();
    refreshListDetail();
}

// The equality check stops repeated fetches for the same row, and stops a loop if selectKey
// reports the selection back. In visual mode only the list selection changes and the graph's node
// stays. Choosing none keeps the previous detail text and fetches nothing.
void GraphView::setSelectedItem(const std::optional<QString> &item)
{
    if (item == m_selectedItem)
        return;
    m_selectedItem = item;
    if (m_listPane)
        m_listPane->selectKey(item);
    if (m_viewMode == GraphViewMode::list && item) {
        m_selectedGraphNode = listNode(*item);
        if (m_sidebar)
            m_sidebar->setNode(m_selectedGraphNode);
        refreshVisualState();
    }
    if (item)
        loadDetail(*item);
}

// A Shift-click only toggles the node in the recipe and leaves the selection and detail as they
// were.
void GraphView::nodeClicked(const ForceGraphNode &node, bool shift)
{
    if (shift) {
        GraphRecipe::toggle(m_recipeNodes, node);
        refreshRecipe();
        return;
    }
    m_selectedGraphNode = node;
    if (m_sidebar)
        m_sidebar->setNode(node);
    refreshVisualState();
    loadNodeDetail(node);
}

// The recipe is cleared after posting even when no callback takes the request.
void GraphView::generateFromRecipe()
{
    const TabNavigationPayload payload = GraphRecipe::handOff(m_recipeNodes);
    post(AppTab::explore, payload);
    m_recipeNodes.clear();
    refreshRecipe();
}

// The task is started and left to run; nothing awaits it.
void GraphView::loadData()
{
    doLoadData();
}

// One graph fetch at a time: presses, Retry and stale totals all come through here.
void GraphView::loadVisualization()
{
    if (m_isLoadingViz)
        return;
    doLoadVisualization();
}

// Records the totals and decides whether the drawn graph is stale. changed compares against the
// totals at the last fetch, before the snapshot below is filled. The first totals after a fetch
// that began without any are therefore never a change. Example: a graph fetched at 100 nodes, then
// totals of 120, marks it outdated. A finished graph with 0 nodes while the totals say 5 also
// marks it outdated. Either way it is refetched at once only if the visual pane is showing and no
// fetch runs; otherwise the Show filter refetches it.
void GraphView::takeStats(const GraphStats &stats)
{
    m_graphStats = stats;
    showStats();
    const bool emptyButBuilt =
        m_forceGraphData && !m_isLoadingViz && m_forceGraphData->nodes.isEmpty() && stats.totalNodes > 0;
    const bool changed = m_statsAtFetch && *m_statsAtFetch != stats;
    // A fetch that ran before any totals were known is taken as matching the first ones.
    if (!m_statsAtFetch && (m_forceGraphData || m_isLoadingViz))
        m_statsAtFetch = stats;
    if (!emptyButBuilt && !changed)
        return;
    m_graphOutdated = true;
    if (m_viewMode == GraphViewMode::visual && m_pane && m_pane->isVisible() && !m_isLoadingViz)
        loadVisualization();
}

// The generation is bumped even for an unknown type, so a reply for the previously clicked node is
// dropped. An unknown type shows its message and sends no request.
void GraphView::loadNodeDetail(const ForceGraphNode &node)
{
    m_nodeDetailText.clear();
    const quint64 generation = ++m_nodeDetailGeneration;
    if (node.type != u"Person"_s && node.type != u"Theme"_s && node.type != u"Emotion"_s)
        m_nodeDetailText = u"Unknown type: "_s + node.type;
    if (m_sidebar)
        m_sidebar->setDetailText(m_nodeDetailText);
    if (m_nodeDetailText.isEmpty())
        doLoadNodeDetail(node, generation);
}

// The loading state is shown before the request goes out; each call gets a new generation.
void GraphView::loadDetail(const QString &name)
{
    m_isLoading = true;
    refreshListDetail();
    doLoadDetail(name, m_category, ++m_detailGeneration);
}

// The three lists are awaited in order. A list failure throws out of the outer try, so the totals
// are not fetched on that pass. A totals failure is logged and kept for the notice, and a success
// clears it before takeStats runs.
QCoro::Task<> GraphView::doLoadData()
{
    QPointer<GraphView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    try {
        // The three lists load at once (each task starts when made); the totals after them.
        auto people = backend->listPeople();
        auto themes = backend->listThemes();
        auto emotions = backend->listEmotions();
        co_await people;
        co_await themes;
        co_await emotions;
        if (!self || !backend)
            co_return;
        try {
            auto fetch = backend->fetchGraphStats();
            const GraphStats stats = co_await fetch;
            if (!self)
                co_return;
            self->m_statsError.reset();
            self->refreshDataFailure();
            self->takeStats(stats);
        } catch (...) {
            const QString reason = ErrorText::describe(std::current_exception());
            AppLog::error(u"Failed to load graph stats: "_s + reason);
            if (self) {
                self->m_statsError = reason;
                self->refreshDataFailure();
            }
        }
    } catch (...) {
        // The list loads report their own failures.
    }
}

// The flags and the totals snapshot are set before awaiting, so takeStats during the fetch
// compares against the totals it began with. The limit is captured now, so slider moves during the
// fetch do not affect it. On failure the previous graph data is kept and redrawn below.
QCoro::Task<> GraphView::doLoadVisualization()
{
    QPointer<GraphView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    m_isLoadingViz = true;
    m_graphOutdated = false;
    m_statsAtFetch = m_graphStats;
    refreshVisualState();
    const qint64 limit = qint64(m_nodeLimit);
    try {
        auto fetch = backend->fetchGraphVisualizationData(limit);
        const ForceGraphData data = co_await fetch;
        if (!self)
            co_return;
        self->m_forceGraphData = data;
        self->m_vizError.reset();
        if (self->m_vizFailure)
            self->m_vizFailure->clearFailure();
    } catch (...) {
        const QString failure = u"Failed to load graph visualization: "_s + ErrorText::describe(std::current_exception());
        AppLog::error(failure);
        if (!self)
            co_return;
        // Said in the pane too, with a way to try again; an earlier graph stays drawn.
        self->m_vizError = failure;
        if (self->m_vizFailure)
            self->m_vizFailure->showFailure(failure);
    }
    // Reached on both success and failure with self still alive, so the loading row and Reload's
    // busy state always end.
    self->m_isLoadingViz = false;
    self->refreshVisualState();
    if (self->m_webView)
        self->m_webView->setGraph(self->m_forceGraphData, self->m_nodeSpacing);
}

// The node is taken by value because the coroutine outlives the caller's reference. Any type other
// than Person or Theme is searched as an emotion, and loadNodeDetail passes only the three known
// types. A failed search becomes an "Error: " text rather than an exception.
QCoro::Task<> GraphView::doLoadNodeDetail(ForceGraphNode node, quint64 generation)
{
    QPointer<GraphView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    if (!backend)
        co_return;
    QString text;
    try {
        if (node.type == u"Person"_s) {
            auto search = backend->searchPerson(node.name);
            text = co_await search;
        } else if (node.type == u"Theme"_s) {
            auto search = backend->searchTheme(node.name);
            text = co_await search;
        } else {
            auto search = backend->searchEmotion(node.name);
            text = co_await search;
        }
    } catch (...) {
        text = u"Error: "_s + ErrorText::describe(std::current_exception());
    }
    // An answer for a node that is no longer the one selected is dropped.
    if (!self || generation != self->m_nodeDetailGeneration)
        co_return;
    self->m_nodeDetailText = text;
    if (self->m_sidebar)
        self->m_sidebar->setDetailText(text);
}

// Name and category are taken by value and fixed at request time. Only the generation check
// decides whether the answer still applies. As with node detail, a failure becomes displayable
// text.
QCoro::Task<> GraphView::doLoadDetail(QString name, BrowseCategory category, quint64 generation)
{
    QPointer<GraphView> self(this);
    QPointer<BackendViewModel> backend = m_backend;
    QString text;
    try {
        if (!backend)
            co_return;
        if (category == BrowseCategory::people) {
            auto search = backend->searchPerson(name);
            text = co_await search;
        } else if (category == BrowseCategory::themes) {
            auto search = backend->searchTheme(name);
            text = co_await search;
        } else {
            auto search = backend->searchEmotion(name);
            text = co_await search;
        }
    } catch (...) {
        text = u"Error: "_s + ErrorText::describe(std::current_exception());
    }
    // An answer for an entry that is no longer the one asked about last is dropped.
    if (!self || generation != self->m_detailGeneration)
        co_return;
    self->m_detailText = text;
    self->m_isLoading = false;
    self->refreshListDetail();
}
