// Every backend operation against a scripted backend: the request line written (method,
// params), the time-out, whether the progress is cleared first, the follow-up refreshes, the
// result and its fallbacks, and the published state afterwards. One table, one backend.

#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/ScriptedProject.h"
#include "support/StandIn.h"
#include "support/StderrCapture.h"
#include "support/TaskRunner.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <variant>

using namespace TestKit;

namespace {

// ---- sample records ------------------------------------------------------------------------

const QList<std::pair<QByteArray, QByteArray>> samples{
    {"$SONG", R"({"id": "s1", "title": "Night Drive", "structure": [{"section": "verse", "lyrics": "la"}]})"},
    {"$BADSONG", R"({"id": "s1", "structure": [{"section": "verse"}]})"},
    {"$SUMMARY", R"({"id": "s1", "title": "Night Drive", "favorited": false})"},
    {"$SOURCE", R"({"id": "src1", "source_type": "rss", "name": "Feed", "category": "news", "refresh_interval": 60,
                    "enabled": true, "article_count": 3, "created_at": "2024-01-01"})"},
    {"$ARTICLE", R"({"id": "a1", "source_id": "src1", "title": "T", "fetched_at": "2024-01-02", "category": "news",
                     "source_name": "Feed", "word_count": 100})"},
    {"$SOURCESTATUS", R"({"total_sources": 1, "total_articles": 2, "total_chunks": 3, "categories": ["news"]})"},
    {"$CONFIG", R"({"provider": "ollama", "openrouter_api_key": "secret-key", "openrouter_model": "m", "mlx_model": "m",
                    "lyrantis_model": "", "max_tokens": 100, "temperature": 0.7, "ollama_url": "u", "ollama_model": "m",
                    "lmstudio_url": "u", "lmstudio_model": "m", "custom_api_url": "u", "custom_api_key": "secret-key",
                    "custom_api_model": "m"})"},
    {"$STATUS", R"({"chunk_count": 10, "graph_node_count": 4, "graph_edge_count": 3, "has_data": true,
                    "has_graph": true, "provider": "ollama"})"},
    {"$INGEST", R"({"messages_found": 5, "chunks_created": 2, "total_chunks": 10})"},
    {"$ANALYZE", R"({"chunks_analyzed": 4, "graph_nodes": 3, "graph_edges": 2})"},
    {"$PERSON", R"({"name": "Ana", "role": "friend", "chunk_count": 2})"},
    {"$THEME", R"({"name": "love", "frequency": 3})"},
    {"$EMOTION", R"({"name": "joy", "occurrences": 2, "avg_intensity": 0.5})"},
    {"$GRAPHSTATS", R"({"total_nodes": 3, "total_edges": 2, "node_types": {"Person": 1}, "edge_types": {"knows": 2}})"},
    {"$FORCE", R"({"nodes": [{"id": "n1", "name": "Ana", "type": "Person", "val": 3}], "links": []})"},
    {"$PREVIEW", R"({"id": "c1", "preview": "hi", "participants": ["+1"], "message_count": 2})"},
    {"$CONTACT", R"({"name": "+15550001", "chunk_count": 3})"},
    {"$STRATEGY",
     R"({"name": "deep", "label": "Deep", "description": "d", "requires_graph": false, "available": true})"},
};

// Replaces each $NAME in text with its sample JSON, so the reply tables in the rows stay short.
QByteArray expand(QByteArray text)
{
    // Longer names first, so that $SOURCE does not eat the start of $SOURCESTATUS.
    auto ordered = samples;
    // The sort does not need to be stable, because two distinct names of equal length can never
    // contain one another.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // Each name is replaced everywhere it occurs; text is taken by value, so the caller's bytes
    // are left untouched.
    for (const auto &[name, json] : ordered)
        text.replace(name, json);
    return text;
}

// Replies of the refreshes that operations run afterwards, and the call that sets the progress.
const QByteArray baseTable = R"({
    "status": [{"result": $STATUS}],
    "list_songs": [{"result": [$SUMMARY]}],
    "list_sources": [{"result": [$SOURCE]}],
    "get_source_status": [{"result": $SOURCESTATUS}],
    "list_strategies": [{"result": [$STRATEGY]}],
    "check_optional_deps": [{"result": {"audio": {"name": "Audio", "description": "d", "pip_extra": "audio",
                                                  "installed": true}}}],
    "prime": [{"progress": [["prime", 50, "primed"]], "result": true}]
})";

// ---- describing outcomes and state ----------------------------------------------------------

QString describe(const QString &text)
{
    // There is one describe overload per result type, each turning an operation's value into the
    // text the row's outcome column holds; plain text passes through unchanged.
    return text;
}
QString describe(bool flag)
{
    // Gives "true" or "false", as the toggle_favorite row expects.
    return flag ? u"true"_s : u"false"_s;
}
QString describe(qint64 number)
{
    return QString::number(number);
}
// An absent id or title prints as "-", so "song s1 Night Drive" needs both to be present.
QString describe(const Song &song)
{
    return u"song "_s + song.id.value_or(u"-"_s) + u' ' + song.title.value_or(u"-"_s);
}
QString describe(const IngestResult &r)
{
    // The three counts joined by slashes: the $INGEST sample gives "ingest 5/2/10".
    return u"ingest %1/%2/%3"_s.arg(r.messagesFound).arg(r.chunksCreated).arg(r.totalChunks);
}
QString describe(const AnalyzeResult &r)
{
    // The $ANALYZE sample gives "analyze 4/3/2".
    return u"analyze %1/%2/%3"_s.arg(r.chunksAnalyzed).arg(r.graphNodes).arg(r.graphEdges);
}
QString describe(const GraphStats &s)
{
    // Only the totals are compared: $GRAPHSTATS gives "graph 3/2", and its per-type maps play no
    // part.
    return u"graph %1/%2"_s.arg(s.totalNodes).arg(s.totalEdges);
}
QString describe(const ForceGraphData &d)
{
    // Only the counts are compared: $FORCE gives "1 nodes 0 links".
    return u"%1 nodes %2 links"_s.arg(d.nodes.size()).arg(d.links.size());
}
QString describe(const QList<ConversationPreview> &list)
{
    // Ids in list order, joined by commas inside brackets; an empty list gives "previews []".
    QStringList ids;
    for (const auto &p : list)
        ids << p.id;
    return u"previews ["_s + ids.join(u',') + u']';
}
QString describe(const QList<SongSummary> &list)
{
    // Used both for operation results and for the library state; an empty list gives "summaries
    // []".
    QStringList ids;
    for (const auto &s : list)
        ids << s.id;
    return u"summaries ["_s + ids.join(u',') + u']';
}
QString describe(const BackendViewModel::AudioAnalysisResponse &r)
{
    // bpm and song are both optional. An empty analysis with no song gives "analysis bpm=-
    // song=none", and {bpm: 120} with $SONG gives "analysis bpm=120 song=s1".
    return u"analysis bpm="_s + (r.analysis.bpm ? QString::number(*r.analysis.bpm) : u"-"_s) + u" song="_s
        + (r.song ? r.song->id.value_or(u"-"_s) : u"none"_s);
}
QString describe(const BackendViewModel::LibraryImportCounts &c)
{
    // Imported and skipped counts, e.g. "2/0" for the row whose reply holds 2.9 and the text "4".
    return u"%1/%2"_s.arg(c.imported).arg(c.skipped);
}
QString describe(const BackendViewModel::MIDIExport &e)
{
    // The song's description followed by the MIDI path. A midi_path that is not text is expected
    // to show as an empty path: "song s1 Night Drive midi=".
    return describe(e.song) + u" midi=" + e.midiPath;
}
QString describe(const BackendViewModel::AudioJobStatus &s)
{
    // Status and audio file joined by "|"; a reply with neither is expected to give
    // "unknown|none".
    return s.status + u'|' + s.audioFile.value_or(u"none"_s);
}
QString describe(const BackendViewModel::StudioHandoff &h)
{
    // Track id and URL joined by "|"; when the reply has neither, both are empty and the text is
    // just "|".
    return h.trackId + u'|' + h.url;
}
QString describe(const BackendViewModel::SourceRefresh &r)
{
    // The new-article count, followed by one " failed key=value" per failure. A failure whose
    // value is not text is expected to show with an empty value, as "failed c=" in the failures
    // row.
    QString text = describe(r.newArticles);
    for (auto it = r.failed.cbegin(); it != r.failed.cend(); ++it)
        text += u" failed "_s + it.key() + u'=' + it.value();
    return text;
}
QString describe(const ContentSourceInfo &s)
{
    return u"source "_s + s.id;
}
QString describe(const ArticleInfo &a)
{
    return u"article "_s + a.id;
}
QString describe(const ConfigResponse &c)
{
    // Only the provider is compared, so no configuration value from the sample ever appears in an
    // outcome.
    return u"config "_s + c.provider;
}

