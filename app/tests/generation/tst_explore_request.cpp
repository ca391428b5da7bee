// Building the Explore screen's requests, queue jobs, chat hand-off and picker options.

#include "generation/core/ContentSource.h"
#include "generation/core/CreativeMode.h"
#include "generation/core/ExploreOptions.h"
#include "generation/core/ExploreRequest.h"

#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

using FieldsEdit = std::function<void(ExploreFields &)>;
// Registering the std::function type lets QTest::addColumn and QFETCH carry it, so each data row
// holds a lambda that edits a default-constructed ExploreFields rather than a full set of field
// values.
Q_DECLARE_METATYPE(FieldsEdit)
Q_DECLARE_METATYPE(Song)
using TextMap = QMap<QString, QString>;

namespace {

// Every JSON comparison here goes through this text form, so the expected strings fix the key
// order as well as the values; they list keys alphabetically, e.g. content_type, prompt, theme.
QString json(const JSONValue &value)
{
    return QString::fromUtf8(value.toJson());
}

// The lyrics are stored exactly as passed, so a literal written with a backslash and n keeps those
// two characters rather than a line break.
SongSection section(QString name, QString lyrics)
{
    SongSection s;
    s.section = std::move(name);
    s.lyrics = std::move(lyrics);
    return s;
}

} // namespace

// Each *_data slot is paired by name with the slot after it, so QtTest runs that slot once per row
// the data slot adds.
class ExploreRequestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValues();
    void exploreParams_data();
    void exploreParams();
    void queueJob_data();
    void queueJob();
    void jobParams_data();
    void jobParams();
    void continueInChatPrompt_data();
    void continueInChatPrompt();
    void wholeNumberText_data();
    void wholeNumberText();
    void pickerOptions();
    void capitalized_data();
    void capitalized();
};

void ExploreRequestTest::rawValues()
{
    QStringList modes;
    // The raw strings are read in allCases order, so the comparison also fixes the order of the
    // modes: Surprise Me, Guided, Full Control.
    for (CreativeMode mode : CreativeModes::allCases())
        modes.append(CreativeModes::rawValue(mode));
    QCOMPARE(modes, (QStringList{u"Surprise Me"_s, u"Guided"_s, u"Full Control"_s}));
    QCOMPARE(CreativeModes::fromRawValue(u"Full Control"_s), CreativeMode::full);
    // fromRawValue needs the exact spelling: the lower-case "guided" gives no mode.
    QCOMPARE(CreativeModes::fromRawValue(u"guided"_s), std::nullopt);

    QStringList sources;
    for (ContentSource source : ContentSources::allCases())
        sources.append(ContentSources::rawValue(source));
    QCOMPARE(sources, (QStringList{u"Conversations"_s, u"Articles"_s}));
    QCOMPARE(ContentSources::fromRawValue(u"Articles"_s), ContentSource::articles);
    // An empty string matches no source and yields nullopt.
    QCOMPARE(ContentSources::fromRawValue(QString()), std::nullopt);
}

