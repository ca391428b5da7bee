#pragma once

#include "shell/TabNavigationPayload.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class BackendViewModel;
class PayloadBinding;

// The knowledge-graph screen.
class GraphView : public QWidget
{
    Q_OBJECT

public:
    // Takes the backend and the tab container's pending payload for the Graph tab; a
    // payload with graph node ids that arrives while the screen exists is taken out of
    // the slot.
    GraphView(BackendViewModel *backend, PayloadBinding *incomingPayload, QWidget *parent = nullptr);

private:
    // Takes a payload with node ids and does nothing else with it.
    static bool takePayload(const TabNavigationPayload &payload);

    QPointer<BackendViewModel> m_backend;
};
