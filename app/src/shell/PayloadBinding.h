#pragma once

#include "AppTab.h"
#include "TabNavigationPayload.h"

#include <QObject>
#include <QPointer>
#include <functional>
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

    // How a payload-taking screen watches its view: while `screen` exists, every change to
    // a present payload is handed to `take`; when it answers that the screen took the
    // payload, the slot is emptied. A change to none is left alone.
    void watch(QObject *screen, std::function<bool(const TabNavigationPayload &payload)> take);

Q_SIGNALS:
    void valueChanged(const std::optional<TabNavigationPayload> &value);

private:
    void refresh();

    QPointer<PendingPayloadSlot> m_slot;
    AppTab m_tab;
    std::optional<TabNavigationPayload> m_seen;
};
