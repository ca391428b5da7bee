/*
 * Mirrors the pending-payload slot for one tab. Each slot change runs refresh, which emits
 * valueChanged only when what this tab reads differs from the last value seen. Writes go to the
 * slot, and its changed signal comes back through refresh.
 */
#include "PayloadBinding.h"

#include "PendingPayloadSlot.h"

// The binding is parented to the slot. Seeding m_seen from the current payload means a payload
// already waiting raises no valueChanged.
PayloadBinding::PayloadBinding(PendingPayloadSlot *slot, AppTab tab)
    : QObject(slot), m_slot(slot), m_tab(tab), m_seen(slot->payloadFor(tab))
{
    connect(slot, &PendingPayloadSlot::changed, this, &PayloadBinding::refresh);
}

std::optional<TabNavigationPayload> PayloadBinding::value() const
{
    return m_slot ? m_slot->payloadFor(m_tab) : std::nullopt;
}

void PayloadBinding::setValue(const std::optional<TabNavigationPayload> &value)
{
    if (!m_slot)
        return;
    if (value)
        m_slot->fill(value, m_tab);
    else
        m_slot->clear();
}

void PayloadBinding::watch(QObject *screen, std::function<bool(const TabNavigationPayload &payload)> take)
{
    connect(this, &PayloadBinding::valueChanged, screen,
            [this, take = std::move(take)](const std::optional<TabNavigationPayload> &value) {
                // Emptying the slot runs refresh again, which emits none; this lambda ignores that
                // none.
                if (value && take(*value))
                    setValue(std::nullopt);
            });
}

void PayloadBinding::refresh()
{
    std::optional<TabNavigationPayload> current = value();
    if (current == m_seen)
        return;
    m_seen = current;
    Q_EMIT valueChanged(current);
}
