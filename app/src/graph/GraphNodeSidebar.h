#pragma once

#include "bridge/records/ForceGraphData.h"
#include "graph/core/GraphNodeActions.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class ProgressSpinner;

// The knowledge graph's sidebar: a hint while no node is selected, else the node's header,
// its jumps, "Add to Recipe" and the backend's text about it.
class GraphNodeSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit GraphNodeSidebar(QWidget *parent = nullptr);

    void setNode(const std::optional<ForceGraphNode> &node);
    // The node's text; empty shows the progress indicator.
    void setDetailText(const QString &text);
    // Whether the detail text (or its progress indicator) shows here; off where the screen
    // already shows the same text beside the sidebar.
    void setShowsDetail(bool shows);
    void setCanAddToRecipe(bool canAdd);
    // Beside the List mode's list, the empty sidebar tells of rows chosen by the keys, not of
    // nodes clicked in the graph.
    void setListMode(bool listMode);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void actionTriggered(const GraphNodeActions::Action &action);
    void addToRecipe();

private:
    void rebuildNode();
    void fitName();

    std::optional<ForceGraphNode> m_node;
    QString m_detailText;
    bool m_canAdd = false;
    bool m_showsDetail = true;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QWidget *m_details;
    QLabel *m_hint;
    QLabel *m_recipeHint;
    QWidget *m_content = nullptr;
    QLabel *m_name = nullptr;
    QPushButton *m_addButton = nullptr;
    QLabel *m_detailLabel = nullptr;
    ProgressSpinner *m_spinner = nullptr;
};
