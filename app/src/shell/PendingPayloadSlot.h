#pragma once

#include "AppTab.h"
#include "TabNavigationPayload.h"

#include <QObject>
#include <optional>

class PayloadBinding;

// The tab container's one pending-payload slot: a payload waiting for the screen of the
// tab its request named. Screens see it through a PayloadBinding for their own tab.
class PendingPayloadSlot : public QObject
{
    Q_OBJECT

public:
    explicit PendingPayloadSlot(QObject *parent = nullptr);

    const std::optional<TabNavigationPayload> &payload() const { return m_payload; }
    // The tab the request that filled the slot named; none while the slot is empty.
    std::optional<AppTab> target() const { return m_payload ? std::optional<AppTab>(m_target) : std::nullopt; }

    // Replaces what waits; an absent payload empties the slot.
    void fill(const std::optional<TabNavigationPayload> &payload, AppTab target);
    void clear();

    // The waiting payload when it was sent to `tab`, else none.
    std::optional<TabNavigationPayload> payloadFor(AppTab tab) const;

    // A two-way view of the slot for the screen of `tab` (owned by the slot).
    PayloadBinding *binding(AppTab tab);

Q_SIGNALS:
    void changed();

private:
    std::optional<TabNavigationPayload> m_payload;
    AppTab m_target = AppTab::chat;
};
