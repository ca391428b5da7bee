#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QWebEngineView;

// The surface the knowledge graph is drawn on: the graph page in a web engine. It is made by
// the graph web library (lyrantis_graphweb), which alone links the web engine, so the engine
// is loaded when a graph is first shown and not at start (see LibraryLoader).
class GraphCanvas : public QWidget
{
public:
    struct Hooks
    {
        // A message the page posted to "graphBridge".
        std::function<void(const QVariant &body)> onMessage;
        // The page finished loading (ok false when it failed to).
        std::function<void(bool ok)> onLoaded;
    };

    // What the library offers: canvases that load the page at once.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        virtual GraphCanvas *create(const Hooks &hooks, QWidget *parent) = 0;
    };

    using QWidget::QWidget;

    // Runs a script on the page; `done` gets its value (an invalid value when the script failed).
    virtual void runScript(const QString &script, std::function<void(const QVariant &result)> done) = 0;
    // The engine's view of the page.
    virtual QWebEngineView *webView() const = 0;

    // Where the graph page is loaded from (the graph web library's resources).
    static QUrl pageUrl()
    {
        using namespace Qt::StringLiterals;
        return QUrl(u"qrc:/graph/graph_visualization.html"_s);
    }
};

Q_DECLARE_INTERFACE(GraphCanvas::Factory, "com.zarvella.Lyrantis.GraphCanvas.Factory/1.0")
