#pragma once

#include "bridge/records/ForceGraphData.h"
#include "bridge/records/GraphStats.h"
#include "shell/TabNavigationPayload.h"
#include "shell/TabSwitchRequest.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class FailureNotice;
class BackendViewModel;
class ForceGraphWebView;
class GraphListPane;
class GraphNodeSidebar;
class GraphRecipeBar;
class GraphSegmentPicker;
class PayloadBinding;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QVBoxLayout;
template <typename R>
class RecordListModel;
struct EmotionSummary;
struct PersonSummary;
struct ThemeSummary;

// The knowledge-graph screen: totals, controls, and either the drawn graph with its node
// sidebar and recipe bar, or lists of people, themes and emotions with their descriptions.
class GraphView : public QWidget
{
    Q_OBJECT

public:
    enum class GraphViewMode { visual, list };
    enum class BrowseCategory { people, themes, emotions };

    static QString text(GraphViewMode mode);
    static QString text(BrowseCategory category);
    // Exactly "People", "Themes" or "Emotions"; none for any other text.
    static std::optional<BrowseCategory> browseCategory(const QString &text);

    using PostSwitchToTab = std::function<void(const TabSwitchRequest &request)>;

    // Takes the backend, the tab container's pending payload for the Graph tab (a payload with
    // graph node ids that arrives while the screen exists is taken out of the slot) and the
    // way to post "switchToTab".
    GraphView(BackendViewModel *backend, PayloadBinding *incomingPayload, PostSwitchToTab postSwitchToTab,
              QWidget *parent = nullptr);
    ~GraphView() override;

    GraphViewMode viewMode() const { return m_viewMode; }
    void setViewMode(GraphViewMode mode);
    BrowseCategory category() const { return m_category; }
    void setCategory(BrowseCategory category);
    std::optional<QString> selectedItem() const { return m_selectedItem; }
    // Selects a list entry as a click on its row does.
    void setSelectedItem(const std::optional<QString> &item);
    QString detailText() const { return m_detailText; }
    bool isLoading() const { return m_isLoading; }

    const std::optional<GraphStats> &graphStats() const { return m_graphStats; }
    const std::optional<ForceGraphData> &forceGraphData() const { return m_forceGraphData; }
    const std::optional<ForceGraphNode> &selectedGraphNode() const { return m_selectedGraphNode; }
    QString nodeDetailText() const { return m_nodeDetailText; }
    bool isLoadingViz() const { return m_isLoadingViz; }
    double nodeLimit() const { return m_nodeLimit; }
    double nodeSpacing() const { return m_nodeSpacing; }
    const QList<ForceGraphNode> &recipeNodes() const { return m_recipeNodes; }

    // The graph's click action: a plain click selects the node, a Shift-click toggles it in
    // the recipe.
    void nodeClicked(const ForceGraphNode &node, bool shift);

    // The graph web view of the visual pane; null in list mode.
    ForceGraphWebView *graphWebView() const { return m_webView; }
    // The context menu of a list row of the current category.
    QMenu *makeListMenu(const QString &name, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool takePayload(const TabNavigationPayload &payload);

    QWidget *buildControlsBar();
    void showStats();
    void showPane();
    QWidget *buildVisualPane();
    QWidget *buildListPane();
    GraphNodeSidebar *makeSidebar();
    // The list row with that name as a node of the graph (the loaded graph's own when it has it).
    std::optional<ForceGraphNode> listNode(const QString &name) const;
    void refreshVisualState();
    void refreshRecipe();
    void refreshListDetail();
    void refreshBanner();
    void refreshDataFailure();
    void refreshListModel();
    void post(AppTab tab, const TabNavigationPayload &payload);

    void loadData();
    void loadVisualization();
    // New totals: a graph fetched while it was empty, or before the totals changed, is stale.
    void takeStats(const GraphStats &stats);
    void loadNodeDetail(const ForceGraphNode &node);
    void loadDetail(const QString &name);
    void generateFromRecipe();

    QCoro::Task<> doLoadData();
    QCoro::Task<> doLoadVisualization();
    QCoro::Task<> doLoadNodeDetail(ForceGraphNode node, quint64 generation);
    QCoro::Task<> doLoadDetail(QString name, BrowseCategory category, quint64 generation);

    QPointer<BackendViewModel> m_backend;
    PostSwitchToTab m_postSwitchToTab;

    std::optional<GraphStats> m_graphStats;
    GraphViewMode m_viewMode = GraphViewMode::visual;
    BrowseCategory m_category = BrowseCategory::people;
    std::optional<QString> m_selectedItem;
    QString m_detailText;
    bool m_isLoading = false;
    std::optional<ForceGraphData> m_forceGraphData;
    std::optional<ForceGraphNode> m_selectedGraphNode;
    QString m_nodeDetailText;
    bool m_isLoadingViz = false;
    double m_nodeLimit = 500;
    double m_nodeSpacing = 180;
    QList<ForceGraphNode> m_recipeNodes;
    // The totals as they were when the graph was last fetched (none while unknown), and
    // whether the graph shown is older than the totals (fetched again when next in view).
    std::optional<GraphStats> m_statsAtFetch;
    bool m_graphOutdated = false;

    // A newer request makes the answers of older ones stale.
    quint64 m_nodeDetailGeneration = 0;
    quint64 m_detailGeneration = 0;

    RecordListModel<PersonSummary> *m_people;
    RecordListModel<ThemeSummary> *m_themes;
    RecordListModel<EmotionSummary> *m_emotions;

    QWidget *m_statsBar = nullptr;
    QHBoxLayout *m_statsLayout = nullptr;
    QWidget *m_statsDivider = nullptr;
    GraphSegmentPicker *m_viewPicker = nullptr;
    QWidget *m_visualControls = nullptr;
    QPushButton *m_reloadButton = nullptr;
    QVBoxLayout *m_paneLayout = nullptr;
    QWidget *m_pane = nullptr;

    // Visual pane.
    ForceGraphWebView *m_webView = nullptr;
    QWidget *m_loadingOverlay = nullptr;
    // The last failed graph load, said above the page until a load succeeds.
    FailureNotice *m_vizFailure = nullptr;
    FailureNotice *m_dataFailure = nullptr;
    std::optional<QString> m_statsError;
    std::optional<QString> m_vizError;
    QWidget *m_emptyGraphBanner = nullptr;
    GraphRecipeBar *m_recipeBar = nullptr;
    GraphNodeSidebar *m_sidebar = nullptr;

    // List pane.
    GraphListPane *m_listPane = nullptr;
};
