// Runs every backend operation of the view model against the stand-in backend of this
// repository, started through the real launch path, in the order a user would reach them.
// Each result must decode into its record: a JSONCodingError or an invalid response here
// means the two sides disagree about a result.

#include "support/BackendRecords.h"
#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"

#include "bridge/AppLog.h"
#include "bridge/records/RecordCoding.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr int callTimeoutMs = 60000;

// Awaits a task, fails the test with the error it ended with, and leaves its outcome in `name`.
#define AWAIT(name, task)                                                                                              \
    auto name = TestKit::finish(task, callTimeoutMs);                                                                  \
    QVERIFY2(name.error.isEmpty(),                                                                                     \
             qPrintable(QString::fromUtf8(#task " → ") + name.error + u": "_s + name.errorText));                      \
    QVERIFY(name.value)

// Converts only the top-level members, each into a JSONValue. The audio test uses it to pass an
// analysis as metadata.
QMap<QString, JSONValue> mapOf(const QJsonObject &object)
{
    QMap<QString, JSONValue> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), JSONValue::fromQt(it.value()));
    return map;
}

// Returns a default-constructed value when the optional is empty, for example an empty QString or
// 0. QCOMPARE then fails with a readable value instead of dereferencing an empty optional.
template <typename T>
T v(const std::optional<T> &value)
{
    return value.value_or(T{});
}

// Members of `raw` (at any depth) that the decoded record does not carry: a member the
// backend writes under a name the record does not know.
void collectDropped(const QJsonValue &raw, const QJsonValue &decoded, const QString &path, QStringList &dropped)
{
    // Only objects and arrays are walked; a scalar on the raw side reports nothing, whatever was
    // decoded.
    if (raw.isObject()) {
        const QJsonObject rawObject = raw.toObject();
        const QJsonObject decodedObject = decoded.toObject();
        for (auto it = rawObject.constBegin(); it != rawObject.constEnd(); ++it) {
            // Paths build up from the root, for example ".a.b[2].c".
            const QString at = path + u'.' + it.key();
            if (!decodedObject.contains(it.key()))
                dropped.append(at);
            else
                collectDropped(it.value(), decodedObject.value(it.key()), at, dropped);
        }
    } else if (raw.isArray()) {
        const QJsonArray rawArray = raw.toArray();
        const QJsonArray decodedArray = decoded.toArray();
        for (qsizetype i = 0; i < rawArray.size(); ++i)
            collectDropped(rawArray.at(i), decodedArray.at(i), path + u'[' + QString::number(i) + u']', dropped);
    }
}

template <typename R>
QStringList droppedMembers(const QJsonValue &raw)
{
    QStringList dropped;
    // Decoding and then encoding keeps only the members the record knows, so comparing that
    // against the raw value shows what was lost. Members that appear only after encoding are not
    // reported.
    collectDropped(raw, RecordCoding::encode(RecordCoding::decode<R>(raw)), QString(), dropped);
    return dropped;
}

QByteArray text(const JSONValue &value)
{
    // Only an object survives; anything else serialises as an empty object. It turns test
    // parameters into bytes for the data column.
    return QJsonDocument(value.qt().toObject()).toJson(QJsonDocument::Compact);
}

// Arrays count their elements and objects their members. A missing or scalar result gives -1,
// which cannot equal any list size the model holds.
qsizetype rawSize(const RPCResponse &response)
{
    if (!response.result)
        return -1;
    const QJsonValue value = response.result->qt();
    return value.isArray() ? value.toArray().size() : value.isObject() ? value.toObject().size() : -1;
}

} // namespace