void ExploreRequestTest::exploreParams_data()
{
    QTest::addColumn<FieldsEdit>("edit");
    QTest::addColumn<QString>("params");

    // A default ExploreFields gives an empty object: Guided mode, the conversation source and no
    // optional value set.
    QTest::newRow("defaults send nothing") << FieldsEdit([](ExploreFields &) {}) << u"{}"_s;
    // Full Control always appends the tempo line, even to an empty prompt, so the prompt starts
    // with a newline; the default range is 80 to 140.
    QTest::newRow("full control, empty prompt, default tempo")
        << FieldsEdit([](ExploreFields &f) { f.creativeMode = CreativeMode::full; })
        << u"{\"prompt\":\"\\nBPM range: 80-140\"}"_s;
    // Example: 95.7 and 120.2 become 95 and 120, truncated rather than rounded, and the key line
    // comes before the tempo line.
    QTest::newRow("full control with key and prompt, fractions dropped") << FieldsEdit([](ExploreFields &f) {
        f.creativeMode = CreativeMode::full;
        f.prompt = u"Rain"_s;
        f.musicalKey = u"Am"_s;
        f.bpmMin = 95.7;
        f.bpmMax = 120.2;
    }) << u"{\"prompt\":\"Rain\\nKey: Am\\nBPM range: 95-120\"}"_s;
    // In the default Guided mode the prompt is sent but neither the key nor the tempo.
    QTest::newRow("key and tempo only in full control") << FieldsEdit([](ExploreFields &f) {
        f.prompt = u"Rain"_s;
        f.musicalKey = u"Am"_s;
        f.bpmMin = 100;
    }) << u"{\"prompt\":\"Rain\"}"_s;
    QTest::newRow("conversations send person and time") << FieldsEdit([](ExploreFields &f) {
        f.selectedPerson = u"+15551234567"_s;
        f.timePeriod = u"this_week"_s;
        f.genre = u"soul"_s;
        f.mood = u"warm"_s;
    }) << u"{\"genre\":\"soul\",\"mood\":\"warm\",\"person\":\"+15551234567\",\"time\":\"this_week\"}"_s;
    // The articles source drops person and time even when set and adds content_type "article";
    // Full Control adds the theme and the tempo line.
    QTest::newRow("articles drop person and time, send the content type") << FieldsEdit([](ExploreFields &f) {
        f.contentSource = ContentSource::articles;
        f.creativeMode = CreativeMode::full;
        f.selectedPerson = u"sam"_s;
        f.timePeriod = u"recent"_s;
        f.theme = u"late calls"_s;
    }) << u"{\"content_type\":\"article\",\"prompt\":\"\\nBPM range: 80-140\",\"theme\":\"late calls\"}"_s;
    QTest::newRow("theme not sent in guided") << FieldsEdit([](ExploreFields &f) { f.theme = u"x"_s; }) << u"{}"_s;
    QTest::newRow("refine only when on") << FieldsEdit([](ExploreFields &f) { f.autoRefine = true; })
                                         << u"{\"refine\":true}"_s;
    // Presence rather than emptiness decides: an empty but set list is sent as [], while an unset
    // one, as in the defaults row, sends no inspired_by key.
    QTest::newRow("an empty node id list is sent")
        << FieldsEdit([](ExploreFields &f) { f.pendingGraphNodeIds = QStringList(); }) << u"{\"inspired_by\":[]}"_s;
    QTest::newRow("node ids in their order") << FieldsEdit([](ExploreFields &f) {
        f.pendingGraphNodeIds = QStringList{u"n2"_s, u"n1"_s};
    }) << u"{\"inspired_by\":[\"n2\",\"n1\"]}"_s;
    // Surprise Me keeps a prompt typed in another mode but drops the theme and the key.
    QTest::newRow("surprise sends what other modes left") << FieldsEdit([](ExploreFields &f) {
        f.creativeMode = CreativeMode::surprise;
        f.prompt = u"typed in guided"_s;
        f.theme = u"only full"_s;
        f.musicalKey = u"C"_s;
    }) << u"{\"prompt\":\"typed in guided\"}"_s;
    // Like the node ids, the person is sent whenever it is set, so an empty handle gives
    // "person":"".
    QTest::newRow("an empty person handle still counts as chosen")
        << FieldsEdit([](ExploreFields &f) { f.selectedPerson = QString(); }) << u"{\"person\":\"\"}"_s;
}

void ExploreRequestTest::exploreParams()
{
    QFETCH(FieldsEdit, edit);
    QFETCH(QString, params);
    ExploreFields fields;
    // Each row's lambda runs on a fresh ExploreFields, so rows never see one another's edits.
    edit(fields);
    QCOMPARE(json(ExploreRequest::exploreParams(fields)), params);
}

