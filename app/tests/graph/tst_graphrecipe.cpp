// The recipe of the knowledge graph and the jumps its nodes and list rows offer.

#include "graph/core/GraphNodeActions.h"
#include "graph/core/GraphRecipe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// val is fixed at 1, since the recipe tests only look at id, name and type.
ForceGraphNode node(const QString &id, const QString &name, const QString &type)
{
    ForceGraphNode n;
    n.id = id;
    n.name = name;
    n.type = type;
    n.val = 1;
    return n;
}

using Nodes = QList<ForceGraphNode>;
using OptText = std::optional<QString>;

} // namespace

// Registers these types with the meta-type system so they can serve as QTest data columns.
Q_DECLARE_METATYPE(ForceGraphNode)
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(AppTab)
Q_DECLARE_METATYPE(GraphNodeActions::Tint)

class TestGraphRecipe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handOff_data()
    {
        QTest::addColumn<Nodes>("recipe");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<OptText>("person");
        QTest::addColumn<OptText>("theme");
        QTest::addColumn<OptText>("emotion");
        QTest::addColumn<QStringList>("ids");
        const ForceGraphNode p = node(u"p"_s, u"P"_s, u"Person"_s);
        const ForceGraphNode p2 = node(u"p2"_s, u"Q"_s, u"Person"_s);
        const ForceGraphNode t = node(u"t"_s, u"love"_s, u"Theme"_s);
        const ForceGraphNode e = node(u"e"_s, u"E"_s, u"Emotion"_s);
        const ForceGraphNode other = node(u"o"_s, u"Place"_s, u"Location"_s);
        // A lower-case "person" type does not match Person, so this node counts as another type.
        const ForceGraphNode lower = node(u"l"_s, u"lower"_s, u"person"_s);
        QTest::newRow("person and emotion")
            << Nodes{p, e} << u"Write a song inspired by conversations with P, the feeling of E"_s << OptText(u"P"_s)
            << OptText() << OptText(u"E"_s) << QStringList{u"p"_s, u"e"_s};
        // Only the first Person fills the person field and the prompt; p2 still appears in the
        // ids.
        QTest::newRow("two people: the first one's name")
            << Nodes{p, p2} << u"Write a song inspired by conversations with P"_s << OptText(u"P"_s) << OptText()
            << OptText() << QStringList{u"p"_s, u"p2"_s};
        // With no person, theme or emotion, the prompt is the bare prefix ending in a space, and
        // the three fields stay empty.
        QTest::newRow("only other types") << Nodes{other, lower} << u"Write a song inspired by "_s << OptText()
                                          << OptText() << OptText() << QStringList{u"o"_s, u"l"_s};
        // The prompt parts always follow the order person, theme, emotion, joined by ", ",
        // whatever the recipe order; the ids keep recipe order, and the Location node is included.
        QTest::newRow("parts in fixed order, ids in recipe order")
            << Nodes{e, other, t, p}
            << u"Write a song inspired by conversations with P, the theme of love, the feeling of E"_s
            << OptText(u"P"_s) << OptText(u"love"_s) << OptText(u"E"_s) << QStringList{u"e"_s, u"o"_s, u"t"_s, u"p"_s};
        QTest::newRow("empty") << Nodes{} << u"Write a song inspired by "_s << OptText() << OptText() << OptText()
                               << QStringList{};
    }
    void handOff()
    {
        QFETCH(Nodes, recipe);
        QFETCH(QString, prompt);
        QFETCH(OptText, person);
        QFETCH(OptText, theme);
        QFETCH(OptText, emotion);
        QFETCH(QStringList, ids);
        // Every payload field not set here must keep its default for the comparison to pass.
        TabNavigationPayload expected;
        expected.person = person;
        expected.theme = theme;
        expected.emotion = emotion;
        expected.prompt = prompt;
        expected.graphNodeIds = ids;
        QCOMPARE(GraphRecipe::prompt(recipe), prompt);
        QVERIFY(GraphRecipe::handOff(recipe) == expected);
    }

    void chipElision_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("middle");
        // Phone-number-like strings, handles, email-style addresses and short numeric codes elide
        // in the middle; plain names, even ones holding a number, elide at the right.
        QTest::newRow("phone number") << u"+15551234567"_s << true;
        QTest::newRow("handle") << u"@sam_the_drummer"_s << true;
        QTest::newRow("address") << u"kim.lee@example.org"_s << true;
        QTest::newRow("short code") << u"72345"_s << true;
        QTest::newRow("name") << u"Alexandra Konstantinopoulou"_s << false;
        QTest::newRow("name with a number") << u"Route 66 nights"_s << false;
        QTest::newRow("single word") << u"Homesickness"_s << false;
    }
    void chipElision()
    {
        QFETCH(QString, name);
        QFETCH(bool, middle);
        QCOMPARE(GraphRecipe::chipElision(name), middle ? Qt::ElideMiddle : Qt::ElideRight);
    }

    void toggleAndAdd()
    {
        Nodes recipe;
        // Toggling an id that is absent adds it, so five toggles fill the recipe to the five nodes
        // it holds.
        for (int i = 0; i < 5; ++i)
            GraphRecipe::toggle(recipe, node(QString::number(i), u"n"_s, u"Theme"_s));
        QCOMPARE(recipe.size(), 5);
        const ForceGraphNode sixth = node(u"6"_s, u"six"_s, u"Theme"_s);
        QVERIFY(!GraphRecipe::canAdd(recipe, sixth));
        // With the recipe full, toggle and add both leave it unchanged and raise no error.
        GraphRecipe::toggle(recipe, sixth); // full: refused silently
        GraphRecipe::add(recipe, sixth);
        QCOMPARE(recipe.size(), 5);
        QVERIFY(!GraphRecipe::contains(recipe, u"6"_s));

        // A Shift-click on a member removes it; the rest keep their order.
        GraphRecipe::toggle(recipe, node(u"2"_s, u"other name"_s, u"Person"_s));
        QStringList ids;
        for (const ForceGraphNode &n : recipe)
            ids.append(n.id);
        QCOMPARE(ids, (QStringList{u"0"_s, u"1"_s, u"3"_s, u"4"_s}));

        // Adding an id already present does nothing; with room a new one is appended.
        QVERIFY(!GraphRecipe::canAdd(recipe, node(u"1"_s, u"x"_s, u"Theme"_s)));
        GraphRecipe::add(recipe, node(u"1"_s, u"x"_s, u"Theme"_s));
        QCOMPARE(recipe.size(), 4);
        QVERIFY(GraphRecipe::canAdd(recipe, sixth));
        GraphRecipe::add(recipe, sixth);
        QCOMPARE(recipe.last().id, u"6"_s);

        // Removal is by id. Member 0 goes, the recipe drops from 5 to 4, and member 1 moves to the
        // front.
        GraphRecipe::remove(recipe, u"0"_s);
        QCOMPARE(recipe.first().id, u"1"_s);
        QCOMPARE(recipe.size(), 4);
    }

    void nodeActions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QList<AppTab>>("tabs");
        QTest::addColumn<QList<TabNavigationPayload>>("payloads");
        QTest::addColumn<QList<GraphNodeActions::Tint>>("tints");
        // A Person's first action carries both the person name and the full prompt.
        TabNavigationPayload write;
        write.person = u"Alex"_s;
        write.prompt = u"Write a song inspired by conversations with Alex"_s;
        // The messages action carries only a contact filter, with no prompt.
        TabNavigationPayload messages;
        messages.contactFilter = u"Alex"_s;
        QTest::newRow("Person") << u"Person"_s << QStringList{u"Write Song About Alex"_s, u"View Messages"_s}
                                << QStringList{u"music.note"_s, u"message"_s}
                                << QList<AppTab>{AppTab::explore, AppTab::messages}
                                << QList<TabNavigationPayload>{write, messages}
                                << QList<GraphNodeActions::Tint>{GraphNodeActions::Tint::brandAccent,
                                                                 GraphNodeActions::Tint::gray};
        TabNavigationPayload theme;
        theme.theme = u"Alex"_s;
        theme.prompt = u"Write a song about the theme of Alex"_s;
        // Theme and emotion texts quote the name, and each offers a single action.
        QTest::newRow("Theme") << u"Theme"_s << QStringList{u"Write Song About \"Alex\""_s}
                               << QStringList{u"music.note"_s} << QList<AppTab>{AppTab::explore}
                               << QList<TabNavigationPayload>{theme}
                               << QList<GraphNodeActions::Tint>{GraphNodeActions::Tint::cyan};
        TabNavigationPayload emotion;
        emotion.emotion = u"Alex"_s;
        emotion.prompt = u"Write a song capturing the feeling of Alex"_s;
        QTest::newRow("Emotion") << u"Emotion"_s << QStringList{u"Write Song Capturing \"Alex\""_s}
                                 << QStringList{u"music.note"_s} << QList<AppTab>{AppTab::explore}
                                 << QList<TabNavigationPayload>{emotion}
                                 << QList<GraphNodeActions::Tint>{GraphNodeActions::Tint::pink};
        // A Location, and a type that differs only in case, get no actions.
        QTest::newRow("other type") << u"Location"_s << QStringList{} << QStringList{} << QList<AppTab>{}
                                    << QList<TabNavigationPayload>{} << QList<GraphNodeActions::Tint>{};
        QTest::newRow("case differs") << u"person"_s << QStringList{} << QStringList{} << QList<AppTab>{}
                                      << QList<TabNavigationPayload>{} << QList<GraphNodeActions::Tint>{};
    }
    void nodeActions()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, symbols);
        QFETCH(QList<AppTab>, tabs);
        QFETCH(QList<TabNavigationPayload>, payloads);
        QFETCH(QList<GraphNodeActions::Tint>, tints);
        // The same name, Alex, is used for every type, so the expected texts and payloads can be
        // fixed strings.
        const QList<GraphNodeActions::Action> actions = GraphNodeActions::forNode(node(u"id"_s, u"Alex"_s, type));
        QCOMPARE(actions.size(), texts.size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i].text, texts[i]);
            QCOMPARE(actions[i].symbol, symbols[i]);
            QCOMPARE(actions[i].tab, tabs[i]);
            QVERIFY(actions[i].payload == payloads[i]);
            QCOMPARE(actions[i].tint, tints[i]);
            // Only the first action of a node is prominent.
            QCOMPARE(actions[i].prominent, i == 0);
        }
    }

    void listRowItems_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TabNavigationPayload>("payload");
        TabNavigationPayload person;
        person.person = u"Alex"_s;
        TabNavigationPayload theme;
        theme.theme = u"love"_s;
        TabNavigationPayload emotion;
        emotion.emotion = u"joy"_s;
        QTest::newRow("person") << u"Person"_s << u"Write Song About Alex"_s << person;
        QTest::newRow("theme") << u"Theme"_s << u"Write Song About \"love\""_s << theme;
        QTest::newRow("emotion") << u"Emotion"_s << u"Write Song Capturing \"joy\""_s << emotion;
    }
    void listRowItems()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(TabNavigationPayload, payload);
        // Takes whichever of the three names the row's payload sets; the others are unset.
        const QString name = payload.person.value_or(payload.theme.value_or(payload.emotion.value_or(QString())));
        const auto item = GraphNodeActions::forListRow(type, name);
        QVERIFY(item);
        QCOMPARE(item->text, text);
        QCOMPARE(item->tab, AppTab::explore);
        // Only the name: no prompt, no node ids, no contact filter.
        QVERIFY(item->payload == payload);
        // A list row of any other type offers no item.
        QVERIFY(!GraphNodeActions::forListRow(u"Location"_s, name));
    }
};

QTEST_GUILESS_MAIN(TestGraphRecipe)
#include "tst_graphrecipe.moc"
