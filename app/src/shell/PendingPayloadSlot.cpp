/*
 * Holds at most one payload together with the tab it is for. changed fires only when the payload
 * changes, or when its target changes while a payload is present.
 */
#include "PendingPayloadSlot.h"

#include "PayloadBinding.h"

PendingPayloadSlot::PendingPayloadSlot(QObject *parent) : QObject(parent)
{ }

void PendingPayloadSlot::fill(const std::optional<TabNavigationPayload> &payload, AppTab target)
{
    // Refilling the same payload for the same tab returns here. Filling none while already empty
    // also returns, whatever the target.
    if (payload == m_payload && (!payload || target == m_target))
        return;
    m_payload = payload;
    m_target = target;
    Q_EMIT changed();
}

void PendingPayloadSlot::clear()
{
    if (!m_payload)
        return;
    m_payload.reset();
    Q_EMIT changed();
}

std::optional<TabNavigationPayload> PendingPayloadSlot::payloadFor(AppTab tab) const
{
    if (m_payload && m_target == tab)
        return m_payload;
    return std::nullopt;
}

PayloadBinding *PendingPayloadSlot::binding(AppTab tab)
{
    return new PayloadBinding(this, tab);
}
