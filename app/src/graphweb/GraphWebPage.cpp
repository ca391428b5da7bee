/*
 * Restricts the page to one address. Navigation is accepted only in the main frame and only to the
 * allowed URL, fragments aside, and every request for a new window is refused.
 */
#include "GraphWebPage.h"

GraphWebPage::GraphWebPage(QWebEngineProfile *profile, const QUrl &allowed, QObject *parent)
    : QWebEnginePage(profile, parent), m_allowed(allowed)
{ }

bool GraphWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    return isMainFrame && url.adjusted(QUrl::RemoveFragment) == m_allowed;
}

QWebEnginePage *GraphWebPage::createWindow(WebWindowType)
{
    return nullptr;
}
