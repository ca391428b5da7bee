#pragma once

#include "graph/core/GraphPageBridge.h"

#include <QUrl>
#include <QWidget>
#include <optional>

class GraphCanvas;
class QLabel;
class QWebEngineView;

// The knowledge graph drawn by the graph page in a web view. The web engine is loaded and
// started when the view is first shown, not before; a graph handed over earlier waits for it.
// When the graph web library cannot be loaded, a message takes the page's place.
class ForceGraphWebView : public QWidget, private GraphPageBridge::Page
{
    Q_OBJECT

public:
    explicit ForceGraphWebView(GraphPageBridge::NodeClick onNodeClick, QWidget *parent = nullptr);
    ~ForceGraphWebView() override;

    // The graph to draw and the spacing to draw it with.
    void setGraph(const std::optional<ForceGraphData> &graphData, double spacing);

    GraphPageBridge *bridge() const { return m_bridge; }
    // The web view, or null until the view was first shown (or when there is no web engine).
    QWebEngineView *webView() const;
    // The message shown instead of the graph, or null.
    QLabel *unavailableMessage() const { return m_unavailable; }

    // Where the graph page is loaded from.
    static QUrl pageUrl();
    // The graph web library's name for LibraryLoader.
    static QString libraryName();

Q_SIGNALS:
    // The page finished loading (ok false when it failed to).
    void pageLoaded(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createCanvas();
    void runScript(const QString &script, Done done) override;

    GraphPageBridge *m_bridge;
    GraphCanvas *m_canvas = nullptr;
    QLabel *m_unavailable = nullptr;
};
