#pragma once

#include "graph/core/GraphNodeActions.h"

#include <QColor>
#include <QString>

// The colours the graph screen draws its nodes and tinted buttons in.
class GraphNodeColors
{
public:
    GraphNodeColors() = delete;

    // "Person" the brand accent, "Theme" cyan, "Emotion" pink, any other text gray.
    static QColor forType(const QString &type);
    static QColor forTint(GraphNodeActions::Tint tint);
};