void ExploreRequestTest::queueJob_data()
{
    QTest::addColumn<FieldsEdit>("edit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("parameters");

    // Forty-five characters, more than the 30 the label keeps, so the cut label and the full
    // prompt differ.
    const QString prompt45 = u"Write about the long drive home after the show"_s.left(45);
    QTest::newRow("defaults") << FieldsEdit([](ExploreFields &) {}) << u"Guided"_s << u"{}"_s;
    // The label keeps the first 30 characters and appends "..."; the queued parameters keep all
    // 45.
    QTest::newRow("45-character prompt cut to 30")
        << FieldsEdit([prompt45](ExploreFields &f) { f.prompt = prompt45; })
        << u"Guided ("_s + prompt45.left(30) + u"...)"_s << u"{\"prompt\":\""_s + prompt45 + u"\"}"_s;
    // The dots are appended whatever the length, so "hello" becomes "Guided (hello...)".
    QTest::newRow("short prompt still gets the dots") << FieldsEdit([](ExploreFields &f) { f.prompt = u"hello"_s; })
                                                      << u"Guided (hello...)"_s << u"{\"prompt\":\"hello\"}"_s;
    // A set person replaces the prompt in the label, shown without dots, while prompt, person and
    // time all still go into the parameters.
    QTest::newRow("a person wins over the prompt")
        << FieldsEdit([](ExploreFields &f) {
               f.prompt = u"hello"_s;
               f.selectedPerson = u"sam@example.org"_s;
               f.timePeriod = u"last_week"_s;
           })
        << u"Guided (sam@example.org)"_s
        << u"{\"person\":\"sam@example.org\",\"prompt\":\"hello\",\"time\":\"last_week\"}"_s;
    // The articles source labels the job "Article" and, as in exploreParams, leaves out person and
    // time.
    QTest::newRow("articles ignore person and time") << FieldsEdit([](ExploreFields &f) {
        f.contentSource = ContentSource::articles;
        f.prompt = u"climate"_s;
        f.selectedPerson = u"sam"_s;
        f.timePeriod = u"recent"_s;
    }) << u"Article (climate...)"_s << u"{\"content_type\":\"article\",\"prompt\":\"climate\"}"_s;
    // With no prompt and no person the label is the bare source name without parentheses.
    QTest::newRow("articles without prompt")
        << FieldsEdit([](ExploreFields &f) { f.contentSource = ContentSource::articles; }) << u"Article"_s
        << u"{\"content_type\":\"article\"}"_s;
    // Queue parameters are narrower than the explore request: Full Control keeps theme, genre and
    // mood, but sends no key, refine flag or node ids, and with an empty prompt no tempo line
    // appears either, unlike exploreParams.
    QTest::newRow("full control: theme, but no key, tempo, refine or node ids") << FieldsEdit([](ExploreFields &f) {
        f.creativeMode = CreativeMode::full;
        f.theme = u"missed calls"_s;
        f.genre = u"r&b"_s;
        f.mood = u"blue"_s;
        f.musicalKey = u"F#"_s;
        f.autoRefine = true;
        f.pendingGraphNodeIds = QStringList{u"n1"_s};
    }) << u"Guided"_s << u"{\"genre\":\"r&b\",\"mood\":\"blue\",\"theme\":\"missed calls\"}"_s;
    QTest::newRow("guided drops the theme")
        << FieldsEdit([](ExploreFields &f) { f.theme = u"x"_s; }) << u"Guided"_s << u"{}"_s;
    // 31 flags of two code units each: the cut falls between characters, never inside one.
    const QString flags = QString(u"🇸🇪"_s).repeated(31);
    // The label ends after 30 whole flags of the 31, so the limit counts characters as the row
    // name says and no flag is split; the parameters keep all 31.
    QTest::newRow("characters, not code units")
        << FieldsEdit([flags](ExploreFields &f) { f.prompt = flags; })
        << u"Guided ("_s + QString(u"🇸🇪"_s).repeated(30) + u"...)"_s << u"{\"prompt\":\""_s + flags + u"\"}"_s;
}

void ExploreRequestTest::queueJob()
{
    QFETCH(FieldsEdit, edit);
    QFETCH(QString, label);
    QFETCH(QString, parameters);
    ExploreFields fields;
    edit(fields);
    QCOMPARE(ExploreRequest::queueLabel(fields), label);
    // queueParameters returns a string-to-string map, so the test rebuilds a JSON object from it
    // to reuse json() and the same alphabetical comparison; every value becomes a JSON string.
    JSONValue object = JSONValue::object();
    const QMap<QString, QString> map = ExploreRequest::queueParameters(fields);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    QCOMPARE(json(object), parameters);
}

void ExploreRequestTest::jobParams_data()
{
    QTest::addColumn<QString>("strategy");
    QTest::addColumn<TextMap>("parameters");
    QTest::addColumn<QString>("params");

    // The strategy key is always written, even when empty, and with no parameters it is the only
    // key.
    QTest::newRow("explore job: empty strategy is sent")
        << QString() << QMap<QString, QString>() << u"{\"strategy\":\"\"}"_s;
    // Only an empty prompt is left out; an empty genre is still sent as "".
    QTest::newRow("empty prompt left out, other empty values kept")
        << u"deep_cut"_s << QMap<QString, QString>{{u"prompt"_s, QString()}, {u"genre"_s, QString()}}
        << u"{\"genre\":\"\",\"strategy\":\"deep_cut\"}"_s;
    // Nine keys go in; refine and inspired_by are dropped, so the result holds the other seven
    // plus strategy, eight keys in all.
    QTest::newRow("every known key, unknown ones dropped")
        << u"s"_s
        << QMap<QString, QString>{{u"prompt"_s, u"p"_s},
                                  {u"person"_s, u"a"_s},
                                  {u"theme"_s, u"t"_s},
                                  {u"time"_s, u"recent"_s},
                                  {u"genre"_s, u"g"_s},
                                  {u"mood"_s, u"m"_s},
                                  {u"content_type"_s, u"article"_s},
                                  {u"refine"_s, u"true"_s},
                                  {u"inspired_by"_s, u"n"_s}}
        << u"{\"content_type\":\"article\",\"genre\":\"g\",\"mood\":\"m\",\"person\":\"a\",\"prompt\":\"p\","
           "\"strategy\":\"s\",\"theme\":\"t\",\"time\":\"recent\"}"_s;
}

void ExploreRequestTest::jobParams()
{
    QFETCH(QString, strategy);
    QFETCH(TextMap, parameters);
    QFETCH(QString, params);
    QCOMPARE(json(ExploreRequest::jobParams(strategy, parameters)), params);
}

void ExploreRequestTest::continueInChatPrompt_data()
{
    QTest::addColumn<Song>("song");
    QTest::addColumn<QString>("prompt");

    // Without a title the prompt names the song "Untitled", and without sections the text ends at
    // the blank line after the header.
    const QString header = u"I'd like to refine the song \"Untitled\". Here are the current lyrics:\n\n"_s;
    QTest::newRow("no title, no structure") << Song() << header;
    Song empty;
    // An empty section list gives the same text as no list at all.
    empty.structure = QList<SongSection>();
    QTest::newRow("empty structure") << empty << header;

    Song song;
    song.title = u"Night Drive"_s;
    song.structure =
        QList<SongSection>{section(u"Verse 1"_s, u"Lights go by\\nSlow"_s), section(u"chorus"_s, u"Home"_s)};
    // Each section name is upper-cased in brackets, the escaped \n in the lyrics becomes a real
    // line break, sections are joined by a blank line and nothing trails the last one.
    QTest::newRow("sections in capitals, line breaks restored")
        << song
        << u"I'd like to refine the song \"Night Drive\". Here are the current lyrics:\n\n"
           "[VERSE 1]\nLights go by\nSlow\n\n[CHORUS]\nHome"_s;
}

void ExploreRequestTest::continueInChatPrompt()
{
    QFETCH(Song, song);
    QFETCH(QString, prompt);
    QCOMPARE(ExploreRequest::continueInChatPrompt(song), prompt);
}

void ExploreRequestTest::wholeNumberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Conversion truncates toward zero: 37.9 gives 37 and -12.7 gives -12.
    QTest::newRow("fraction dropped") << 37.9 << u"37"_s;
    // -0.5 truncates to zero and prints as "0", not "-0".
    QTest::newRow("towards zero") << -0.5 << u"0"_s;
    QTest::newRow("negative") << -12.7 << u"-12"_s;
    // NaN has no integer value and falls back to "0".
    QTest::newRow("not a number") << qQNaN() << u"0"_s;
    // Infinite and out-of-range values clamp to the signed 64-bit limits; 1e300 gives the maximum,
    // minus infinity the minimum.
    QTest::newRow("infinity") << qInf() << u"9223372036854775807"_s;
    QTest::newRow("minus infinity") << -qInf() << u"-9223372036854775808"_s;
    QTest::newRow("beyond 64 bits") << 1e300 << u"9223372036854775807"_s;
}