class TestStandInContract : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    std::unique_ptr<TestKit::FakeBackend> m_backend;
    bool m_ready = false;
    // Guards m_log, which both the AppLog sink and failures() touch.
    QMutex m_logLock;
    QStringList m_log;

    QString m_songId;
    QString m_audioFile;
    QString m_graphNodeId;
    QString m_articleSourceId;
    QString m_feedSourceId;

    // Log lines of failed refreshes and imports since the last test function.
    QStringList failures()
    {
        QMutexLocker lock(&m_logLock);
        QStringList found;
        for (const QString &line : std::as_const(m_log))
            if (line.startsWith(u"[ERROR]"_s) && !line.startsWith(u"[ERROR] [Backend stderr]"_s))
                found.append(line);
        return found;
    }

    // Sends with no parameters and a limit of 15, bypassing the model's decoding, so its raw
    // result can be counted against what the model kept.
    QCoro::Task<RPCResponse> raw(const QString &method) { return m_backend->send(method, std::nullopt, 15); }

    void requireSong()
    {
        // Skips rather than fails when createSong did not record an id, so one failure does not
        // cascade through every later function.
        if (m_songId.isEmpty())
            QSKIP("needs the song made by createSong");
    }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        const QString backend = TestKit::standInRoot();
        QVERIFY(m_files.isValid());
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(backend));
        qputenv("LYRANTIS_TEST_FAST", "1");
        // Clears every fault hook, so a value inherited from the outer environment cannot make the
        // backend misbehave.
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR", "LYRANTIS_TEST_CRASH_AFTER"})
            qunsetenv(hook);
        AppLog::setSink([this](const QByteArray &bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            QMutexLocker lock(&m_logLock);
            // Each line is echoed to stderr and also stored, split on newlines with empty pieces
            // dropped.
            m_log.append(QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts));
        });
        // Constructed only here; startupSequence is what starts it.
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        // The data folder is a fresh one inside the view model's temporary support folder.
        QVERIFY(!m_backend->resolvedDataDirectory().startsWith(backend));
        // Reached only if every check above passed; otherwise init skips each function.
        m_ready = true;
    }

    void cleanupTestCase()
    {
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
        AppLog::setSink({});
    }

    void init()
    {
        if (!m_ready)
            QSKIP("the stand-in backend is not available");
        QMutexLocker lock(&m_logLock);
        // Clears the log so cleanup judges only the lines this function produced.
        m_log.clear();
    }

    void cleanup()
    {
        const QStringList failed = failures();
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(u'\n')));
    }

    // status, auto_ingest, list_contacts, list_strategies
    void startupSequence()
    {
        m_backend->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->isConnected(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->availableStrategies().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->isAutoIngesting(), 20000);
        QVERIFY(!m_backend->errorMessage());
        QVERIFY(m_backend->status());
        QVERIFY(m_backend->status()->hasData);
        QVERIFY(m_backend->status()->chunkCount > 0);
        QVERIFY(!m_backend->contacts().isEmpty());
        // The first five calls, in order, that the model makes on its own at start: status,
        // auto_ingest, status again, contacts, then strategies.
        QCOMPARE(m_backend->methods().mid(0, 5),
                 (QStringList{u"status"_s, u"auto_ingest"_s, u"status"_s, u"list_contacts"_s, u"list_strategies"_s}));

        AWAIT(contacts, raw(u"list_contacts"_s));
        // The model must keep every contact the backend returns, so its count equals the raw array
        // size.
        QCOMPARE(m_backend->contacts().size(), rawSize(*contacts.value));
        AWAIT(strategies, raw(u"list_strategies"_s));
        QCOMPARE(m_backend->availableStrategies().size(), rawSize(*strategies.value));
    }

    // ingest, analyze, graph_stats, list_people/themes/emotions, graph_visualization_data
    void archiveAndGraph()
    {
        // With no contact and no date, a limit of 100 must report exactly 100 messages found.
        AWAIT(ingested, m_backend->ingest(std::nullopt, std::nullopt, 100));
        QCOMPARE(ingested.value->messagesFound, qint64(100));
        // Ingests again, this time for the first contact only and from a date on.
        AWAIT(byContact, m_backend->ingest(m_backend->contacts().first().name, u"2024-01-01T00:00:00"_s, std::nullopt));
        QVERIFY(byContact.value->totalChunks > 0);

        AWAIT(analyzed, m_backend->analyze(true, std::nullopt));
        QVERIFY(analyzed.value->graphNodes > 0);
        AWAIT(again, m_backend->analyze(false, u"2024-01-01"_s));
        // A second, narrower analysis may add nothing, so zero nodes is accepted.
        QVERIFY(again.value->graphNodes >= 0);
        QVERIFY(m_backend->status()->hasGraph);

        AWAIT(stats, m_backend->fetchGraphStats());
        // The graph total must equal the node count the first analysis reported.
        QCOMPARE(stats.value->totalNodes, analyzed.value->graphNodes);

        AWAIT(people, m_backend->listPeople());
        AWAIT(themes, m_backend->listThemes());
        AWAIT(emotions, m_backend->listEmotions());
        QVERIFY(!m_backend->people().isEmpty());
        QVERIFY(!m_backend->themes().isEmpty());
        QVERIFY(!m_backend->emotions().isEmpty());
        for (const char *method : {"list_people", "list_themes", "list_emotions"}) {
            AWAIT(listed, raw(QString::fromLatin1(method)));
            // Picks which model list to compare with the raw count of the method being sent.
            const qsizetype shown = QByteArrayView(method) == "list_people" ? m_backend->people().size()
                : QByteArrayView(method) == "list_themes"                   ? m_backend->themes().size()
                                                                            : m_backend->emotions().size();
            QCOMPARE(shown, rawSize(*listed.value));
        }

        AWAIT(graph, m_backend->fetchGraphVisualizationData(20));
        QVERIFY(!graph.value->nodes.isEmpty());
        // The limit of 20 must be honoured; the first node's id is kept for explore's "graph
        // nodes" row.
        QVERIFY(graph.value->nodes.size() <= 20);
        m_graphNodeId = graph.value->nodes.first().id;
    }

    void searchGraph_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        // Data functions run just before their test, after archiveAndGraph, so the lists exist
        // unless the graph was never built.
        if (!m_backend || m_backend->people().isEmpty())
            QSKIP("needs the graph");
        QTest::newRow("person") << u"person"_s << m_backend->people().first().name;
        QTest::newRow("theme") << u"theme"_s << m_backend->themes().first().name;
        QTest::newRow("emotion") << u"emotion"_s << m_backend->emotions().first().name;
        QTest::newRow("unknown theme") << u"theme"_s << u"no such theme anywhere"_s;
    }
    void searchGraph()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        auto task = kind == u"person"_s ? m_backend->searchPerson(value)
            : kind == u"theme"_s        ? m_backend->searchTheme(value)
                                        : m_backend->searchEmotion(value);
        AWAIT(found, std::move(task));
        QVERIFY(!found.value->isEmpty());
    }

    void previewConversations_data()
    {
        QTest::addColumn<bool>("byPerson");
        QTest::newRow("everyone") << false;
        QTest::newRow("one person") << true;
    }
    void previewConversations()
    {
        QFETCH(bool, byPerson);
        std::optional<QString> person;
        // value(0) yields an empty name when no people were loaded, instead of failing.
        if (byPerson)
            person = m_backend->people().value(0).name;
        AWAIT(previews, m_backend->previewConversations(person, 5));
        QVERIFY(!previews.value->isEmpty());
        QVERIFY(previews.value->size() <= 5);
    }

    // add_source, add_text_article, list_sources, get_source_status, get_default_feeds, update_source
    void sources()
    {
        AWAIT(feeds, m_backend->fetchDefaultFeeds());
        QVERIFY(!m_backend->defaultFeeds().isEmpty());
        AWAIT(rawFeeds, raw(u"get_default_feeds"_s));
        const QJsonObject feedObject = rawFeeds.value->result->qt().toObject();
        for (auto it = feedObject.constBegin(); it != feedObject.constEnd(); ++it)
            QCOMPARE(m_backend->defaultFeeds().value(it.key()).size(), it.value().toArray().size());

        AWAIT(article,
              m_backend->addTextArticle(
                  u"City council approves the new riverside park. Residents celebrated the decision with "
                  u"music by the water, and the mayor promised lanterns along the path by summer."_s,
                  u"Riverside park approved"_s, u"local"_s));
        QCOMPARE(article.value->title, u"Riverside park approved"_s);
        QVERIFY(article.value->wordCount > 10);
        m_articleSourceId = article.value->sourceId;

        // The first category's first feed supplies a real URL for the rss source.
        const QString feedUrl = m_backend->defaultFeeds().first().value(0).url;
        AWAIT(feed, m_backend->addSource(u"rss"_s, feedUrl, u"Morning Feed"_s, u"news"_s, 60));
        QCOMPARE(feed.value->name, u"Morning Feed"_s);
        QCOMPARE(feed.value->refreshInterval, qint64(60));
        m_feedSourceId = feed.value->id;
        // This text source exists only to be removed at the end of this function.
        AWAIT(textSource, m_backend->addSource(u"text"_s, std::nullopt, u"Pasted notes"_s, u"misc"_s, 1440));

        AWAIT(listed, m_backend->listContentSources());
        AWAIT(rawSources, raw(u"list_sources"_s));
        QCOMPARE(m_backend->contentSources().size(), rawSize(*rawSources.value));
        // At least the two sources added above must be listed.
        QVERIFY(m_backend->contentSources().size() >= 2);

        AWAIT(status, m_backend->fetchSourceStatus());
        QVERIFY(m_backend->sourceStatus());
        QVERIFY(m_backend->sourceStatus()->totalArticles >= 1);

        AWAIT(updated, m_backend->updateSource(m_feedSourceId, u"Evening Feed"_s, u"world"_s, 120, false));
        QCOMPARE(updated.value->name, u"Evening Feed"_s);
        // The update sends false for the last argument, and the source must come back disabled.
        QCOMPARE(updated.value->enabled, false);
        AWAIT(removed, m_backend->removeSource(textSource.value->id));
    }

    // create_song with the fields the new-song sheet sends
    void createSong()
    {
        const JSONValue fields = JSONValue::object({
            {u"title"_s, u"Lanterns on the River"_s},
            {u"genre"_s, u"Folk"_s},
            {u"mood"_s, u"Hopeful"_s},
            {u"bpm"_s, qint64(96)},
            {u"key"_s, u"G major"_s},
            {u"lyrics"_s,
             u"[VERSE 1]\nWe walked the river path at night\nThe lanterns swinging left and right\n\n"
             u"[CHORUS]\nHold on, hold on to the light\nHold on, we'll be home tonight"_s},
            {u"notes"_s, u"Written by hand"_s},
            {u"tags"_s, JSONValue::array({u"river"_s, u"night"_s})},
        });
        AWAIT(created, m_backend->createSong(fields));
        const Song &song = *created.value;
        QVERIFY(song.id);
        QCOMPARE(v(song.title), u"Lanterns on the River"_s);
        QCOMPARE(v(song.bpm), qint64(96));
        QCOMPARE(v(song.contentType), u"manual"_s);
        // The lyrics hold two bracketed sections, so the parsed structure has two entries.
        QVERIFY(song.structure && song.structure->size() == 2);
        // Kept for the later functions that requireSong.
        m_songId = *song.id;
        QVERIFY(std::any_of(m_backend->librarySongs().cbegin(), m_backend->librarySongs().cend(),
                            [&](const SongSummary &entry) { return entry.id == m_songId; }));
    }

    // list_songs, get_song, update_song, duplicate_song, toggle_favorite, search_songs
    void libraryOperations()
    {
        requireSong();
        AWAIT(listed, m_backend->listSongs());
        AWAIT(rawList, raw(u"list_songs"_s));
        QCOMPARE(m_backend->librarySongs().size(), rawSize(*rawList.value));

        AWAIT(song, m_backend->getSong(m_songId));
        QCOMPARE(v(song.value->id), m_songId);

        QMap<QString, JSONValue> fields;
        fields.insert(u"title"_s, u"Lanterns on the Water"_s);
        fields.insert(u"tags"_s, JSONValue::array({u"river"_s, u"lanterns"_s}));
        fields.insert(u"bpm"_s, qint64(100));
        fields.insert(u"person"_s, m_backend->people().value(0).name);
        // A null value clears the notes, which is why notes must be empty afterwards.
        fields.insert(u"notes"_s, JSONValue());
        AWAIT(updated, m_backend->updateSong(m_songId, fields));
        QCOMPARE(v(updated.value->title), u"Lanterns on the Water"_s);
        QCOMPARE(v(updated.value->bpm), qint64(100));
        QVERIFY(!updated.value->notes);

        AWAIT(copy, m_backend->duplicateSong(m_songId));
        // Duplicating appends " (v2)" to the current title.
        QCOMPARE(v(copy.value->title), u"Lanterns on the Water (v2)"_s);
        QVERIFY(v(copy.value->id) != m_songId);

        AWAIT(favorite, m_backend->toggleFavorite(m_songId));
        // The song was not a favourite yet, so the first toggle turns it on.
        QCOMPARE(*favorite.value, true);

        AWAIT(found, m_backend->searchSongs(u"lanterns WATER"_s));
        // The query mixes cases; it must match two songs, the renamed song and its duplicate.
        QCOMPARE(found.value->size(), qsizetype(2));
        // An empty query must return the whole library.
        AWAIT(all, m_backend->searchSongs(QString()));
        QCOMPARE(all.value->size(), m_backend->librarySongs().size());
    }

    void exportAndImportSong_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("text") << u"text"_s << u"txt"_s;
        QTest::newRow("markdown") << u"markdown"_s << u"md"_s;
        QTest::newRow("json") << u"json"_s << u"json"_s;
        // An empty suffix means this format is only exported and not imported back.
        QTest::newRow("studio") << u"rozididiz"_s << QString();
    }
    // export_song in each format; the text, Markdown and JSON exports import back.
    void exportAndImportSong()
    {
        requireSong();
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        AWAIT(exported, m_backend->exportSong(m_songId, format));
        QVERIFY(exported.value->contains(u"Lanterns on the Water"_s));
        if (suffix.isEmpty())
            return;
        const QString path = m_files.filePath(u"export-"_s + format + u'.' + suffix);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(exported.value->toUtf8());
        file.close();
        AWAIT(imported, m_backend->importSongFile(path));
        QCOMPARE(v(imported.value->title), u"Lanterns on the Water"_s);
        // An import makes a new song, so its id differs from the exported one.
        QVERIFY(v(imported.value->id) != m_songId);
        QVERIFY(imported.value->structure && !imported.value->structure->isEmpty());
    }

    // import_song_file with a text file written by hand
    void importTextFile()
    {
        const QString path = m_files.filePath(u"Harbour Lights.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line is the title and the second carries genre, mood, key and BPM, which the
        // importer must read back.
        file.write("Harbour Lights\nGenre: Pop \xc2\xb7 Mood: Calm \xc2\xb7 Key: D major \xc2\xb7 BPM: 88\n\n"
                   "[VERSE]\nBoats come in along the bay\n\n[CHORUS]\nHarbour lights, guide me home\n");
        file.close();
        AWAIT(imported, m_backend->importSongFile(path));
        QCOMPARE(v(imported.value->title), u"Harbour Lights"_s);
        QCOMPARE(v(imported.value->bpm), qint64(88));
        QCOMPARE(v(imported.value->genre), u"Pop"_s);
    }

    // export_library, then import_library of that file: everything is a duplicate.
    void exportAndImportLibrary()
    {
        AWAIT(exported, m_backend->exportLibrary());
        const QJsonObject document = JSONText::parse(exported.value->toUtf8()).toObject();
        QCOMPARE(document.value(u"format"_s).toString(), u"lyrantis-library"_s);
        const qsizetype count = document.value(u"songs"_s).toArray().size();
        QCOMPARE(count, m_backend->librarySongs().size());

        const QString path = m_files.filePath(u"library.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(exported.value->toUtf8());
        file.close();
        AWAIT(imported, m_backend->importLibrary(path));
        // Every song in the file already exists, so nothing is imported and all of them are
        // skipped.
        QCOMPARE(imported.value->imported, qint64(0));
        QCOMPARE(imported.value->skipped, qint64(count));
    }

    void explore_data()
    {
        QTest::addColumn<QByteArray>("params");
        // explore_data runs after archiveAndGraph, so the first person, first theme and kept node
        // id feed the rows below.
        const QString person = m_backend ? m_backend->people().value(0).name : QString();
        const QString theme = m_backend ? m_backend->themes().value(0).name : QString();
        const QString nodeId = m_graphNodeId;
        QTest::newRow("guided conversations")
            << text(JSONValue::object({{u"prompt"_s, u"a song about staying up late talking"_s},
                                       {u"person"_s, person},
                                       {u"time"_s, u"recent"_s},
                                       {u"genre"_s, u"Indie"_s},
                                       {u"mood"_s, u"Nostalgic"_s},
                                       {u"refine"_s, true}}));
        QTest::newRow("full control") << text(
            JSONValue::object({{u"prompt"_s, u"something bright\nKey: A minor\nBPM range: 80-140"_s},
                               {u"theme"_s, theme},
                               {u"time"_s, u"this_week"_s},
                               {u"genre"_s, u"Rock"_s}}));
        // An empty object must still produce a song.
        QTest::newRow("surprise me, empty") << text(JSONValue::object());
        QTest::newRow("articles") << text(
            JSONValue::object({{u"content_type"_s, u"article"_s}, {u"mood"_s, u"Upbeat"_s}}));
        QTest::newRow("graph nodes") << text(
            JSONValue::object({{u"inspired_by"_s, JSONValue::array({nodeId})}, {u"refine"_s, true}}));
    }
    void explore()
    {
        QFETCH(QByteArray, params);
        AWAIT(song, m_backend->explore(JSONValue::fromJson(params)));
        QVERIFY(song.value->id);
        QVERIFY(song.value->structure && !song.value->structure->isEmpty());
    }

    void strategies()
    {
        // Each strategy the backend reports as available must produce a song; unavailable ones are
        // skipped.
        for (const StrategyInfo &strategy : m_backend->availableStrategies()) {
            if (!strategy.available)
                continue;
            const JSONValue params = JSONValue::object({{u"strategy"_s, strategy.name}});
            AWAIT(song, m_backend->explore(params));
            QVERIFY2(song.value->id, qPrintable(strategy.name));
        }
    }

    // chat_lyrantis with a request for a song
    void chat()
    {
        // Clearing the last chat song first proves the check below sees a song made by this chat.
        m_backend->setLastChatSong(std::nullopt);
        QList<QHash<QString, QString>> history{{{u"role"_s, u"user"_s}, {u"content"_s, u"Hello"_s}},
                                               {{u"role"_s, u"assistant"_s}, {u"content"_s, u"Hi there"_s}}};
        AWAIT(reply, m_backend->chatLyrantis(u"Write a song about the long summer road trip"_s, history));
        QVERIFY(!reply.value->isEmpty());
        QVERIFY(m_backend->lastChatSong());
        QCOMPARE(v(m_backend->lastChatSong()->contentType), u"chat"_s);
        // A plain question with no history must still get a reply; it is not checked for a song.
        AWAIT(plain, m_backend->chatLyrantis(u"What can you do?"_s, {}));
        QVERIFY(!plain.value->isEmpty());
    }

    // refine_song, generate_chords, generate_tabs, generate_ecosystem (features), enrich_song,
    // generate_midi, export_musicxml
    void songTools()
    {
        requireSong();
        AWAIT(refined, m_backend->refineSong(m_songId));
        AWAIT(chords, m_backend->generateChords(m_songId));
        QVERIFY(chords.value->musicTheory);
        AWAIT(tabs, m_backend->generateTabs(m_songId));
        QVERIFY(tabs.value->guitarTabs);
        // std::nullopt asks for every feature; the next call asks for just two named ones.
        AWAIT(allEcosystem, m_backend->generateEcosystem(m_songId, std::nullopt));
        QVERIFY(allEcosystem.value->ecosystem);
        AWAIT(someEcosystem, m_backend->generateEcosystem(m_songId, QStringList{u"palette"_s, u"lighting"_s}));
        QVERIFY(someEcosystem.value->ecosystem);
        // Both an empty list and a single "chords" entry are sent to enrichSong.
        AWAIT(enriched, m_backend->enrichSong(m_songId, {}));
        AWAIT(enrichedChords, m_backend->enrichSong(m_songId, {u"chords"_s}));
        AWAIT(midi, m_backend->exportMIDI(m_songId));
        // The MIDI path must exist on disk, and the returned song must record it.
        QVERIFY(QFileInfo::exists(midi.value->midiPath));
        QVERIFY(midi.value->song.midiFile);
        AWAIT(musicXML, m_backend->exportMusicXML(m_songId));
        QVERIFY(musicXML.value->contains(u"score-partwise"_s));
    }

    // generate_audio, check_audio_job until completed, analyze_audio, the ecosystem from the
    // analysis, align_lyrics
    void audio()
    {
        requireSong();
        AWAIT(job, m_backend->generateAudio(m_songId, u"fast"_s, 1));
        QVERIFY(!job.value->isEmpty());
        std::optional<BackendViewModel::AudioJobStatus> state;
        // Polls at most 100 times, 100 ms apart. A "failed" or "unknown" status fails at once, and
        // "completed" ends the loop.
        for (int poll = 0; poll < 100; ++poll) {
            AWAIT(checked, m_backend->checkAudioJob(*job.value));
            state = *checked.value;
            QVERIFY2(state->status != u"failed"_s && state->status != u"unknown"_s, qPrintable(state->status));
            if (state->status == u"completed"_s)
                break;
            QTest::qWait(100);
        }
        // Reached either on completion or after 100 polls; the latter fails here.
        QCOMPARE(state->status, u"completed"_s);
        QVERIFY(state->audioFile);
        m_audioFile = *state->audioFile;
        QVERIFY(QFileInfo::exists(m_audioFile));

        AWAIT(analysis, m_backend->analyzeAudio(m_audioFile, true, true));
        QVERIFY(analysis.value->analysis.duration);
        QVERIFY(analysis.value->song);
        // With both flags false, no song is created from the analysis.
        AWAIT(plainAnalysis, m_backend->analyzeAudio(m_audioFile, false, false));
        QVERIFY(!plainAnalysis.value->song);

        // The analysis is passed back as metadata for the audio-based ecosystem.
        const QMap<QString, JSONValue> metadata = mapOf(analysis.value->analysis.toJson().toObject());
        AWAIT(post, m_backend->generateEcosystemWithAudio(m_songId, metadata));
        QVERIFY(post.value->ecosystem);

        QMap<QString, JSONValue> fields;
        fields.insert(u"audio_file"_s, m_audioFile);
        fields.insert(u"audio_metadata"_s, JSONValue::fromQt(analysis.value->analysis.toJson()));
        AWAIT(withAudio, m_backend->updateSong(m_songId, fields));
        QCOMPARE(v(withAudio.value->audioFile), m_audioFile);
        AWAIT(aligned, m_backend->alignLyrics(m_songId));
        // Aligning writes its timing into the song's notes.
        QVERIFY(aligned.value->notes && aligned.value->notes->contains(u"Lyric timing"_s));
    }

    // send_to_studio without a studio: the stand-in's refusal
    void sendToStudio()
    {
        requireSong();
        // Uses finish without AWAIT because an error is the expected outcome here.
        auto refused = TestKit::finish(m_backend->sendToStudio(m_songId, std::nullopt), callTimeoutMs);
        QCOMPARE(refused.error, u"RPCClientError.serverError"_s);
        QVERIFY2(refused.errorText.contains(u"No studio connected"_s), qPrintable(refused.errorText));
    }

    // get_config, set_config of a non-secret key
    void config()
    {
        AWAIT(before, m_backend->getConfig());
        QCOMPARE(before.value->provider, u"mlx_local"_s);
        QMap<QString, JSONValue> updates;
        updates.insert(u"max_tokens"_s, qint64(1024));
        updates.insert(u"temperature"_s, 0.4);
        updates.insert(u"custom_instructions"_s, u"Keep the choruses short."_s);
        AWAIT(after, m_backend->setConfig(updates));
        QCOMPARE(after.value->maxTokens, qint64(1024));
        QCOMPARE(after.value->temperature, 0.4);
        QCOMPARE(v(after.value->customInstructions), u"Keep the choruses short."_s);
        AWAIT(reread, m_backend->getConfig());
        // Reading again must return exactly what set_config answered, so the change was stored.
        QCOMPARE(*reread.value, *after.value);
    }

    // check_optional_deps, install_optional_dep
    void optionalFeatures()
    {
        AWAIT(checked, m_backend->checkOptionalDeps());
        AWAIT(rawFeatures, raw(u"check_optional_deps"_s));
        QCOMPARE(m_backend->optionalFeatures().size(), rawSize(*rawFeatures.value));
        QCOMPARE(m_backend->optionalFeatures().size(), qsizetype(4));
        const BackendViewModel::OptionalFeature feature = m_backend->optionalFeatures().first();
        // The feature is installed by its pipExtra name and then looked up again by id.
        AWAIT(installed, m_backend->installOptionalDep(feature.pipExtra));
        const auto after = std::find_if(m_backend->optionalFeatures().cbegin(), m_backend->optionalFeatures().cend(),
                                        [&](const auto &entry) { return entry.id == feature.id; });
        QVERIFY(after != m_backend->optionalFeatures().cend());
        QVERIFY(after->installed);
    }

    // Every member the backend writes has a place in the record that reads it.
    void recordsKeepEveryMember()
    {
        requireSong();
        QStringList dropped;
        AWAIT(songs, raw(u"list_songs"_s));
        const QJsonArray entries = songs.value->result->qt().toArray();
        // By now the earlier functions have added more than five songs, so several shapes of song
        // are checked.
        QVERIFY(entries.size() > 5);
        for (const QJsonValue &entry : entries) {
            const QString id = entry.toObject().value(u"id"_s).toString();
            AWAIT(song, m_backend->send(u"get_song"_s, JSONValue::object({{u"id"_s, id}}), 15));
            for (const QString &member : droppedMembers<Song>(song.value->result->qt()))
                dropped.append(u"song "_s + id + member);
        }
        const JSONValue analysisParams =
            JSONValue::object({{u"path"_s, m_audioFile}, {u"create_song"_s, true}, {u"generate_midi"_s, true}});
        AWAIT(analysis, m_backend->send(u"analyze_audio"_s, analysisParams, 60));
        const QJsonObject analysisResult = analysis.value->result->qt().toObject();
        for (const QString &member : droppedMembers<AudioAnalysisResult>(analysisResult.value(u"analysis"_s)))
            dropped.append(u"analysis"_s + member);
        for (const QString &member : droppedMembers<Song>(analysisResult.value(u"song"_s)))
            dropped.append(u"analysed song"_s + member);
        AWAIT(graph, m_backend->send(u"graph_visualization_data"_s, JSONValue::object({{u"limit"_s, qint64(50)}}), 15));
        for (const QString &member : droppedMembers<ForceGraphData>(graph.value->result->qt()))
            dropped.append(u"graph"_s + member);
        // Every lost member is listed at once, each with where it came from.
        QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(u'\n')));
    }

    // delete_song, remove_source
    void removal()
    {
        requireSong();
        AWAIT(deleted, m_backend->deleteSong(m_songId));
        QVERIFY(std::none_of(m_backend->librarySongs().cbegin(), m_backend->librarySongs().cend(),
                             [&](const SongSummary &entry) { return entry.id == m_songId; }));
        auto gone = TestKit::finish(m_backend->getSong(m_songId), callTimeoutMs);
        // A deleted song must be refused by the backend with serverError.
        QCOMPARE(gone.error, u"RPCClientError.serverError"_s);

        AWAIT(removed, m_backend->removeSource(m_feedSourceId));
        AWAIT(listed, m_backend->listContentSources());
        QVERIFY(std::none_of(m_backend->contentSources().cbegin(), m_backend->contentSources().cend(),
                             [&](const ContentSourceInfo &source) { return source.id == m_feedSourceId; }));
    }

    // A backend that saves a song and dies before it answers: the call is not sent again;
    // the restarted backend's library shows the song made, and the call ends as done with it.
    // Each case runs in a fresh data folder of its own.
    void crashAfterSavingSavesOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("a chat message") << u"chat_lyrantis"_s;
        QTest::newRow("an Explore generation") << u"explore"_s;
        QTest::newRow("a New Song") << u"create_song"_s;
    }

    void crashAfterSavingSavesOnce()
    {
        QFETCH(QString, method);
        // Set before start, so the first backend child crashes right after saving.
        qputenv("LYRANTIS_TEST_CRASH_AFTER", method.toUtf8());
        TestKit::FakeBackend backend{TestKit::FakeBackend::Mode::passThrough};
        backend.start();
        qunsetenv("LYRANTIS_TEST_CRASH_AFTER"); // the restarted child inherits the model's environment
        QTRY_VERIFY_WITH_TIMEOUT(!backend.availableStrategies().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!backend.isAutoIngesting(), 20000);

        // Makes one call of the case's kind and returns its error text; an empty text means it
        // ended as done.
        const auto save = [&]() -> QString {
            if (method == u"chat_lyrantis"_s)
                return TestKit::finish(backend.chatLyrantis(u"Write a song about the harbour lights"_s, {}),
                                       callTimeoutMs).error;
            if (method == u"explore"_s)
                return TestKit::finish(backend.explore(JSONValue::object({{u"prompt"_s, u"harbour lights"_s}})),
                                       callTimeoutMs).error;
            return TestKit::finish(backend.createSong(JSONValue::object({{u"title"_s, u"Harbour Lights"_s}})),
                                   callTimeoutMs).error;
        };
        QCOMPARE(save(), QString());
        // The model must have sent the call once and not retried it after the crash.
        QCOMPARE(backend.methods().count(method), 1);
        QVERIFY(TestKit::run(backend.listSongs(), callTimeoutMs));
        // Exactly one song is in this backend's library: the one saved before the crash.
        QCOMPARE(backend.librarySongs().size(), 1);
        backend.shutdown();
        QMutexLocker lock(&m_logLock);
        m_log.clear(); // the crash's own log lines
    }
};

QTEST_GUILESS_MAIN(TestStandInContract)
#include "tst_standin_contract.moc"
