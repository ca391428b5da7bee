#pragma once

#include "sources/core/GraphPageBridge.h"

#include <QUrl>
#include <QWidget>
#include <optional>

class GraphChannelEndpoint;
class GraphRequestGuard;
class GraphWebPage;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// The knowledge graph drawn by the graph page in a web view. The web engine is started when
// the view is first shown, not before; a graph handed over earlier waits for it.
class ForceGraphWebView : public QWidget, private GraphPageBridge::Page
{
    Q_OBJECT

public:
    explicit ForceGraphWebView(GraphPageBridge::NodeClick onNodeClick, QWidget *parent = nullptr);
    ~ForceGraphWebView() override;

    // The graph to draw and the spacing to draw it with.
    void setGraph(const std::optional<ForceGraphData> &graphData, double spacing);

    GraphPageBridge *bridge() const { return m_bridge; }
    // The web view, or null until the view was first shown.
    QWebEngineView *webView() const { return m_view; }

    // Where the graph page is loaded from (the application's resources).
    static QUrl pageUrl();

Q_SIGNALS:
    // The page finished loading (ok false when it failed to).
    void pageLoaded(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createWebView();
    void runScript(const QString &script, Done done) override;

    GraphPageBridge *m_bridge;
    QWebEngineProfile *m_profile = nullptr;
    GraphRequestGuard *m_guard = nullptr;
    GraphWebPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    GraphChannelEndpoint *m_endpoint = nullptr;
    QWebEngineView *m_view = nullptr;
};