void ExploreRequestTest::wholeNumberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ExploreRequest::wholeNumberText(value), text);
}

void ExploreRequestTest::pickerOptions()
{
    using Options = QList<ExploreOptions::Option>;
    // Two different handles map to the same display name, so the options must keep them apart by
    // handle; any other handle is shown as itself.
    const auto names = [](const QString &handle) {
        return handle == u"+1555"_s || handle == u"sam@x"_s ? u"Sam"_s : handle;
    };
    // With no contacts only "Any" remains, and its value is nullopt rather than an empty string.
    QCOMPARE(ExploreOptions::personOptions({}, names), (Options{{u"Any"_s, std::nullopt}}));
    const QList<VectorContact> contacts{{u"+1555"_s, 42, {}, {}}, {u"sam@x"_s, 3, {}, {}}, {u"+1999"_s, 0, {}, {}}};
    // Each contact becomes "name (count)" with its handle as the value, in the order given; the
    // shared name stays as two options told apart by count and handle.
    QCOMPARE(ExploreOptions::personOptions(contacts, names),
             (Options{{u"Any"_s, std::nullopt},
                      {u"Sam (42)"_s, u"+1555"_s},
                      {u"Sam (3)"_s, u"sam@x"_s},
                      {u"+1999 (0)"_s, u"+1999"_s}}));

    // Here "Any" carries an empty QString, unlike the nullopt of the person list.
    QCOMPARE(ExploreOptions::timeOptions(),
             (Options{{u"Any"_s, QString()},
                      {u"This Week"_s, u"this_week"_s},
                      {u"Last Week"_s, u"last_week"_s},
                      {u"Recent"_s, u"recent"_s}}));

    // No source status gives only the "Any" entry.
    QCOMPARE(ExploreOptions::categoryOptions(std::nullopt), (Options{{u"Any"_s, QString()}}));
    SourceStatusInfo status;
    status.categories = {u"tech"_s, u"world news"_s};
    // Labels go through capitalized() while values keep the raw category text, so "world news"
    // shows as "World News".
    QCOMPARE(ExploreOptions::categoryOptions(status),
             (Options{{u"Any"_s, QString()}, {u"Tech"_s, u"tech"_s}, {u"World News"_s, u"world news"_s}}));
}

void ExploreRequestTest::capitalized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("words") << u"world news"_s << u"World News"_s;
    // Letters after the first are lower-cased, so "AI" becomes "Ai".
    QTest::newRow("rest lower-cased") << u"AI RESEARCH"_s << u"Ai Research"_s;
    // A hyphen starts a new word just as a space does.
    QTest::newRow("hyphen starts a word") << u"hip-hop"_s << u"Hip-Hop"_s;
    // A null string comes back as a null string.
    QTest::newRow("empty") << QString() << QString();
}

void ExploreRequestTest::capitalized()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ExploreOptions::capitalized(text), expected);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application, which is enough here since only
// values are built, no widgets.
QTEST_GUILESS_MAIN(ExploreRequestTest)
#include "tst_explore_request.moc"
