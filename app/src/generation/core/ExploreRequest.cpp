/*
 * Translates ExploreFields into three forms: the JSON params of a direct explore request, a flat
 * string map plus a label for a queued job, and JSON params rebuilt from that map when the job
 * runs. Content source gates the person and time keys, and articles add content_type. Full Control
 * adds theme and the key and tempo lines. Also builds the chat refine prompt from a song's
 * sections.
 */
#include "ExploreRequest.h"

#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ExploreRequest {

namespace {

bool fromConversations(const ExploreFields &fields)
{
    return fields.contentSource == ContentSource::conversations;
}

bool fromArticles(const ExploreFields &fields)
{
    return fields.contentSource == ContentSource::articles;
}

} // namespace

QString promptText(const ExploreFields &fields)
{
    QString text = fields.prompt;
    // Full Control always appends a BPM line, so its prompt is never empty. An empty prompt, key
    // "C" and 80–140 give "\nKey: C\nBPM range: 80-140".
    if (fields.creativeMode == CreativeMode::full) {
        QStringList lines;
        if (!fields.musicalKey.isEmpty())
            lines.append(u"Key: "_s + fields.musicalKey);
        lines.append(u"BPM range: "_s + wholeNumberText(fields.bpmMin) + u'-' + wholeNumberText(fields.bpmMax));
        text += u'\n' + lines.join(u'\n');
    }
    return text;
}

JSONValue exploreParams(const ExploreFields &fields)
{
    JSONValue params = JSONValue::object();
    const QString prompt = promptText(fields);
    if (!prompt.isEmpty())
        params.insert(u"prompt"_s, prompt);
    if (fromConversations(fields) && fields.selectedPerson)
        params.insert(u"person"_s, *fields.selectedPerson);
    if (fields.creativeMode == CreativeMode::full && !fields.theme.isEmpty())
        params.insert(u"theme"_s, fields.theme);
    if (fromConversations(fields) && !fields.timePeriod.isEmpty())
        params.insert(u"time"_s, fields.timePeriod);
    if (!fields.genre.isEmpty())
        params.insert(u"genre"_s, fields.genre);
    if (!fields.mood.isEmpty())
        params.insert(u"mood"_s, fields.mood);
    if (fields.autoRefine)
        params.insert(u"refine"_s, true);
    if (fromArticles(fields))
        params.insert(u"content_type"_s, u"article"_s);
    // Any present id list is sent as an array, even an empty one.
    if (fields.pendingGraphNodeIds) {
        JSONValue ids = JSONValue::array();
        for (const QString &id : std::as_const(*fields.pendingGraphNodeIds))
            ids.append(id);
        params.insert(u"inspired_by"_s, ids);
    }
    return params;
}

QMap<QString, QString> queueParameters(const ExploreFields &fields)
{
    // Unlike exploreParams, the prompt stays raw without key or tempo lines, and refine and
    // inspired_by are not carried.
    QMap<QString, QString> parameters;
    if (!fields.prompt.isEmpty())
        parameters.insert(u"prompt"_s, fields.prompt);
    if (fromConversations(fields)) {
        if (fields.selectedPerson)
            parameters.insert(u"person"_s, *fields.selectedPerson);
        if (!fields.timePeriod.isEmpty())
            parameters.insert(u"time"_s, fields.timePeriod);
    }
    if (fromArticles(fields))
        parameters.insert(u"content_type"_s, u"article"_s);
    if (!fields.genre.isEmpty())
        parameters.insert(u"genre"_s, fields.genre);
    if (!fields.mood.isEmpty())
        parameters.insert(u"mood"_s, fields.mood);
    if (fields.creativeMode == CreativeMode::full && !fields.theme.isEmpty())
        parameters.insert(u"theme"_s, fields.theme);
    return parameters;
}

QString queueLabel(const ExploreFields &fields)
{
    const QString base = fromArticles(fields) ? u"Article"_s : u"Guided"_s;
    if (fromConversations(fields) && fields.selectedPerson)
        return base + u" ("_s + *fields.selectedPerson + u')';
    // A person takes precedence over the prompt. The ellipsis is added whatever the prompt's
    // length, so "rainy day" gives "Guided (rainy day...)".
    if (!fields.prompt.isEmpty())
        return base + u" ("_s + leadingCharacters(fields.prompt, 30) + u"...)"_s;
    return base;
}

JSONValue jobParams(const QString &strategy, const QMap<QString, QString> &parameters)
{
    JSONValue params = JSONValue::object();
    if (const QString prompt = parameters.value(u"prompt"_s); !prompt.isEmpty())
        params.insert(u"prompt"_s, prompt);
    // Only these keys are copied from the map and any others are ignored. strategy is always
    // written, even when empty.
    for (const QString &key : {u"person"_s, u"theme"_s, u"time"_s, u"genre"_s, u"mood"_s}) {
        if (const auto it = parameters.constFind(key); it != parameters.cend())
            params.insert(key, *it);
    }
    params.insert(u"strategy"_s, strategy);
    if (const auto it = parameters.constFind(u"content_type"_s); it != parameters.cend())
        params.insert(u"content_type"_s, *it);
    return params;
}

QString continueInChatPrompt(const Song &song)
{
    QString text = u"I'd like to refine the song \""_s + song.title.value_or(u"Untitled"_s)
        + u"\". Here are the current lyrics:\n\n"_s;
    QStringList sections;
    if (song.structure) {
        for (const SongSection &section : std::as_const(*song.structure)) {
            QString lyrics = section.lyrics;
            // Literal backslash-n sequences in stored lyrics become real line breaks. Each section
            // becomes its upper-cased name in brackets above its lyrics, with blank lines between
            // sections.
            lyrics.replace(u"\\n"_s, u"\n"_s);
            sections.append(u'[' + section.section.toUpper() + u"]\n"_s + lyrics);
        }
    }
    return text + sections.join(u"\n\n"_s);
}

QString wholeNumberText(double value)
{
    if (std::isnan(value))
        return u"0"_s;
    // 2^63 is exact as a double; anything at or beyond it is clamped before converting.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return QString::number(std::numeric_limits<qint64>::max());
    if (value < -limit)
        return QString::number(std::numeric_limits<qint64>::min());
    // Truncation goes toward zero: 127.9 gives "127" and -3.7 gives "-3". Exactly -2^63 passes
    // both checks and converts exactly.
    return QString::number(qint64(std::trunc(value)));
}

QString leadingCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    // Each step passes one grapheme boundary, so a base letter and its combining mark count as
    // one. Text with fewer than count clusters is returned whole; otherwise it is cut at the
    // count-th boundary.
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    return taken < count ? text : text.left(finder.position());
}

} // namespace ExploreRequest
