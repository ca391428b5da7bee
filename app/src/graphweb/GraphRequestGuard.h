#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Lets the graph page load only from the application's resources: every request for
// another scheme (network, files) is blocked.
class GraphRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
