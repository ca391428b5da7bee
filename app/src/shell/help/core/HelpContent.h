#pragma once

#include <QList>
#include <QString>

// The topics of the help browser, in sidebar order.
enum class HelpTopic {
    gettingStarted,
    chat,
    explore,
    queue,
    library,
    sources,
    textMessages,
    theory,
    audio,
    studio,
    settings,
    shortcuts,
};

// One element of a help page.
struct HelpElement
{
    enum class Kind {
        Introduction, // a plain paragraph
        Step, // numbered card: number, title, text
        Item, // titled card: title, text
        GroupHeading, // a heading inside the page: title
        Shortcut, // one shortcut row: title holds the keys, text the action
        Divider,
    };

    Kind kind = Kind::Introduction;
    int number = 0;
    QString title;
    QString text;

    friend bool operator==(const HelpElement &, const HelpElement &) = default;
};

// The built-in help texts.
namespace HelpContent {

QList<HelpTopic> allTopics();
// The sidebar title (also the topic's identity) and symbol.
QString title(HelpTopic topic);
QString topicIcon(HelpTopic topic);
// The heading and symbol of the topic's page.
QString pageTitle(HelpTopic topic);
QString pageIcon(HelpTopic topic);
// The page body, element by element.
QList<HelpElement> topicContent(HelpTopic topic);

} // namespace HelpContent
