#pragma once

#include "bridge/records/ForceGraphData.h"
#include "shell/TabNavigationPayload.h"

#include <QList>
#include <QString>

// The song recipe of the knowledge graph: up to five nodes in the order they were added,
// never two with the same id, and the hand-off to Explore built from them.
class GraphRecipe
{
public:
    GraphRecipe() = delete;

    static constexpr qsizetype maxNodes = 5;

    static bool contains(const QList<ForceGraphNode> &recipe, const QString &id);
    // Whether "Add to Recipe" is offered for the node: not in the recipe, and room left.
    static bool canAdd(const QList<ForceGraphNode> &recipe, const ForceGraphNode &node);
    // Appends the node when it can be added.
    static void add(QList<ForceGraphNode> &recipe, const ForceGraphNode &node);
    // Removes the node when it is in the recipe, else adds it when there is room.
    static void toggle(QList<ForceGraphNode> &recipe, const ForceGraphNode &node);
    // Removes every node with the id.
    static void remove(QList<ForceGraphNode> &recipe, const QString &id);

    // Where a chip cuts a name too long for it: in the middle for handles, addresses and phone
    // numbers (one word holding a digit or "@", told apart by both ends), else at the end.
    static Qt::TextElideMode chipElision(const QString &name);

    // "Write a song inspired by " and the parts for the first person, theme and emotion.
    static QString prompt(const QList<ForceGraphNode> &recipe);
    // What "Generate Song" hands the Explore tab: person, theme, emotion, prompt and every id.
    static TabNavigationPayload handOff(const QList<ForceGraphNode> &recipe);
};
