// The resend table against every method the view model actually sends: each is either a
// read (sent again after a restart) or a write that is found out after a lost answer, never
// both and never neither; a read is one this test names, so a write cannot be made
// resendable without this list changing with it.

#include "bridge/BackendViewModel.h"
#include "bridge/BackendViewModelResults.h"
#include "bridge/WritePolicy.h"
#include "bridge/records/AnalyzeResult.h"
#include "bridge/records/ArticleInfo.h"
#include "bridge/records/AudioAnalysisResult.h"
#include "bridge/records/ConfigResponse.h"
#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/ConversationPreview.h"
#include "bridge/records/ForceGraphData.h"
#include "bridge/records/GraphStats.h"
#include "bridge/records/IngestResult.h"
#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"
#include "support/FakeBackend.h"
#include "support/TaskRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWritePolicy : public QObject
{
    Q_OBJECT

    // Every operation of the view model, each sent once against the scripted fake.
    static QStringList sentMethods()
    {
        // One fake serves every call; it records the wire name of each request it is sent, and
        // only those names are compared below, so the argument values just have to be accepted.
        TestKit::FakeBackend fake;
        // The same song id is used throughout, so calls such as deleteSong before updateSong still
        // reach the fake; whether the song still exists does not matter here.
        const QString id = u"song-1"_s;
        TestKit::run(fake.fetchStatus());
        TestKit::run(fake.autoIngest());
        TestKit::run(fake.listContacts());
        TestKit::run(fake.listStrategies());
        TestKit::run(fake.ingest(std::nullopt, std::nullopt, 10));
        TestKit::run(fake.analyze(false, std::nullopt));
        TestKit::run(fake.fetchGraphStats());
        TestKit::run(fake.listPeople());
        TestKit::run(fake.listThemes());
        TestKit::run(fake.listEmotions());
        TestKit::run(fake.fetchGraphVisualizationData(10));
        TestKit::run(fake.searchPerson(u"Ana"_s));
        TestKit::run(fake.searchTheme(u"sea"_s));
        TestKit::run(fake.searchEmotion(u"joy"_s));
        TestKit::run(fake.previewConversations(std::nullopt, 5));
        TestKit::run(fake.chatLyrantis(u"hi"_s, {}));
        TestKit::run(fake.listSongs());
        TestKit::run(fake.getSong(id));
        TestKit::run(fake.deleteSong(id));
        TestKit::run(fake.toggleFavorite(id));
        TestKit::run(fake.exportSong(id, u"text"_s));
        TestKit::run(fake.updateSong(id, {{u"title"_s, JSONValue(u"T"_s)}}));
        TestKit::run(fake.searchSongs(u"q"_s));
        TestKit::run(fake.importSongFile(u"/tmp/a.txt"_s));
        TestKit::run(fake.analyzeAudio(u"/tmp/a.wav"_s, true, false));
        TestKit::run(fake.importLibrary(u"/tmp/a.json"_s));
        TestKit::run(fake.refineSong(id));
        TestKit::run(fake.generateChords(id));
        TestKit::run(fake.generateTabs(id));
        TestKit::run(fake.exportMIDI(id));
        TestKit::run(fake.exportMusicXML(id));
        TestKit::run(fake.generateEcosystem(id, std::nullopt));
        TestKit::run(fake.generateEcosystemWithAudio(id, {}));
        TestKit::run(fake.enrichSong(id, {u"palette"_s}));
        TestKit::run(fake.generateAudio(id, u"fast"_s, 1));
        TestKit::run(fake.checkAudioJob(u"job"_s));
        TestKit::run(fake.alignLyrics(id));
        TestKit::run(fake.duplicateSong(id));
        TestKit::run(fake.exportLibrary());
        TestKit::run(fake.sendToStudio(id, std::nullopt));
        TestKit::run(fake.explore(JSONValue::object()));
        TestKit::run(fake.createSong(JSONValue::object({{u"title"_s, u"T"_s}})));
        TestKit::run(fake.listContentSources());
        TestKit::run(fake.removeSource(u"src"_s));
        TestKit::run(fake.fetchSourceStatus());
        TestKit::run(fake.updateSource(u"src"_s, std::nullopt, std::nullopt, std::nullopt, false));
        TestKit::run(fake.refreshAllSources());
        TestKit::run(fake.addURLArticle(u"https://example.org/a"_s, u"news"_s));
        TestKit::run(fake.addTextArticle(u"text"_s, u"title"_s, u"news"_s));
        TestKit::run(fake.fetchDefaultFeeds());
        TestKit::run(fake.addSource(u"rss"_s, u"https://example.org/f"_s, u"F"_s, u"news"_s, 3600));
        TestKit::run(fake.getConfig());
        TestKit::run(fake.setConfig({{u"temperature"_s, JSONValue(0.5)}}));
        TestKit::run(fake.checkOptionalDeps());
        TestKit::run(fake.installOptionalDep(u"audio"_s));
        // A name recorded more than once is kept only once, and sorting keeps the failure report
        // in a stable order from run to run.
        QStringList methods = fake.methods();
        methods.removeDuplicates();
        methods.sort();
        return methods;
    }

    // The stand-in backend's methods: the names in the METHODS tables of its method modules.
    static QStringList backendMethods()
    {
        QStringList methods;
        // The module folder is found from a path fixed at build time. Each Python module there is
        // read as plain text; none of it is run.
        const QDir folder(QString::fromUtf8(LYRANTIS_SOURCE_DIR "/backend/src/lyrantis/methods"));
        // With the multiline option, the anchor matches at the start of any line. The capture
        // stops at the first closing brace, so a table holding a nested brace would be cut short.
        // Static, so the pattern is compiled once.
        static const QRegularExpression table(u"^METHODS = \\{([^}]*)\\}"_s, QRegularExpression::MultilineOption);
        // Picks each quoted key of lower-case letters and underscores followed by a colon, so an
        // entry like "get_song": get_song yields get_song.
        static const QRegularExpression entry(u"\"([a-z_]+)\":"_s);
        for (const QString &name : folder.entryList({u"*.py"_s}, QDir::Files)) {
            QFile module(folder.filePath(name));
            // A module that cannot be opened is skipped, and its methods then show up below as not
            // offered by the backend.
            if (!module.open(QIODevice::ReadOnly))
                continue;
            // With no table in the module, captured(1) is an empty string, so the loop below adds
            // nothing for it.
            const QRegularExpressionMatch found = table.match(QString::fromUtf8(module.readAll()));
            auto it = entry.globalMatch(found.captured(1));
            while (it.hasNext())
                methods.append(it.next().captured(1));
        }
        // The list may hold duplicates; it is only searched with contains.
        return methods;
    }

private Q_SLOTS:
    // Three checks are made for each sent method name: the backend offers it, whether it is resent
    // agrees with the reads list, and it is exactly one of resendable or a known write. Every
    // problem is collected so one failure reports them all.
    void everySentMethodIsAReadOrAKnownWrite()
    {
        // Reads: they change nothing in the backend. Adding to this list is a decision.
        const QStringList reads = {
            u"check_audio_job"_s, u"check_optional_deps"_s, u"export_library"_s, u"export_song"_s,
            u"get_config"_s, u"get_default_feeds"_s, u"get_song"_s, u"get_source_status"_s,
            u"graph_stats"_s, u"graph_visualization_data"_s, u"list_contacts"_s, u"list_emotions"_s,
            u"list_people"_s, u"list_songs"_s, u"list_sources"_s, u"list_strategies"_s,
            u"list_themes"_s, u"preview_conversations"_s, u"search_emotion"_s, u"search_person"_s,
            u"search_songs"_s, u"search_theme"_s, u"status"_s,
        };
        const QStringList sent = sentMethods();
        // This guards against a fake that recorded nothing. In that case the loop would pass
        // without checking anything; the calls above send well over forty names.
        QVERIFY(sent.size() > 40);
        const QStringList offered = backendMethods();
        // An empty list means the folder or the pattern found nothing. Without this check, every
        // sent method would be reported as missing instead of one clear failure.
        QVERIFY(!offered.isEmpty());
        QStringList wrong;
        for (const QString &method : sent) {
            // The view model's resend decision and the write policy's list are separate sources;
            // both are read here so they can be checked against each other.
            const bool safe = BackendViewModel::isSafeToResend(method);
            const bool write = WritePolicy::touches(method).has_value();
            if (!offered.contains(method))
                wrong.append(method + u": not a method of the backend"_s);
            // Checked both ways: a resent method must be named in reads, and a named read must be
            // resent.
            if (safe != reads.contains(method))
                wrong.append(method + (safe ? u": resent, but it is no read"_s : u": a read that is never resent"_s));
            // Equal means both true or both false. Each case is reported with its own reason.
            if (safe == write)
                wrong.append(method + (write ? u": both resent and found out as a write"_s
                                             : u": neither resent nor found out after a lost answer"_s));
        }
        // Nothing listed that is never sent.
        for (const QString &method : WritePolicy::writes())
            if (!sent.contains(method))
                wrong.append(method + u": a write the program never sends"_s);
        // This keeps the reads list from holding names that are never sent, which would otherwise
        // go unnoticed.
        for (const QString &method : reads)
            if (!sent.contains(method))
                wrong.append(method + u": a read the program never sends"_s);
        // All collected problems are shown together, one per line.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // Which failures leave a write's outcome open, and which removals count as done.
    void lostAnswers()
    {
        // A timeout, and a backend that is running again after a restart, both count as a lost
        // answer. In either case the write may or may not have taken effect.
        QVERIFY(WritePolicy::answerLost(RPCClientError::timeout()));
        QVERIFY(WritePolicy::answerLost(RPCClientError::processNotRunningAfterRestart()));
        QVERIFY(!WritePolicy::answerLost(RPCClientError::processNotRunning())); // the backend is not back
        // An invalid response or a plain server error counts as an answer received, not a lost
        // one.
        QVERIFY(!WritePolicy::answerLost(RPCClientError::invalidResponse()));
        QVERIFY(!WritePolicy::answerLost(RPCClientError::serverError({-32000, u"boom"_s, std::nullopt})));
        // A not-found server error, code -32004, is used for the removal cases below.
        const RPCClientError gone = RPCClientError::serverError({-32004, u"Song not found"_s, std::nullopt});
        // A removal that fails because its target is already gone counts as done, but only for
        // delete_song and remove_source. For update_song the same error is not treated that way.
        QVERIFY(WritePolicy::alreadyGone(u"delete_song"_s, gone));
        QVERIFY(WritePolicy::alreadyGone(u"remove_source"_s, gone));
        QVERIFY(!WritePolicy::alreadyGone(u"update_song"_s, gone));
        // For delete_song, a server error with a different code (-32000) does not count as already
        // gone.
        QVERIFY(!WritePolicy::alreadyGone(u"delete_song"_s,
                                          RPCClientError::serverError({-32000, u"boom"_s, std::nullopt})));
    }
};

// Runs the test with a console-only application object, since no window is needed.
QTEST_GUILESS_MAIN(TestWritePolicy)
#include "tst_write_policy.moc"
