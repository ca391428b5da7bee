/*
 * Keeps the song recipe, a node list owned by the caller and edited in place, capped at maxNodes
 * and unique by id, and turns it into the Explore hand-off. Person, theme and emotion each come
 * from the first node of that type in list order. Later nodes of the same type add only their id.
 */
#include "GraphRecipe.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> firstNameOfType(const QList<ForceGraphNode> &recipe, const QString &type)
{
    const auto found =
        std::find_if(recipe.cbegin(), recipe.cend(), [&type](const ForceGraphNode &node) { return node.type == type; });
    return found == recipe.cend() ? std::nullopt : std::optional<QString>(found->name);
}

} // namespace

bool GraphRecipe::contains(const QList<ForceGraphNode> &recipe, const QString &id)
{
    return std::any_of(recipe.cbegin(), recipe.cend(), [&id](const ForceGraphNode &node) { return node.id == id; });
}

bool GraphRecipe::canAdd(const QList<ForceGraphNode> &recipe, const ForceGraphNode &node)
{
    // A list already holding five nodes refuses even a new id.
    return recipe.size() < maxNodes && !contains(recipe, node.id);
}

void GraphRecipe::add(QList<ForceGraphNode> &recipe, const ForceGraphNode &node)
{
    if (canAdd(recipe, node))
        recipe.append(node);
}

void GraphRecipe::toggle(QList<ForceGraphNode> &recipe, const ForceGraphNode &node)
{
    const auto found = std::find_if(recipe.cbegin(), recipe.cend(),
                                    [&node](const ForceGraphNode &entry) { return entry.id == node.id; });
    // A node already present is removed even when the list is full; only adding is capped.
    if (found != recipe.cend())
        recipe.erase(found);
    else if (recipe.size() < maxNodes)
        recipe.append(node);
}

void GraphRecipe::remove(QList<ForceGraphNode> &recipe, const QString &id)
{
    recipe.removeIf([&id](const ForceGraphNode &node) { return node.id == id; });
}

QString GraphRecipe::prompt(const QList<ForceGraphNode> &recipe)
{
    QStringList parts;
    if (const auto person = firstNameOfType(recipe, u"Person"_s))
        parts.append(u"conversations with "_s + *person);
    if (const auto theme = firstNameOfType(recipe, u"Theme"_s))
        parts.append(u"the theme of "_s + *theme);
    if (const auto emotion = firstNameOfType(recipe, u"Emotion"_s))
        parts.append(u"the feeling of "_s + *emotion);
    // With no typed node, parts is empty and the prompt ends in a trailing space. With Theme rain
    // and Emotion calm it reads "Write a song inspired by the theme of rain, the feeling of calm".
    return u"Write a song inspired by "_s + parts.join(u", "_s);
}

TabNavigationPayload GraphRecipe::handOff(const QList<ForceGraphNode> &recipe)
{
    TabNavigationPayload payload;
    payload.person = firstNameOfType(recipe, u"Person"_s);
    payload.theme = firstNameOfType(recipe, u"Theme"_s);
    payload.emotion = firstNameOfType(recipe, u"Emotion"_s);
    payload.prompt = prompt(recipe);
    QStringList ids;
    for (const ForceGraphNode &node : recipe)
        ids.append(node.id);
    payload.graphNodeIds = ids;
    return payload;
}

Qt::TextElideMode GraphRecipe::chipElision(const QString &name)
{
    // Outer spaces are ignored, so only inner whitespace makes several words and elision at the
    // end. A single word holding a digit or @, such as user42, is cut in the middle.
    const QString word = name.trimmed();
    bool marked = false;
    for (const QChar c : word) {
        if (c.isSpace())
            return Qt::ElideRight;
        if (c.isDigit() || c == u'@')
            marked = true;
    }
    return marked ? Qt::ElideMiddle : Qt::ElideRight;
}
