#pragma once

#include "bridge/records/ForceGraphData.h"
#include "shell/AppTab.h"
#include "shell/TabNavigationPayload.h"

#include <QList>
#include <QString>
#include <optional>

// The jumps a knowledge-graph node offers: the sidebar's buttons by node type, and the one
// context-menu item of a list row. Types are "Person", "Theme" and "Emotion", compared exactly.
class GraphNodeActions
{
public:
    GraphNodeActions() = delete;

    // The colour a type is drawn in (the screen turns it into a colour).
    enum class Tint { brandAccent, cyan, pink, gray };

    struct Action
    {
        QString text;
        QString symbol; // empty for a context-menu item
        bool prominent = false; // bordered prominent and tinted, else bordered
        Tint tint = Tint::gray;
        AppTab tab = AppTab::explore;
        TabNavigationPayload payload;

        bool operator==(const Action &) const = default;
    };

    static Tint tintForType(const QString &type);

    // The sidebar's buttons for the node, top to bottom; none for another type.
    static QList<Action> forNode(const ForceGraphNode &node);
    // The context-menu item of a list row of the type; none for another type.
    static std::optional<Action> forListRow(const QString &type, const QString &name);
};