// Awaits a typed task and describes its value, so every row's run has the same
// QCoro::Task<QString> type. An exception thrown by the task passes through to fill, which records
// it.
template <typename T>
QCoro::Task<QString> described(QCoro::Task<T> task)
{
    const T value = co_await task;
    co_return describe(value);
}

// A task without a value describes as "done".
QCoro::Task<QString> described(QCoro::Task<> task)
{
    co_await task;
    co_return u"done"_s;
}

// The names of the items in list order, joined by commas; used for people, themes, emotions,
// contacts, strategies and feed entries.
template <typename T>
QString names(const QList<T> &list)
{
    QStringList found;
    for (const T &item : list)
        found << item.name;
    return found.join(u',');
}

QString connection(const FakeBackend &m)
{
    // One line for the connection: the connected flag, the error message or "-", then the status
    // provider or "-".
    return (m.isConnected() ? u"connected "_s : u"disconnected "_s) + m.errorMessage().value_or(u"-"_s) + u' '
        + (m.status() ? m.status()->provider : u"-"_s);
}
QString library(const FakeBackend &m)
{
    return describe(m.librarySongs());
}
QString chat(const FakeBackend &m)
{
    // The thinking flag, the id of the last song a chat produced (or "none") and the library, e.g.
    // "thinking=false last=s1 summaries [s1]".
    return u"thinking="_s + describe(m.isThinking()) + u" last="_s
        + (m.lastChatSong() ? m.lastChatSong()->id.value_or(u"-"_s) : u"none"_s) + u' ' + library(m);
}
QString people(const FakeBackend &m)
{
    return names(m.people());
}
QString themes(const FakeBackend &m)
{
    return names(m.themes());
}
QString emotions(const FakeBackend &m)
{
    return names(m.emotions());
}
QString contacts(const FakeBackend &m)
{
    return names(m.contacts());
}
QString strategies(const FakeBackend &m)
{
    return names(m.availableStrategies());
}
QString ingesting(const FakeBackend &m)
{
    return u"ingesting="_s + describe(m.isAutoIngesting());
}
QString sources(const FakeBackend &m)
{
    QStringList ids;
    for (const auto &s : m.contentSources())
        ids << s.id;
    // Source ids, then the total article count of the source status, or "none" while no status is
    // held; $SOURCESTATUS gives "status=2".
    return ids.join(u',') + u" status="_s
        + (m.sourceStatus() ? QString::number(m.sourceStatus()->totalArticles) : u"none"_s);
}
QString feeds(const FakeBackend &m)
{
    QStringList parts;
    // Each default-feed category as key:names, joined by ";". The get_default_feeds row expects
    // "news:A;tech:": the entry with a numeric name, the bare string and the category that is not
    // a list are all left out, while an empty category still appears.
    for (auto it = m.defaultFeeds().cbegin(); it != m.defaultFeeds().cend(); ++it)
        parts << it.key() + u':' + names(it.value());
    return parts.join(u';');
}
QString features(const FakeBackend &m)
{
    QStringList parts;
    // id=pipExtra, then "+" when installed or "-" when not, then the extra being installed. With
    // no features the text starts with a space: " installing=none".
    for (const auto &f : m.optionalFeatures())
        parts << f.id + u'=' + f.pipExtra + (f.installed ? u"+"_s : u"-"_s);
    return parts.join(u',') + u" installing=" + m.installingExtra().value_or(u"none"_s);
}

using Run = QCoro::Task<QString> (*)(FakeBackend &);
using State = QString (*)(const FakeBackend &);

// One operation case: the replies to serve, the call to make, and everything expected afterwards.
struct Row
{
    const char *name;
    QByteArray replies; // merged over the base table
    // Starts the operation on the shared model and yields its described value.
    Run run;
    QStringList calls; // "method time-out", every call in order
    QByteArray params; // the first request's params; empty: no params member
    // True when the operation is expected to reset the progress left by the prime call (stage
    // "prime", 50) to an empty stage and 0.
    bool clearsProgress;
    QString outcome; // the value described, or "error <kind>"
    // Optional reader of published state; when it is null, the state columns are ignored.
    State state = nullptr;
    QString expectedState = {}; // "unchanged": as before the row
    QString logError = {}; // the one "[ERROR] " line expected, by its start
};

// Compared against the state captured just before the row runs, so a row does not have to know
// what earlier rows left behind.
const QString unchanged = u"unchanged"_s;
// The outcome text of an operation that ended with RPCClientError's invalidResponse case.
const QString invalid = u"error RPCClientError.invalidResponse"_s;
// The outcome text of an operation that ended with a JSONCodingError.
const QString unreadable = u"error JSONCodingError"_s;

