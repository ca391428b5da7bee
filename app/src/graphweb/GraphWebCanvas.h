#pragma once

#include "graph/GraphCanvas.h"

class GraphChannelEndpoint;
class GraphRequestGuard;
class GraphWebPage;
class QWebChannel;
class QWebEngineProfile;

// The graph page in a web view of its own profile, which keeps nothing on disk and loads only
// from the resources; the page talks back over a web channel.
class GraphWebCanvas : public GraphCanvas
{
    Q_OBJECT

public:
    explicit GraphWebCanvas(const Hooks &hooks, QWidget *parent = nullptr);
    ~GraphWebCanvas() override;

    void runScript(const QString &script, std::function<void(const QVariant &result)> done) override;
    QWebEngineView *webView() const override { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void hideOffscreenFrame(QWidget *inner);
    // Puts the page's widget in the focus chain where the canvas is.
    void placeInFocusChain(QWidget *inner);

    QWebEngineProfile *m_profile;
    GraphRequestGuard *m_guard;
    GraphWebPage *m_page;
    QWebChannel *m_channel;
    GraphChannelEndpoint *m_endpoint;
    QWebEngineView *m_view;
};
