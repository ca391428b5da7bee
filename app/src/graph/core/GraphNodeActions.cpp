/*
 * Builds the actions a knowledge-graph node offers from its type string alone: the sidebar
 * buttons, the single context-menu item of a list row, and the tint each type is drawn in. Person,
 * Theme and Emotion each get a song-writing action that carries the name in the matching payload
 * field. Any other type gets the gray tint and no action.
 */
#include "GraphNodeActions.h"

using namespace Qt::StringLiterals;

GraphNodeActions::Tint GraphNodeActions::tintForType(const QString &type)
{
    if (type == u"Person"_s)
        return Tint::brandAccent;
    if (type == u"Theme"_s)
        return Tint::cyan;
    if (type == u"Emotion"_s)
        return Tint::pink;
    return Tint::gray;
}

QList<GraphNodeActions::Action> GraphNodeActions::forNode(const ForceGraphNode &node)
{
    const QString &name = node.name;
    if (node.type == u"Person"_s) {
        // Only Person gets a second button. It is View Messages, which filters the Messages tab by
        // the name, and it follows the song button, so it sits below it.
        Action write{u"Write Song About "_s + name, u"music.note"_s, true, Tint::brandAccent, AppTab::explore, {}};
        write.payload.person = name;
        write.payload.prompt = u"Write a song inspired by conversations with "_s + name;
        Action messages{u"View Messages"_s, u"message"_s, false, Tint::gray, AppTab::messages, {}};
        messages.payload.contactFilter = name;
        return {write, messages};
    }
    if (node.type == u"Theme"_s) {
        // Theme and emotion names are quoted in the label, so Theme rain gives Write Song About
        // "rain"; person names are not quoted.
        Action write{u"Write Song About \""_s + name + u'"', u"music.note"_s, true, Tint::cyan, AppTab::explore, {}};
        write.payload.theme = name;
        write.payload.prompt = u"Write a song about the theme of "_s + name;
        return {write};
    }
    if (node.type == u"Emotion"_s) {
        Action write{
            u"Write Song Capturing \""_s + name + u'"', u"music.note"_s, true, Tint::pink, AppTab::explore, {}};
        write.payload.emotion = name;
        write.payload.prompt = u"Write a song capturing the feeling of "_s + name;
        return {write};
    }
    return {};
}

std::optional<GraphNodeActions::Action> GraphNodeActions::forListRow(const QString &type, const QString &name)
{
    // Unlike forNode, the item sets only the tab, the text and one payload name, so symbol,
    // prominence, tint and prompt keep the Action defaults.
    Action item;
    item.tab = AppTab::explore;
    if (type == u"Person"_s) {
        item.text = u"Write Song About "_s + name;
        item.payload.person = name;
    } else if (type == u"Theme"_s) {
        item.text = u"Write Song About \""_s + name + u'"';
        item.payload.theme = name;
    } else if (type == u"Emotion"_s) {
        item.text = u"Write Song Capturing \""_s + name + u'"';
        item.payload.emotion = name;
    } else {
        return std::nullopt;
    }
    return item;
}
