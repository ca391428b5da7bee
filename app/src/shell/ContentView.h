#pragma once

#include "AppTab.h"
#include "ScreenRegistry.h"
#include "TabNavigationPayload.h"
#include "ui/ToastMessage.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>

class AppContext;
class ConnectionBadge;
class FirstImportOverlay;
class PayloadBinding;
class PendingPayloadSlot;
class QLabel;
class QTabWidget;
class ToastModifier;

// The content of a main window after onboarding: the nine screens as tabs (from the
// ScreenRegistry table; a screen is made when its tab is first shown, when a payload is sent
// to its tab, or when asked for with screen()), the per-window selected tab, the
// pending-payload slot that hands a request's payload to its target tab's screen, the
// first-import overlay over everything, and below the tabs a row of its own for the connection
// badge and the toast banner, so that neither covers a screen. Receives every "switchToTab".
class ContentView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)

public:
    explicit ContentView(AppContext *context, int selectedTab = 0, QWidget *parent = nullptr);

    // The raw value of the selected tab; a number that matches no tab is kept as it is
    // (the tab shown before stays on screen).
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);

    PendingPayloadSlot *pendingPayload() const { return m_slot; }

    std::optional<ToastMessage> toast() const;
    void setToast(const std::optional<ToastMessage> &toast);
    ToastModifier *toastModifier() const { return m_toast; }

    // Handles a "switchToTab" object: a TabSwitchRequest fills the slot (or empties it)
    // and selects its tab; an int selects that number; anything else is ignored.
    void receiveSwitchToTab(const QVariant &object);

    QTabWidget *tabWidget() const { return m_tabs; }
    // The screen of a tab, made now if it was not yet.
    QWidget *screen(AppTab tab) const;
    // Whether the screen of a tab was made.
    bool hasScreen(AppTab tab) const;
    QLabel *queueBadge() const { return m_queueBadge; }
    FirstImportOverlay *firstImportOverlay() const { return m_overlay; }
    ConnectionBadge *connectionBadge() const { return m_badge; }
    // The row below the tabs that holds the badge and the toast.
    QWidget *statusRow() const { return m_statusRow; }

Q_SIGNALS:
    void selectedTabChanged(int tab);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeScreen(int index);
    void refreshQueueBadge();
    void focusIntoScreen(int index);
    void placeOverlay();

    QPointer<AppContext> m_context;
    int m_selectedTab = 0;
    PendingPayloadSlot *m_slot;
    QTabWidget *m_tabs;
    ScreenRegistry::Services m_services;
    // Per tab: its view of the slot, and its screen once made.
    QList<PayloadBinding *> m_bindings;
    QList<QWidget *> m_screens;
    QLabel *m_queueBadge = nullptr;
    FirstImportOverlay *m_overlay;
    QWidget *m_statusRow;
    ConnectionBadge *m_badge;
    ToastModifier *m_toast;
};
