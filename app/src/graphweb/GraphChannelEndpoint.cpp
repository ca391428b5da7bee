/*
 * Passes each message the page posts straight to the receive function given at construction; with
 * an empty function the message is dropped.
 */
#include "GraphChannelEndpoint.h"

GraphChannelEndpoint::GraphChannelEndpoint(std::function<void(const QVariant &body)> receive, QObject *parent)
    : QObject(parent), m_receive(std::move(receive))
{ }

void GraphChannelEndpoint::postMessage(const QVariant &body)
{
    if (m_receive)
        m_receive(body);
}
