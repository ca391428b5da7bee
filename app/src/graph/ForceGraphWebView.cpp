/*
 * Hosts the graph page in a canvas made by a library that is loaded on first show. The page's
 * messages go to the bridge and its load result goes out as a signal. A graph passed before the
 * canvas exists is handed to the bridge, which gets this view as its page once the canvas is made.
 * Scripts run wrapped, so their errors come back as text.
 */
#include "ForceGraphWebView.h"

#include "GraphCanvas.h"
#include "bridge/AppLog.h"
#include "ui/Labels.h"
#include "ui/LibraryLoader.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ForceGraphWebView::ForceGraphWebView(GraphPageBridge::NodeClick onNodeClick, QWidget *parent)
    : QWidget(parent), m_bridge(new GraphPageBridge(std::move(onNodeClick), this))
{
    setObjectName(u"ForceGraphWebView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ForceGraphWebView::~ForceGraphWebView()
{
    // The bridge is detached before the canvas is deleted, so it cannot run scripts on a view that
    // is being destroyed.
    m_bridge->setPage(nullptr);
    delete m_canvas;
}

QWebEngineView *ForceGraphWebView::webView() const
{
    return m_canvas ? m_canvas->webView() : nullptr;
}

QString ForceGraphWebView::libraryName()
{
    return u"lyrantis_graphweb"_s;
}

QUrl ForceGraphWebView::pageUrl()
{
    return GraphCanvas::pageUrl();
}

void ForceGraphWebView::setGraph(const std::optional<ForceGraphData> &graphData, double spacing)
{
    m_bridge->update(graphData, spacing);
}

void ForceGraphWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The canvas is made only once. After a failed load the message stays and no retry happens.
    if (!m_canvas && !m_unavailable)
        createCanvas();
}

void ForceGraphWebView::createCanvas()
{
    QString error;
    GraphCanvas::Factory *factory = LibraryLoader::load<GraphCanvas::Factory>(libraryName(), &error);
    if (!factory) {
        AppLog::error(u"Graph view unavailable: "_s + error);
        m_unavailable =
            Labels::make(u"The graph view is not available."_s, TextStyle::Callout, TextForeground::Secondary);
        m_unavailable->setObjectName(u"graphUnavailable"_s);
        m_unavailable->setAlignment(Qt::AlignCenter);
        layout()->addWidget(m_unavailable);
        return;
    }
    // The hooks hold weak pointers, so a message or load report that arrives after the bridge or
    // view is gone is dropped.
    QPointer<GraphPageBridge> bridge(m_bridge);
    QPointer<ForceGraphWebView> self(this);
    GraphCanvas::Hooks hooks;
    hooks.onMessage = [bridge](const QVariant &body) {
        if (bridge)
            bridge->receiveMessage(body);
    };
    hooks.onLoaded = [self](bool ok) {
        if (self)
            Q_EMIT self->pageLoaded(ok);
    };
    m_canvas = factory->create(hooks, this);
    layout()->addWidget(m_canvas);
    // The page is set only once the canvas exists, because runScript does nothing without one.
    m_bridge->setPage(this);
    m_bridge->attemptInjection();
}

void ForceGraphWebView::runScript(const QString &script, Done done)
{
    // Without a canvas the callback is never called.
    if (!m_canvas)
        return;
    // The engine hands a script that throws back as no value at all: the script runs inside
    // a guard that answers {value} or {error} instead, so that the page's error is heard.
    const QString guarded = u"(function(){try{return {value:("_s + script
        + u")}}catch(e){return {error:(e instanceof Error)?(e.name+': '+e.message):String(e)}}})()"_s;
    m_canvas->runScript(guarded, [done = std::move(done)](const QVariant &answer) {
        // "1+1" answers {value:2}, giving done(2, no error). A script that throws a TypeError
        // gives done(invalid, "TypeError: …"). An answer that is not a map gives an invalid value
        // and no error.
        const QVariantMap map = answer.toMap();
        const QVariant error = map.value(u"error"_s);
        if (error.isValid())
            done(QVariant(), error.toString());
        else
            done(map.value(u"value"_s), std::nullopt);
    });
}
