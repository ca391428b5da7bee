#pragma once

#include "AppTab.h"
#include "TabNavigationPayload.h"

#include <QObject>
#include <QPointer>
#include <optional>

class PendingPayloadSlot;

// A screen's two-way view of the pending-payload slot: it reads the waiting payload only
// when it was sent to the screen's own tab, and setting it to none empties the slot.
// valueChanged fires when what this view reads changes (payloads compare by value, so an
// equal payload sent again is no change).
class PayloadBinding : public QObject
{
    Q_OBJECT

public:
    PayloadBinding(PendingPayloadSlot *slot, AppTab tab);

    AppTab tab() const { return m_tab; }
    std::optional<TabNavigationPayload> value() const;
    // None empties the slot; a payload is put into the slot for this view's tab.
    void setValue(const std::optional<TabNavigationPayload> &value);

Q_SIGNALS:
    void valueChanged(const std::optional<TabNavigationPayload> &value);

private:
    void refresh();

    QPointer<PendingPayloadSlot> m_slot;
    AppTab m_tab;
    std::optional<TabNavigationPayload> m_seen;
};