// Builds the table afresh on every call. operation_data and operation both call it and pair rows
// by index, so it must list the same rows in the same order each time.
std::vector<Row> rows()
{
    // A reply holds "result", an "error" with code and message, or "noresult" for the rows named
    // without result. Rows run in this order on one model, so state carries over: "status failed"
    // still shows the provider that "status" set. The import_library rows expect 2.9 to count as 2
    // and -1.5 as -1, and the text "4" and 1e300 as 0.
    return {
        // ---- start-up operations
        {"status",
         R"("status": [{"result": {"chunk_count": 1, "graph_node_count": 0, "graph_edge_count": 0,
                                             "has_data": false, "has_graph": false, "provider": "openrouter"}}])",
         [](FakeBackend &m) { return described(m.fetchStatus()); },
         {u"status 10"_s},
         "",
         false,
         u"done"_s,
         connection,
         u"connected - openrouter"_s},
        {"status failed",
         R"("status": [{"error": {"code": -32000, "message": "warming up"}}])",
         [](FakeBackend &m) { return described(m.fetchStatus()); },
         {u"status 10"_s},
         "",
         false,
         u"done"_s,
         connection,
         u"disconnected Connection failed: Server error (-32000): warming up openrouter"_s},
        {"status without result keeps the state",
         R"("status": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.fetchStatus()); },
         {u"status 10"_s},
         "",
         false,
         u"done"_s,
         connection,
         unchanged},
        {"auto_ingest without result",
         R"("auto_ingest": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.autoIngest()); },
         {u"auto_ingest 600"_s, u"status 10"_s},
         "",
         false,
         u"done"_s,
         ingesting,
         u"ingesting=false"_s},
        {"auto_ingest unreadable",
         R"("auto_ingest": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.autoIngest()); },
         {u"auto_ingest 600"_s},
         "",
         false,
         unreadable,
         ingesting,
         u"ingesting=false"_s,
         u"Auto-ingest failed: "_s},
        {"list_contacts",
         R"("list_contacts": [{"result": [$CONTACT]}])",
         [](FakeBackend &m) { return described(m.listContacts()); },
         {u"list_contacts 15"_s},
         "",
         false,
         u"done"_s,
         contacts,
         u"+15550001"_s},
        {"list_contacts not a list",
         R"("list_contacts": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.listContacts()); },
         {u"list_contacts 15"_s},
         "",
         false,
         u"done"_s,
         contacts,
         unchanged,
         u"listContacts failed: "_s},
        {"list_strategies",
         R"("list_strategies": [{"result": [$STRATEGY]}])",
         [](FakeBackend &m) { return described(m.listStrategies()); },
         {u"list_strategies 10"_s},
         "",
         false,
         u"done"_s,
         strategies,
         u"deep"_s},
        {"list_strategies failed",
         R"("list_strategies": [{"error": {"code": 1, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.listStrategies()); },
         {u"list_strategies 10"_s},
         "",
         false,
         u"done"_s,
         strategies,
         unchanged,
         u"listStrategies failed: "_s},

        // ---- message archive and knowledge graph
        {"ingest without arguments",
         R"("ingest": [{"result": $INGEST}])",
         [](FakeBackend &m) { return described(m.ingest(std::nullopt, std::nullopt, std::nullopt)); },
         {u"ingest 300"_s, u"status 10"_s},
         "{}",
         true,
         u"ingest 5/2/10"_s,
         connection,
         u"connected - ollama"_s},
        {"ingest with arguments",
         R"("ingest": [{"result": $INGEST}])",
         [](FakeBackend &m) { return described(m.ingest(QString(), u"2024-01-01"_s, 100)); },
         {u"ingest 300"_s, u"status 10"_s},
         R"({"contact": "", "since": "2024-01-01", "limit": 100})",
         true,
         u"ingest 5/2/10"_s},
        {"ingest without result",
         R"("ingest": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.ingest(std::nullopt, std::nullopt, std::nullopt)); },
         {u"ingest 300"_s},
         "{}",
         true,
         invalid},
        {"analyze",
         R"("analyze": [{"result": $ANALYZE}])",
         [](FakeBackend &m) { return described(m.analyze(false, std::nullopt)); },
         {u"analyze 1800"_s, u"status 10"_s},
         "{}",
         true,
         u"analyze 4/3/2"_s},
        {"analyze forced",
         R"("analyze": [{"result": $ANALYZE}])",
         [](FakeBackend &m) { return described(m.analyze(true, u"2023"_s)); },
         {u"analyze 1800"_s, u"status 10"_s},
         R"({"force": true, "since": "2023"})",
         true,
         u"analyze 4/3/2"_s},
        {"analyze without result",
         R"("analyze": [{"result": null}])",
         [](FakeBackend &m) { return described(m.analyze(false, std::nullopt)); },
         {u"analyze 1800"_s},
         "{}",
         true,
         invalid},
        {"graph_stats",
         R"("graph_stats": [{"result": $GRAPHSTATS}])",
         [](FakeBackend &m) { return described(m.fetchGraphStats()); },
         {u"graph_stats 60"_s},
         "",
         false,
         u"graph 3/2"_s},
        {"graph_stats without result",
         R"("graph_stats": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.fetchGraphStats()); },
         {u"graph_stats 60"_s},
         "",
         false,
         invalid},
        {"list_people",
         R"("list_people": [{"result": [$PERSON]}])",
         [](FakeBackend &m) { return described(m.listPeople()); },
         {u"list_people 60"_s},
         "",
         false,
         u"done"_s,
         people,
         u"Ana"_s},
        {"list_people without result",
         R"("list_people": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.listPeople()); },
         {u"list_people 60"_s},
         "",
         false,
         u"done"_s,
         people,
         unchanged},
        {"list_people not a list",
         R"("list_people": [{"result": {"name": "Ana"}}])",
         [](FakeBackend &m) { return described(m.listPeople()); },
         {u"list_people 60"_s},
         "",
         false,
         u"done"_s,
         people,
         unchanged,
         u"listPeople failed: "_s},
        {"list_themes",
         R"("list_themes": [{"result": [$THEME]}])",
         [](FakeBackend &m) { return described(m.listThemes()); },
         {u"list_themes 60"_s},
         "",
         false,
         u"done"_s,
         themes,
         u"love"_s},
        {"list_themes failed",
         R"("list_themes": [{"error": {"code": 1, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.listThemes()); },
         {u"list_themes 60"_s},
         "",
         false,
         u"done"_s,
         themes,
         unchanged,
         u"listThemes failed: "_s},
        {"list_emotions",
         R"("list_emotions": [{"result": [$EMOTION]}])",
         [](FakeBackend &m) { return described(m.listEmotions()); },
         {u"list_emotions 60"_s},
         "",
         false,
         u"done"_s,
         emotions,
         u"joy"_s},
        {"list_emotions unreadable element",
         R"("list_emotions": [{"result": [$EMOTION, {"name": "x"}]}])",
         [](FakeBackend &m) { return described(m.listEmotions()); },
         {u"list_emotions 60"_s},
         "",
         false,
         u"done"_s,
         emotions,
         unchanged,
         u"listEmotions failed: "_s},
        {"graph_visualization_data",
         R"("graph_visualization_data": [{"result": $FORCE}])",
         [](FakeBackend &m) { return described(m.fetchGraphVisualizationData(50)); },
         {u"graph_visualization_data 30"_s},
         R"({"limit": 50})",
         false,
         u"1 nodes 0 links"_s},
        {"search_person",
         R"("search_person": [{"result": {"text": "Ana is a friend"}}])",
         [](FakeBackend &m) { return described(m.searchPerson(u"Ana"_s)); },
         {u"search_person 10"_s},
         R"({"name": "Ana"})",
         false,
         u"Ana is a friend"_s},
        {"search_theme text null",
         R"("search_theme": [{"result": {"text": null}}])",
         [](FakeBackend &m) { return described(m.searchTheme(u"love"_s)); },
         {u"search_theme 10"_s},
         R"({"theme": "love"})",
         false,
         u"No results."_s},
        {"search_theme array",
         R"("search_theme": [{"result": ["text"]}])",
         [](FakeBackend &m) { return described(m.searchTheme(u"love"_s)); },
         {u"search_theme 10"_s},
         R"({"theme": "love"})",
         false,
         u"No results."_s},
        {"search_emotion without result",
         R"("search_emotion": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.searchEmotion(u"joy"_s)); },
         {u"search_emotion 10"_s},
         R"({"emotion": "joy"})",
         false,
         u"No results."_s},
        {"search_emotion failed",
         R"("search_emotion": [{"error": {"code": 5, "message": "down"}}])",
         [](FakeBackend &m) { return described(m.searchEmotion(u"joy"_s)); },
         {u"search_emotion 10"_s},
         R"({"emotion": "joy"})",
         false,
         u"error RPCClientError.serverError: Server error (5): down"_s},
        {"preview_conversations",
         R"("preview_conversations": [{"result": [$PREVIEW]}])",
         [](FakeBackend &m) { return described(m.previewConversations(u"Ana"_s, 5)); },
         {u"preview_conversations 15"_s},
         R"({"limit": 5, "person": "Ana"})",
         false,
         u"previews [c1]"_s},
        {"preview_conversations without result",
         R"("preview_conversations": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.previewConversations(std::nullopt, 20)); },
         {u"preview_conversations 15"_s},
         R"({"limit": 20})",
         false,
         u"previews []"_s},
        {"preview_conversations not a list",
         R"("preview_conversations": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.previewConversations(std::nullopt, 20)); },
         {u"preview_conversations 15"_s},
         R"({"limit": 20})",
         false,
         unreadable},

        // ---- songs, library and chat
        {"list_songs",
         R"("list_songs": [{"result": [$SUMMARY, {"id": "s2", "title": "B", "favorited": true}]}])",
         [](FakeBackend &m) { return described(m.listSongs()); },
         {u"list_songs 10"_s},
         "",
         false,
         u"done"_s,
         library,
         u"summaries [s1,s2]"_s},
        {"list_songs without result",
         R"("list_songs": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.listSongs()); },
         {u"list_songs 10"_s},
         "",
         false,
         u"done"_s,
         library,
         unchanged},
        {"list_songs not a list",
         R"("list_songs": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.listSongs()); },
         {u"list_songs 10"_s},
         "",
         false,
         u"done"_s,
         library,
         unchanged,
         u"listSongs failed: "_s},
        {"chat text only",
         R"("chat_lyrantis": [{"result": {"text": "Hello"}}])",
         [](FakeBackend &m) {
             // The history is a list of role/content maps and goes out as the "history" array
             // (here with one entry) beside "message".
             return described(m.chatLyrantis(u"hi"_s, {{{u"role"_s, u"user"_s}, {u"content"_s, u"x"_s}}}));
         },
         {u"chat_lyrantis 300"_s},
         R"({"message": "hi", "history": [{"role": "user", "content": "x"}]})",
         true,
         u"Hello"_s,
         chat,
         unchanged},
        {"chat song without text",
         R"("chat_lyrantis": [{"result": {"song": $SONG}}])",
         [](FakeBackend &m) { return described(m.chatLyrantis(u"hi"_s, {})); },
         {u"chat_lyrantis 300"_s, u"list_songs 10"_s},
         R"({"message": "hi", "history": []})",
         true,
         u"No response."_s,
         chat,
         u"thinking=false last=s1 summaries [s1]"_s},
        {"chat song null",
         R"("chat_lyrantis": [{"result": {"song": null, "text": "T"}}])",
         [](FakeBackend &m) { return described(m.chatLyrantis(u"hi"_s, {})); },
         {u"chat_lyrantis 300"_s},
         R"({"message": "hi", "history": []})",
         true,
         u"T"_s,
         chat,
         unchanged},
        {"chat unreadable song",
         R"("chat_lyrantis": [{"result": {"song": $BADSONG, "text": "T"}}])",
         [](FakeBackend &m) { return described(m.chatLyrantis(u"hi"_s, {})); },
         {u"chat_lyrantis 300"_s},
         R"({"message": "hi", "history": []})",
         true,
         unreadable,
         chat,
         unchanged},
        {"chat array",
         R"("chat_lyrantis": [{"result": []}])",
         [](FakeBackend &m) { return described(m.chatLyrantis(u"hi"_s, {})); },
         {u"chat_lyrantis 300"_s},
         R"({"message": "hi", "history": []})",
         true,
         invalid,
         chat,
         unchanged},
        {"chat failed",
         R"("chat_lyrantis": [{"error": {"code": 2, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.chatLyrantis(u"hi"_s, {})); },
         {u"chat_lyrantis 300"_s},
         R"({"message": "hi", "history": []})",
         true,
         u"error RPCClientError.serverError: Server error (2): x"_s,
         chat,
         unchanged},
        {"get_song",
         R"("get_song": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.getSong(u"s1"_s)); },
         {u"get_song 10"_s},
         R"({"id": "s1"})",
         false,
         u"song s1 Night Drive"_s},
        {"get_song without result",
         R"("get_song": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.getSong(u"s1"_s)); },
         {u"get_song 10"_s},
         R"({"id": "s1"})",
         false,
         invalid},
        {"delete_song without result",
         R"("delete_song": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.deleteSong(u"s1"_s)); },
         {u"delete_song 10"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         false,
         u"done"_s,
         library,
         u"summaries [s1]"_s},
        {"toggle_favorite",
         R"("toggle_favorite": [{"result": {"favorited": false}}])",
         [](FakeBackend &m) { return described(m.toggleFavorite(u"s1"_s)); },
         {u"toggle_favorite 10"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         false,
         u"false"_s},
        {"toggle_favorite not a flag",
         R"("toggle_favorite": [{"result": {"favorited": "yes"}}])",
         [](FakeBackend &m) { return described(m.toggleFavorite(u"s1"_s)); },
         {u"toggle_favorite 10"_s},
         R"({"id": "s1"})",
         false,
         invalid},
        {"export_song content",
         R"("export_song": [{"result": {"content": "line 1\nline 2"}}])",
         [](FakeBackend &m) { return described(m.exportSong(u"s1"_s, u"markdown"_s)); },
         {u"export_song 10"_s},
         R"({"id": "s1", "format": "markdown"})",
         false,
         u"line 1\nline 2"_s},
        {"export_song empty object",
         R"("export_song": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.exportSong(u"s1"_s, u"json"_s)); },
         {u"export_song 10"_s},
         R"({"id": "s1", "format": "json"})",
         false,
         u"{}"_s},
        {"export_song content not text",
         R"("export_song": [{"result": {"content": 5}}])",
         [](FakeBackend &m) { return described(m.exportSong(u"s1"_s, u"json"_s)); },
         {u"export_song 10"_s},
         R"({"id": "s1", "format": "json"})",
         false,
         u"{\"content\":5}"_s},
        {"export_song string",
         R"("export_song": [{"result": "plain"}])",
         [](FakeBackend &m) { return described(m.exportSong(u"s1"_s, u"txt"_s)); },
         {u"export_song 10"_s},
         R"({"id": "s1", "format": "txt"})",
         false,
         u"\"plain\""_s},
        {"export_song without result",
         R"("export_song": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.exportSong(u"s1"_s, u"txt"_s)); },
         {u"export_song 10"_s},
         R"({"id": "s1", "format": "txt"})",
         false,
         invalid},
        {"update_song",
         R"("update_song": [{"result": $SONG}])",
         [](FakeBackend &m) {
             // The field map is sent whole under "fields"; the JSON comparison in operation
             // ignores key order, so title and bpm may arrive in either order.
             return described(m.updateSong(u"s1"_s, {{u"title"_s, JSONValue(u"T"_s)}, {u"bpm"_s, JSONValue(90)}}));
         },
         {u"update_song 10"_s, u"list_songs 10"_s},
         R"({"id": "s1", "fields": {"title": "T", "bpm": 90}})",
         false,
         u"song s1 Night Drive"_s},
        {"search_songs",
         R"("search_songs": [{"result": [{"id": "s9", "title": "X", "favorited": true}]}])",
         [](FakeBackend &m) { return described(m.searchSongs(u"night"_s)); },
         {u"search_songs 10"_s},
         R"({"query": "night"})",
         false,
         u"summaries [s9]"_s,
         library,
         unchanged},
        {"search_songs without result",
         R"("search_songs": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.searchSongs(u"night"_s)); },
         {u"search_songs 10"_s},
         R"({"query": "night"})",
         false,
         u"summaries []"_s},
        {"import_song_file",
         R"("import_song_file": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.importSongFile(u"/tmp/a.txt"_s)); },
         {u"import_song_file 30"_s, u"list_songs 10"_s},
         R"({"path": "/tmp/a.txt"})",
         false,
         u"song s1 Night Drive"_s},
        {"analyze_audio analysis only",
         R"("analyze_audio": [{"result": {"analysis": {}}}])",
         [](FakeBackend &m) { return described(m.analyzeAudio(u"/a.wav"_s, false, false)); },
         {u"analyze_audio 300"_s},
         R"({"path": "/a.wav"})",
         true,
         u"analysis bpm=- song=none"_s},
        {"analyze_audio with song",
         R"("analyze_audio": [{"result": {"analysis": {"bpm": 120}, "song": $SONG}}])",
         [](FakeBackend &m) { return described(m.analyzeAudio(u"/a.wav"_s, true, true)); },
         {u"analyze_audio 300"_s, u"list_songs 10"_s},
         R"({"path": "/a.wav", "create_song": true, "generate_midi": true})",
         true,
         u"analysis bpm=120 song=s1"_s},
        {"analyze_audio song null",
         R"("analyze_audio": [{"result": {"analysis": {}, "song": null}}])",
         [](FakeBackend &m) { return described(m.analyzeAudio(u"/a.wav"_s, false, false)); },
         {u"analyze_audio 300"_s},
         R"({"path": "/a.wav"})",
         true,
         unreadable},
        {"analyze_audio without analysis",
         R"("analyze_audio": [{"result": {"song": $SONG}}])",
         [](FakeBackend &m) { return described(m.analyzeAudio(u"/a.wav"_s, false, false)); },
         {u"analyze_audio 300"_s},
         R"({"path": "/a.wav"})",
         true,
         invalid},
        {"import_library",
         R"("import_library": [{"result": {"imported": 2.9, "skipped_duplicates": "4"}}])",
         [](FakeBackend &m) { return described(m.importLibrary(u"/lib.json"_s)); },
         {u"import_library 60"_s, u"list_songs 10"_s},
         R"({"path": "/lib.json"})",
         false,
         u"2/0"_s},
        {"import_library empty object",
         R"("import_library": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.importLibrary(u"/lib.json"_s)); },
         {u"import_library 60"_s, u"list_songs 10"_s},
         R"({"path": "/lib.json"})",
         false,
         u"0/0"_s},
        {"import_library out of range",
         R"("import_library": [{"result": {"imported": -1.5, "skipped_duplicates": 1e300}}])",
         [](FakeBackend &m) { return described(m.importLibrary(u"/lib.json"_s)); },
         {u"import_library 60"_s, u"list_songs 10"_s},
         R"({"path": "/lib.json"})",
         false,
         u"-1/0"_s},
        {"import_library array",
         R"("import_library": [{"result": []}])",
         [](FakeBackend &m) { return described(m.importLibrary(u"/lib.json"_s)); },
         {u"import_library 60"_s},
         R"({"path": "/lib.json"})",
         false,
         invalid},
        {"refine_song",
         R"("refine_song": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.refineSong(u"s1"_s)); },
         {u"refine_song 300"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive"_s},
        {"refine_song failed",
         R"("refine_song": [{"error": {"code": -32000, "message": "busy"}}])",
         [](FakeBackend &m) { return described(m.refineSong(u"s1"_s)); },
         {u"refine_song 300"_s},
         R"({"id": "s1"})",
         true,
         u"error RPCClientError.serverError: Server error (-32000): busy"_s},
        {"generate_chords",
         R"("generate_chords": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.generateChords(u"s1"_s)); },
         {u"generate_chords 300"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive"_s},
        {"generate_tabs",
         R"("generate_tabs": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.generateTabs(u"s1"_s)); },
         {u"generate_tabs 300"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive"_s},
        {"generate_tabs unreadable",
         R"("generate_tabs": [{"result": $BADSONG}])",
         [](FakeBackend &m) { return described(m.generateTabs(u"s1"_s)); },
         {u"generate_tabs 300"_s},
         R"({"id": "s1"})",
         true,
         unreadable},
        {"generate_midi",
         R"("generate_midi": [{"result": {"song": $SONG, "midi_path": 5}}])",
         [](FakeBackend &m) { return described(m.exportMIDI(u"s1"_s)); },
         {u"generate_midi 120"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive midi="_s},
        {"generate_midi with path",
         R"("generate_midi": [{"result": {"song": $SONG, "midi_path": "/m.mid"}}])",
         [](FakeBackend &m) { return described(m.exportMIDI(u"s1"_s)); },
         {u"generate_midi 120"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive midi=/m.mid"_s},
        {"generate_midi empty object",
         R"("generate_midi": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.exportMIDI(u"s1"_s)); },
         {u"generate_midi 120"_s},
         R"({"id": "s1"})",
         true,
         invalid},
        {"export_musicxml",
         R"("export_musicxml": [{"result": {"content": "<score/>"}}])",
         [](FakeBackend &m) { return described(m.exportMusicXML(u"s1"_s)); },
         {u"export_musicxml 120"_s},
         R"({"id": "s1"})",
         true,
         u"<score/>"_s},
        {"export_musicxml content not text",
         R"("export_musicxml": [{"result": {"content": 1}}])",
         [](FakeBackend &m) { return described(m.exportMusicXML(u"s1"_s)); },
         {u"export_musicxml 120"_s},
         R"({"id": "s1"})",
         true,
         invalid},
        {"generate_ecosystem",
         R"("generate_ecosystem": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.generateEcosystem(u"s1"_s, std::nullopt)); },
         {u"generate_ecosystem 300"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         true,
         u"song s1 Night Drive"_s},
        {"generate_ecosystem empty features",
         R"("generate_ecosystem": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.generateEcosystem(u"s1"_s, QStringList())); },
         {u"generate_ecosystem 300"_s, u"list_songs 10"_s},
         R"({"id": "s1", "features": []})",
         true,
         u"song s1 Night Drive"_s},
        {"generate_ecosystem with audio",
         R"("generate_ecosystem": [{"result": $SONG}])",
         [](FakeBackend &m) {
             // The audio variant still writes the method generate_ecosystem, carrying the metadata
             // as "audio_metadata" in place of "features".
             return described(m.generateEcosystemWithAudio(u"s1"_s, {{u"bpm"_s, JSONValue(120)}}));
         },
         {u"generate_ecosystem 300"_s, u"list_songs 10"_s},
         R"({"id": "s1", "audio_metadata": {"bpm": 120}})",
         true,
         u"song s1 Night Drive"_s},
        {"enrich_song",
         R"("enrich_song": [{"result": $SONG}])",
         [](FakeBackend &m) {
             // Features are sent as given under "features"; the next row shows that an empty list
             // is still sent, as [].
             return described(m.enrichSong(u"s1"_s, {u"palette"_s, u"lighting"_s}));
         },
         {u"enrich_song 600"_s, u"list_songs 10"_s},
         R"({"id": "s1", "features": ["palette", "lighting"]})",
         true,
         u"song s1 Night Drive"_s},
        {"enrich_song no features",
         R"("enrich_song": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.enrichSong(u"s1"_s, {})); },
         {u"enrich_song 600"_s, u"list_songs 10"_s},
         R"({"id": "s1", "features": []})",
         true,
         u"song s1 Night Drive"_s},
        {"generate_audio",
         R"("generate_audio": [{"result": {"job_id": "j1", "error": "ignored"}}])",
         [](FakeBackend &m) { return described(m.generateAudio(u"s1"_s, u"high"_s, 2)); },
         {u"generate_audio 30"_s},
         R"({"song_id": "s1", "model_quality": "high", "num_variants": 2})",
         true,
         u"j1"_s},
        {"generate_audio error text",
         R"("generate_audio": [{"result": {"error": "no GPU"}}])",
         [](FakeBackend &m) { return described(m.generateAudio(u"s1"_s, u"fast"_s, 1)); },
         {u"generate_audio 30"_s},
         R"({"song_id": "s1", "model_quality": "fast", "num_variants": 1})",
         true,
         u"error RPCClientError.serverError: Server error (-1): no GPU"_s},
        {"generate_audio empty object",
         R"("generate_audio": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.generateAudio(u"s1"_s, u"fast"_s, 1)); },
         {u"generate_audio 30"_s},
         R"({"song_id": "s1", "model_quality": "fast", "num_variants": 1})",
         true,
         invalid},
        {"check_audio_job",
         R"("check_audio_job": [{"result": {"status": "done", "audio_file": "/a.wav"}}])",
         [](FakeBackend &m) { return described(m.checkAudioJob(u"j1"_s)); },
         {u"check_audio_job 15"_s},
         R"({"job_id": "j1"})",
         false,
         u"done|/a.wav"_s},
        {"check_audio_job empty object",
         R"("check_audio_job": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.checkAudioJob(u"j1"_s)); },
         {u"check_audio_job 15"_s},
         R"({"job_id": "j1"})",
         false,
         u"unknown|none"_s},
        {"check_audio_job without result",
         R"("check_audio_job": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.checkAudioJob(u"j1"_s)); },
         {u"check_audio_job 15"_s},
         R"({"job_id": "j1"})",
         false,
         invalid},
        {"align_lyrics",
         R"("align_lyrics": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.alignLyrics(u"s1"_s)); },
         {u"align_lyrics 120"_s},
         R"({"song_id": "s1"})",
         true,
         u"song s1 Night Drive"_s},
        {"duplicate_song",
         R"("duplicate_song": [{"result": $SONG}])",
         [](FakeBackend &m) { return described(m.duplicateSong(u"s1"_s)); },
         {u"duplicate_song 15"_s, u"list_songs 10"_s},
         R"({"id": "s1"})",
         false,
         u"song s1 Night Drive"_s},
        {"export_library",
         R"("export_library": [{"result": {"content": "[]"}}])",
         [](FakeBackend &m) { return described(m.exportLibrary()); },
         {u"export_library 60"_s},
         "",
         false,
         u"[]"_s},
        {"export_library without content",
         R"("export_library": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.exportLibrary()); },
         {u"export_library 60"_s},
         "",
         false,
         invalid},
        {"send_to_studio",
         R"("send_to_studio": [{"result": {"sent": true}}])",
         [](FakeBackend &m) { return described(m.sendToStudio(u"s1"_s, std::nullopt)); },
         {u"send_to_studio 30"_s},
         R"({"song_id": "s1"})",
         false,
         u"|"_s},
        {"send_to_studio with address",
         R"("send_to_studio": [{"result": {"sent": true, "track_id": "t", "url": "u"}}])",
         [](FakeBackend &m) { return described(m.sendToStudio(u"s1"_s, u"http://studio"_s)); },
         {u"send_to_studio 30"_s},
         R"({"song_id": "s1", "studio_url": "http://studio"})",
         false,
         u"t|u"_s},
        {"send_to_studio not sent",
         R"("send_to_studio": [{"result": {"sent": false, "error": "offline"}}])",
         [](FakeBackend &m) { return described(m.sendToStudio(u"s1"_s, std::nullopt)); },
         {u"send_to_studio 30"_s},
         R"({"song_id": "s1"})",
         false,
         invalid},
        {"send_to_studio sent as text",
         R"("send_to_studio": [{"result": {"sent": "true"}}])",
         [](FakeBackend &m) { return described(m.sendToStudio(u"s1"_s, std::nullopt)); },
         {u"send_to_studio 30"_s},
         R"({"song_id": "s1"})",
         false,
         invalid},
        {"explore",
         R"("explore": [{"result": $SONG}])",
         [](FakeBackend &m) {
             // The object becomes the params as it stands: an empty strategy string is written as
             // "" and is not dropped.
             return described(m.explore(JSONValue::object({{u"strategy"_s, QString()}, {u"genre"_s, u"pop"_s}})));
         },
         {u"explore 600"_s},
         R"({"strategy": "", "genre": "pop"})",
         true,
         u"song s1 Night Drive"_s},
        {"explore without result",
         R"("explore": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.explore(JSONValue::object())); },
         {u"explore 600"_s},
         "{}",
         true,
         invalid},
        {"create_song",
         R"("create_song": [{"result": $SONG}])",
         [](FakeBackend &m) {
             // The object becomes the params as it stands, and a list_songs call follows to
             // refresh the library.
             return described(m.createSong(JSONValue::object({{u"title"_s, u"New"_s}})));
         },
         {u"create_song 10"_s, u"list_songs 10"_s},
         R"({"title": "New"})",
         false,
         u"song s1 Night Drive"_s},

        // ---- sources and articles
        {"list_sources",
         R"("list_sources": [{"result": [$SOURCE]}])",
         [](FakeBackend &m) { return described(m.listContentSources()); },
         {u"list_sources 10"_s},
         "",
         false,
         u"done"_s,
         sources,
         u"src1 status=none"_s},
        {"list_sources failed",
         R"("list_sources": [{"error": {"code": 1, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.listContentSources()); },
         {u"list_sources 10"_s},
         "",
         false,
         u"done"_s,
         sources,
         unchanged,
         u"listContentSources failed: "_s},
        {"get_source_status",
         R"("get_source_status": [{"result": $SOURCESTATUS}])",
         [](FakeBackend &m) { return described(m.fetchSourceStatus()); },
         {u"get_source_status 10"_s},
         "",
         false,
         u"done"_s,
         sources,
         u"src1 status=2"_s},
        {"get_source_status unreadable",
         R"("get_source_status": [{"result": {"total_sources": 1}}])",
         [](FakeBackend &m) { return described(m.fetchSourceStatus()); },
         {u"get_source_status 10"_s},
         "",
         false,
         u"done"_s,
         sources,
         unchanged,
         u"fetchSourceStatus failed: "_s},
        {"remove_source without result",
         R"("remove_source": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.removeSource(u"src1"_s)); },
         {u"remove_source 30"_s, u"list_sources 10"_s, u"get_source_status 10"_s},
         R"({"source_id": "src1"})",
         false,
         u"done"_s},
        {"remove_source failed",
         R"("remove_source": [{"error": {"code": 4, "message": "gone"}}])",
         [](FakeBackend &m) { return described(m.removeSource(u"src1"_s)); },
         {u"remove_source 30"_s},
         R"({"source_id": "src1"})",
         false,
         u"error RPCClientError.serverError: Server error (4): gone"_s},
        {"update_source switch",
         R"("update_source": [{"result": $SOURCE}])",
         [](FakeBackend &m) {
             // Only optionals that hold a value are written: with name, category and interval
             // absent, the params hold source_id and enabled alone.
             return described(m.updateSource(u"src1"_s, std::nullopt, std::nullopt, std::nullopt, false));
         },
         {u"update_source 10"_s, u"list_sources 10"_s},
         R"({"source_id": "src1", "enabled": false})",
         false,
         u"source src1"_s},
        {"update_source all five",
         R"("update_source": [{"result": $SOURCE}])",
         [](FakeBackend &m) { return described(m.updateSource(u"src1"_s, u"Feed"_s, u"news"_s, 30, true)); },
         {u"update_source 10"_s, u"list_sources 10"_s},
         R"({"source_id": "src1", "name": "Feed", "category": "news", "refresh_interval": 30, "enabled": true})",
         false,
         u"source src1"_s},
        {"update_source without result",
         R"("update_source": [{"noresult": true}])",
         [](FakeBackend &m) {
             // The same shape with enabled true; a reply without result ends as invalidResponse,
             // and no list_sources refresh follows.
             return described(m.updateSource(u"src1"_s, std::nullopt, std::nullopt, std::nullopt, true));
         },
         {u"update_source 10"_s},
         R"({"source_id": "src1", "enabled": true})",
         false,
         invalid},
        {"refresh_all_sources",
         R"("refresh_all_sources": [{"result": {"a": 2.9, "b": "x", "c": true, "d": 3}}])",
         [](FakeBackend &m) { return described(m.refreshAllSources()); },
         {u"refresh_all_sources 600"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         "",
         true,
         u"5"_s},
        {"refresh_all_sources with failures",
         R"("refresh_all_sources": [{"result": {"a": 2, "failed": {"b": "timed out", "c": 3}}}])",
         [](FakeBackend &m) { return described(m.refreshAllSources()); },
         {u"refresh_all_sources 600"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         "",
         true,
         u"2 failed b=timed out failed c="_s},
        {"refresh_all_sources empty object",
         R"("refresh_all_sources": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.refreshAllSources()); },
         {u"refresh_all_sources 600"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         "",
         true,
         u"0"_s},
        {"refresh_all_sources beyond 64 bits",
         R"("refresh_all_sources": [{"result": {"a": 9e18, "b": 9e18, "c": 1e30, "d": -2.5}}])",
         [](FakeBackend &m) { return described(m.refreshAllSources()); },
         {u"refresh_all_sources 600"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         "",
         true,
         u"9223372036854775805"_s},
        {"refresh_all_sources list",
         R"("refresh_all_sources": [{"result": [1, 2]}])",
         [](FakeBackend &m) { return described(m.refreshAllSources()); },
         {u"refresh_all_sources 600"_s},
         "",
         true,
         invalid},
        {"add_url_article",
         R"("add_url_article": [{"result": $ARTICLE}])",
         [](FakeBackend &m) { return described(m.addURLArticle(u"http://a"_s, u"news"_s)); },
         {u"add_url_article 120"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         R"({"url": "http://a", "category": "news"})",
         true,
         u"article a1"_s},
        {"add_text_article",
         R"("add_text_article": [{"result": $ARTICLE}])",
         [](FakeBackend &m) { return described(m.addTextArticle(u"body"_s, u"T"_s, u"news"_s)); },
         {u"add_text_article 120"_s, u"list_sources 10"_s, u"get_source_status 10"_s, u"list_strategies 10"_s},
         R"({"text": "body", "title": "T", "category": "news"})",
         false,
         u"article a1"_s},
        {"add_text_article without result",
         R"("add_text_article": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.addTextArticle(u"body"_s, u"T"_s, u"news"_s)); },
         {u"add_text_article 120"_s},
         R"({"text": "body", "title": "T", "category": "news"})",
         false,
         invalid},
        {"get_default_feeds",
         R"("get_default_feeds": [{"result": {"news": [{"name": "A", "url": "http://a", "extra": 1},
                                                      {"name": 5, "url": "http://b"}, "plain"],
                                              "odd": "text", "tech": []}}])",
         [](FakeBackend &m) { return described(m.fetchDefaultFeeds()); },
         {u"get_default_feeds 10"_s},
         "",
         false,
         u"done"_s,
         feeds,
         u"news:A;tech:"_s},
        {"get_default_feeds not an object",
         R"("get_default_feeds": [{"result": [1]}])",
         [](FakeBackend &m) { return described(m.fetchDefaultFeeds()); },
         {u"get_default_feeds 10"_s},
         "",
         false,
         u"done"_s,
         feeds,
         unchanged},
        {"get_default_feeds failed",
         R"("get_default_feeds": [{"error": {"code": 1, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.fetchDefaultFeeds()); },
         {u"get_default_feeds 10"_s},
         "",
         false,
         u"done"_s,
         feeds,
         unchanged,
         u"fetchDefaultFeeds failed: "_s},
        {"add_source",
         R"("add_source": [{"result": $SOURCE}])",
         [](FakeBackend &m) { return described(m.addSource(u"rss"_s, u"http://feed"_s, u"Feed"_s, u"news"_s, 60)); },
         {u"add_source 30"_s, u"list_sources 10"_s},
         R"({"type": "rss", "url": "http://feed", "name": "Feed", "category": "news", "refresh_interval": 60})",
         false,
         u"source src1"_s},
        {"add_source without address",
         R"("add_source": [{"result": $SOURCE}])",
         [](FakeBackend &m) { return described(m.addSource(u"text"_s, std::nullopt, u"N"_s, u"c"_s, 0)); },
         {u"add_source 30"_s, u"list_sources 10"_s},
         R"({"type": "text", "name": "N", "category": "c", "refresh_interval": 0})",
         false,
         u"source src1"_s},

        // ---- configuration and optional features
        {"get_config",
         R"("get_config": [{"result": $CONFIG}])",
         [](FakeBackend &m) { return described(m.getConfig()); },
         {u"get_config 10"_s},
         "",
         false,
         u"config ollama"_s},
        {"get_config without result",
         R"("get_config": [{"noresult": true}])",
         [](FakeBackend &m) { return described(m.getConfig()); },
         {u"get_config 10"_s},
         "",
         false,
         invalid},
        {"set_config",
         R"("set_config": [{"result": $CONFIG}])",
         [](FakeBackend &m) {
             // The key value is written to the backend in the params, while the end of operation
             // requires that it never appear in the captured log.
             return described(m.setConfig(
                 {{u"provider"_s, JSONValue(u"ollama"_s)}, {u"custom_api_key"_s, JSONValue(u"secret-key"_s)}}));
         },
         {u"set_config 10"_s, u"status 10"_s},
         R"({"provider": "ollama", "custom_api_key": "secret-key"})",
         false,
         u"config ollama"_s},
        {"set_config nothing",
         R"("set_config": [{"result": $CONFIG}])",
         [](FakeBackend &m) { return described(m.setConfig({})); },
         {u"set_config 10"_s, u"status 10"_s},
         "{}",
         false,
         u"config ollama"_s},
        {"set_config unreadable",
         R"("set_config": [{"result": {"provider": "ollama"}}])",
         [](FakeBackend &m) { return described(m.setConfig({})); },
         {u"set_config 10"_s},
         "{}",
         false,
         unreadable},
        {"check_optional_deps",
         R"("check_optional_deps": [{"result": {
               "midi": {"name": "MIDI", "description": "d", "pip_extra": "midi", "installed": false},
               "bad": {"name": "B", "description": "d", "pip_extra": "b", "installed": 1},
               "also_bad": {"name": "B", "pip_extra": "b", "installed": true},
               "audio": {"name": "Audio", "description": "d", "pip_extra": "audio", "installed": true, "x": 1},
               "text": "not an entry"}}])",
         [](FakeBackend &m) { return described(m.checkOptionalDeps()); },
         {u"check_optional_deps 15"_s},
         "",
         false,
         u"done"_s,
         features,
         u"audio=audio+,midi=midi- installing=none"_s},
        {"check_optional_deps array",
         R"("check_optional_deps": [{"result": []}])",
         [](FakeBackend &m) { return described(m.checkOptionalDeps()); },
         {u"check_optional_deps 15"_s},
         "",
         false,
         u"done"_s,
         features,
         unchanged},
        {"check_optional_deps failed",
         R"("check_optional_deps": [{"error": {"code": 1, "message": "x"}}])",
         [](FakeBackend &m) { return described(m.checkOptionalDeps()); },
         {u"check_optional_deps 15"_s},
         "",
         false,
         u"done"_s,
         features,
         unchanged,
         u"checkOptionalDeps failed: "_s},
        {"check_optional_deps empty",
         R"("check_optional_deps": [{"result": {}}])",
         [](FakeBackend &m) { return described(m.checkOptionalDeps()); },
         {u"check_optional_deps 15"_s},
         "",
         false,
         u"done"_s,
         features,
         u" installing=none"_s},
        {"install_optional_dep",
         R"("install_optional_dep": [{"result": {"status": "ok"}}])",
         [](FakeBackend &m) { return described(m.installOptionalDep(u"audio"_s)); },
         {u"install_optional_dep 600"_s, u"check_optional_deps 15"_s},
         R"({"extra": "audio"})",
         false,
         u"done"_s,
         features,
         u"audio=audio+ installing=none"_s},
        {"install_optional_dep refused",
         R"("install_optional_dep": [{"result": {"status": "OK"}}])",
         [](FakeBackend &m) { return described(m.installOptionalDep(u"audio"_s)); },
         {u"install_optional_dep 600"_s},
         R"({"extra": "audio"})",
         false,
         invalid,
         features,
         unchanged},
        {"install_optional_dep failed",
         R"("install_optional_dep": [{"error": {"code": 9, "message": "pip"}}])",
         [](FakeBackend &m) { return described(m.installOptionalDep(u"midi"_s)); },
         {u"install_optional_dep 600"_s},
         R"({"extra": "midi"})",
         false,
         u"error RPCClientError.serverError: Server error (9): pip"_s,
         features,
         unchanged},
    };
}

// Merges a row's replies over the base table. Each method the row names replaces the base entry's
// whole reply list, and every other method keeps its base replies. The row's members are bare, so
// they are wrapped in braces before the $NAME expansion and the parse. Example: "list_strategies
// failed" swaps only list_strategies for its error reply.
QJsonObject tableFor(const QByteArray &replies)
{
    QJsonObject table = JSONText::parse(expand(baseTable)).toObject();
    const QJsonObject own = JSONText::parse(expand("{" + replies + "}")).toObject();
    for (auto it = own.begin(); it != own.end(); ++it)
        table.insert(it.key(), it.value());
    return table;
}

} // namespace

class BackendOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void operation_data();
    void operation();
    void installingExtraWhileTheCallRuns();
    void largeLibrary();
    void cleanupTestCase();

private:
    // Both live across all rows: one scripted project and one model started once, with each row
    // only swapping the reply table.
    std::unique_ptr<ScriptedProject> m_project;
    std::unique_ptr<FakeBackend> m_model;
};

void BackendOperationsTest::initTestCase()
{
    m_project = std::make_unique<ScriptedProject>();
    // Adds replies for auto_ingest and list_contacts to the base table for the start below.
    m_project->setTable(tableFor(R"("auto_ingest": [{"result": $INGEST}],
                                    "list_contacts": [{"result": []}])"));
    m_model = std::make_unique<FakeBackend>(FakeBackend::Mode::passThrough);
    m_model->start();
    // A non-empty strategy list, which the base table's list_strategies reply supplies, is taken
    // as the sign that start-up has received its replies; the wait gives up after 10 s.
    QVERIFY(QTest::qWaitFor([&] { return !m_model->availableStrategies().isEmpty(); }, 10000));
}

void BackendOperationsTest::cleanupTestCase()
{
    // The model is shut down and released before the project, the reverse of the order used in
    // initTestCase.
    m_model->shutdown();
    m_model.reset();
    m_project.reset();
}

void BackendOperationsTest::operation_data()
{
    // Rows are passed by index, and each data row takes its name from Row.name.
    QTest::addColumn<int>("row");
    const auto all = rows();
    for (int i = 0; i < int(all.size()); ++i)
        QTest::newRow(all[size_t(i)].name) << i;
}

void BackendOperationsTest::operation()
{
    QFETCH(int, row);
    // Built once, on first use, and kept for every later row.
    static const std::vector<Row> all = rows();
    const Row &r = all[size_t(row)];
    FakeBackend &model = *m_model;

    m_project->setTable(tableFor(r.replies));
    // Before each row, a prime call receives progress stage "prime" at 50 and the result true.
    // Checking that here lets the end of the row tell whether the operation reset the progress.
    const auto primed = finish(model.send(u"prime"_s, std::nullopt, 5));
    QCOMPARE(primed.error, QString());
    QCOMPARE(model.progressStage(), u"prime"_s);
    // The record and the call list are emptied after priming, so both hold only the operation's
    // own calls.
    m_project->clearRecord();
    model.calls.clear();
    // The state is read before the capture starts, for rows whose expected state is "unchanged".
    const QString before = r.state ? r.state(model) : QString();

    StderrCapture log;
    const auto out = finish(r.run(model));
    QVERIFY2(out.done, "the operation did not end");
    // Success gives the described value. Failure gives "error " and the error kind, with the
    // message appended only for serverError, e.g. "error RPCClientError.serverError: Server error
    // (5): down".
    const QString outcome = out.value
        ? *out.value
        : u"error "_s + out.error + (out.error.endsWith(u"serverError"_s) ? u": "_s + out.errorText : QString());
    QCOMPARE(outcome, r.outcome);

    // The calls and their time-outs, each written to the backend in that order.
    QStringList calls;
    // Time-outs print through QString::number, so 10.0 reads "10". The list must equal the row's
    // calls in order, follow-up refreshes included.
    for (const auto &call : std::as_const(model.calls))
        calls << call.method + u' ' + QString::number(call.timeout);
    QCOMPARE(calls, r.calls);
    // The same methods must appear in the project's record in the same order, which shows each
    // call also reached the backend.
    QStringList methods;
    for (const QString &call : r.calls)
        methods << call.section(u' ', 0, 0);
    QCOMPARE(m_project->methods(), methods);

    // Only the first request's params are checked. Empty params in a row means no params member at
    // all, while "{}" means an empty object.
    QVERIFY(!m_project->requests().isEmpty());
    const QJsonObject first = m_project->requests().at(0);
    if (r.params.isEmpty())
        QVERIFY2(!first.contains(u"params"_s), QJsonDocument(first).toJson(QJsonDocument::Compact).constData());
    else
        QCOMPARE(first.value(u"params"_s), JSONText::parse(r.params));

    // Reset progress reads as an empty stage and 0; otherwise the prime call's "prime" and 50 must
    // still be there.
    QCOMPARE(model.progressStage(), r.clearsProgress ? QString() : u"prime"_s);
    QCOMPARE(model.progressPercent(), r.clearsProgress ? 0.0 : 50.0);
    // No operation may leave the model thinking or leave an extra marked as being installed.
    QVERIFY(!model.isThinking());
    QCOMPARE(model.installingExtra(), std::nullopt);
    // Rows without a state reader skip this; "unchanged" compares against the snapshot taken
    // before the run.
    if (r.state)
        QCOMPARE(r.state(model), r.expectedState == unchanged ? before : r.expectedState);

    // When logError is set, exactly one [ERROR] line starting with that text is expected;
    // otherwise there must be none.
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    if (r.logError.isEmpty()) {
        QCOMPARE(errors, QStringList());
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(u"[ERROR] "_s + r.logError), qPrintable(errors[0]));
    }
    QVERIFY(!log.text().contains(u"secret-key"_s)); // configuration values never reach the log
}

void BackendOperationsTest::installingExtraWhileTheCallRuns()
{
    FakeBackend &model = *m_model;
    // The install reply carries a delay of 0.3, so the call is still running when installingExtra
    // is read.
    m_project->setTable(tableFor(R"("install_optional_dep": [{"delay": 0.3, "result": {"status": "ok"}}])"));
    QSignalSpy installing(&model, &BackendViewModel::installingExtraChanged);
    // The call has already begun when launch returns and is waiting on the delayed reply, so
    // installingExtra already names the extra.
    auto call = launch(model.installOptionalDep(u"midi"_s));
    QCOMPARE(model.installingExtra(), u"midi"_s);
    QVERIFY(QTest::qWaitFor([&] { return call->done; }, 5000));
    QCOMPARE(call->error, QString());
    QCOMPARE(model.installingExtra(), std::nullopt);
    // Two changes: set to midi when the call starts, and back to none when it ends.
    QCOMPARE(installing.count(), 2);
}

// A library of thousands of songs is read on worker threads: the same outcome as a small one.
void BackendOperationsTest::largeLibrary()
{
    FakeBackend &model = *m_model;
    // Builds count summaries with ids s0, s1 and so on; the indices in badAt lose their favorited
    // field, which makes those elements unreadable.
    const auto library = [](int count, QList<int> badAt) {
        QJsonArray songs;
        for (int i = 0; i < count; ++i) {
            QJsonObject song{{u"id"_s, u"s%1"_s.arg(i)}, {u"title"_s, u"Song %1"_s.arg(i)}, {u"favorited"_s, false}};
            if (badAt.contains(i))
                song.remove(u"favorited"_s);
            songs.append(song);
        }
        return songs;
    };
    QSignalSpy changed(&model, &BackendViewModel::librarySongsChanged);
    QJsonObject table = tableFor({});
    // Three replies for the three calls below, served in turn: a good list, the same list again,
    // then a list with bad elements.
    table.insert(u"list_songs"_s,
                 QJsonArray{QJsonObject{{u"result"_s, library(5000, {})}},
                            QJsonObject{{u"result"_s, library(5000, {})}},
                            // Bad elements far apart (read by different workers): the first is named.
                            QJsonObject{{u"result"_s, library(5000, {4321, 1234, 4999})}}});
    m_project->setTable(table);
    m_project->clearRecord();

    QCOMPARE(finish(model.listSongs()).error, QString());
    QCOMPARE(model.librarySongs().size(), 5000);
    for (int i = 0; i < 5000; ++i) // every part in its place
        QCOMPARE(model.librarySongs().at(i).id, u"s%1"_s.arg(i));
    // One change signal for the first list.
    QCOMPARE(changed.count(), 1);

    QCOMPARE(finish(model.listSongs()).error, QString()); // the same list again: nothing published
    QCOMPARE(changed.count(), 1);

    StderrCapture log;
    QCOMPARE(finish(model.listSongs()).error, QString());
    // The list with bad elements is not published: no new signal, and the previous 5000 songs
    // stay.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.librarySongs().size(), 5000);
    const QStringList errors = log.linesStartingWith(u"[ERROR] "_s);
    QCOMPARE(errors.size(), 1);
    // The error names index 1234, the lowest bad index, even though 4321 comes first in badAt;
    // badAt is only tested with contains, so its order plays no part.
    QVERIFY2(errors[0].startsWith(u"[ERROR] listSongs failed: "_s) && errors[0].contains(u"[1234]"_s),
             qPrintable(errors[0]));
}

QTEST_GUILESS_MAIN(BackendOperationsTest)
#include "tst_backend_operations.moc"
