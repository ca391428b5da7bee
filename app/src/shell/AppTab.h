#pragma once

#include <QList>
#include <QString>
#include <optional>

// The tabs of a main window; the number is the tab's tag and the stored selection.
enum class AppTab : int {
    chat = 0,
    explore = 1,
    articles = 2,
    queue = 3,
    library = 4,
    messages = 5,
    graph = 6,
    settings = 7,
    help = 8,
};

namespace AppTabs {

// Every tab in order.
inline QList<AppTab> all()
{
    return {AppTab::chat,     AppTab::explore, AppTab::articles, AppTab::queue, AppTab::library,
            AppTab::messages, AppTab::graph,   AppTab::settings, AppTab::help};
}

// The tab of a number, or none outside 0 to 8.
inline std::optional<AppTab> fromRawValue(int value)
{
    if (value < 0 || value > 8)
        return std::nullopt;
    return AppTab(value);
}

inline int rawValue(AppTab tab)
{
    return int(tab);
}

} // namespace AppTabs
