/*
 * Hosts the graph page in a web engine view and links it both ways to a GraphPageBridge. The
 * bridge is created with the widget, but the profile, page, channel and view are only built on the
 * first show, so a graph set earlier is held by the bridge until then. Messages from the page
 * reach the bridge through a web channel endpoint, and scripts from the bridge run on the page
 * through runScript. The destructor detaches the bridge first and then deletes the view, the page
 * and the profile, in that order.
 */
#include "ForceGraphWebView.h"

#include "GraphChannelEndpoint.h"
#include "GraphRequestGuard.h"
#include "GraphWebPage.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// Outside any namespace: the resource initialiser is declared where this is called.
static void registerGraphResources()
{
    // The static local runs the lambda once per process, so every later view skips the
    // registration.
    static const bool registered = [] {
        Q_INIT_RESOURCE(graph);
        return true;
    }();
    Q_UNUSED(registered)
}

ForceGraphWebView::ForceGraphWebView(GraphPageBridge::NodeClick onNodeClick, QWidget *parent)
    : QWidget(parent), m_bridge(new GraphPageBridge(std::move(onNodeClick), this))
{
    setObjectName(u"ForceGraphWebView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ForceGraphWebView::~ForceGraphWebView()
{
    // Detached first, so the bridge no longer holds this widget as its page while the engine
    // objects below are deleted.
    m_bridge->setPage(nullptr);
    // The page goes before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

QUrl ForceGraphWebView::pageUrl()
{
    return QUrl(u"qrc:/graph/graph_visualization.html"_s);
}

void ForceGraphWebView::setGraph(const std::optional<ForceGraphData> &graphData, double spacing)
{
    m_bridge->update(graphData, spacing);
}

void ForceGraphWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show; the null check makes the engine get built only on the first
    // one.
    if (!m_view)
        createWebView();
}

void ForceGraphWebView::createWebView()
{
    registerGraphResources();
    // A profile of its own that keeps nothing on disk and loads only from the resources.
    m_profile = new QWebEngineProfile;
    m_guard = new GraphRequestGuard(m_profile);
    // Every request the profile makes passes through the guard.
    m_profile->setUrlRequestInterceptor(m_guard);
    QWebEngineSettings *settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

    m_page = new GraphWebPage(m_profile, pageUrl());
    m_page->setBackgroundColor(Qt::transparent);
    m_channel = new QWebChannel(m_page);
    // The guard lets a message that arrives after the bridge is destroyed be dropped instead of
    // reaching a deleted object.
    QPointer<GraphPageBridge> bridge(m_bridge);
    m_endpoint = new GraphChannelEndpoint(
        [bridge](const QVariant &body) {
            if (bridge)
                bridge->receiveMessage(body);
        },
        m_channel);
    // The page's script reaches the endpoint under the name graphBridge.
    m_channel->registerObject(u"graphBridge"_s, m_endpoint);
    m_page->setWebChannel(m_channel);
    // The page's load result is passed on unchanged as pageLoaded.
    connect(m_page, &QWebEnginePage::loadFinished, this, &ForceGraphWebView::pageLoaded);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(u"graphWebView"_s);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setAcceptDrops(false);
    m_view->setPage(m_page);
    layout()->addWidget(m_view);
    m_page->load(pageUrl());

    // The bridge gets its page only once the view exists; attemptInjection is called at once, so a
    // graph handed over before the first show is not left waiting for another update.
    m_bridge->setPage(this);
    m_bridge->attemptInjection();
}

void ForceGraphWebView::runScript(const QString &script, Done done)
{
    // Before the first show there is no page: the script is dropped and done is never called.
    if (!m_page)
        return;
    // The engine reports no script error to its caller: a failed script answers no value.
    m_page->runJavaScript(script, [done = std::move(done)](const QVariant &result) { done(result, std::nullopt); });
}
