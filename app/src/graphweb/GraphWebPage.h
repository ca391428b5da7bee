#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The graph page's host page: it shows one page and nothing else. Every navigation but the
// load of that page is refused, and the page cannot open windows.
class GraphWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    GraphWebPage(QWebEngineProfile *profile, const QUrl &allowed, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QUrl m_allowed;
};
