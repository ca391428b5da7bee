#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

// The one object the graph page sees over the web channel ("graphBridge"): it only takes
// messages and hands them on.
class GraphChannelEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit GraphChannelEndpoint(std::function<void(const QVariant &body)> receive, QObject *parent = nullptr);

    Q_INVOKABLE void postMessage(const QVariant &body);

private:
    std::function<void(const QVariant &body)> m_receive;
};
