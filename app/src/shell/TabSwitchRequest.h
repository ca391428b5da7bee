#pragma once

#include "AppTab.h"
#include "TabNavigationPayload.h"

#include <QMetaType>
#include <optional>

// A request to show a tab, optionally handing its screen a payload.
struct TabSwitchRequest
{
    AppTab tab = AppTab::chat;
    std::optional<TabNavigationPayload> payload;
};

Q_DECLARE_METATYPE(TabSwitchRequest)
