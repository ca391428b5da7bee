// Source, strategy, configuration and persona records: strict reading, and a configuration
// whose credentials never show in its debug text.

#include "RecordTestSupport.h"

#include "bridge/records/AgentInfo.h"
#include "bridge/records/ArticleInfo.h"
#include "bridge/records/ConfigResponse.h"
#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/FeedInfo.h"
#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/StrategyInfo.h"

#include <QDebug>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace RecordTest;

namespace {

// Builds one spec per record type. Each spec names the record, its fixture file, the path to the
// object whose members are checked and the member list. The path is "0" for the first element of
// an array fixture and empty for an object fixture. Each member entry gives the JSON name, the
// expected type and a flag; the members flagged false are the ones the other tests read back as
// empty optionals when absent.
const QList<RecordSpec> &sourceSpecs()
{
    using T = Type;
    // Being static, the list is built once and shared by members_data and members, so the rows and
    // the checks see the same specs in the same order.
    static const QList<RecordSpec> specs{
        spec<QList<StrategyInfo>>("StrategyInfo", "strategies.json", {u"0"_s},
                                  {{"name", T::Text, true},
                                   {"label", T::Text, true},
                                   {"description", T::Text, true},
                                   {"requires_graph", T::Flag, true},
                                   {"available", T::Flag, true},
                                   {"content_type", T::Text, false}}),
        spec<QList<ContentSourceInfo>>("ContentSourceInfo", "sources.json", {u"0"_s},
                                       {{"id", T::Text, true},
                                        {"source_type", T::Text, true},
                                        {"name", T::Text, true},
                                        {"url", T::Text, false},
                                        {"category", T::Text, true},
                                        {"refresh_interval", T::Integer, true},
                                        {"enabled", T::Flag, true},
                                        {"last_fetched", T::Text, false},
                                        {"article_count", T::Integer, true},
                                        {"created_at", T::Text, true}}),
        spec<SourceStatusInfo>("SourceStatusInfo", "source_status.json", {},
                               {{"total_sources", T::Integer, true},
                                {"total_articles", T::Integer, true},
                                {"total_chunks", T::Integer, true},
                                {"categories", T::TextList, true}}),
        spec<FeedInfo>("FeedInfo", "feed.json", {}, {{"name", T::Text, true}, {"url", T::Text, true}}),
        spec<ArticleInfo>("ArticleInfo", "article.json", {},
                          {{"id", T::Text, true},
                           {"source_id", T::Text, true},
                           {"title", T::Text, true},
                           {"url", T::Text, false},
                           {"author", T::Text, false},
                           {"published", T::Text, false},
                           {"fetched_at", T::Text, true},
                           {"summary", T::Text, false},
                           {"category", T::Text, true},
                           {"source_name", T::Text, true},
                           {"word_count", T::Integer, true}}),
        spec<ConfigResponse>("ConfigResponse", "config.json", {}, {{"provider", T::Text, true},
                                                                   {"openrouter_api_key", T::Text, true},
                                                                   {"openrouter_model", T::Text, true},
                                                                   {"mlx_model", T::Text, true},
                                                                   {"lyrantis_model", T::Text, true},
                                                                   {"max_tokens", T::Integer, true},
                                                                   {"temperature", T::Real, true},
                                                                   {"ollama_url", T::Text, true},
                                                                   {"ollama_model", T::Text, true},
                                                                   {"lmstudio_url", T::Text, true},
                                                                   {"lmstudio_model", T::Text, true},
                                                                   {"custom_api_url", T::Text, true},
                                                                   {"custom_api_key", T::Text, true},
                                                                   {"custom_api_model", T::Text, true},
                                                                   {"custom_instructions", T::Text, false},
                                                                   {"studio_bridge_url", T::Text, false},
                                                                   {"default_lora_path", T::Text, false},
                                                                   {"default_lora_scale", T::Real, false},
                                                                   {"gpu_acestep_url", T::Text, false},
                                                                   {"gpu_acestep_auth", T::Text, false},
                                                                   {"gpu_whisper_url", T::Text, false},
                                                                   {"gpu_whisper_auth", T::Text, false},
                                                                   {"gpu_artwork_url", T::Text, false},
                                                                   {"gpu_artwork_auth", T::Text, false}}),
    };
    return specs;
}

// Must stay in step with the false-flagged members of the ConfigResponse spec above;
// requiredConfigOnly strips exactly these names.
const char *const optionalConfigMembers[] = {
    "custom_instructions", "studio_bridge_url", "default_lora_path", "default_lora_scale", "gpu_acestep_url",
    "gpu_acestep_auth",    "gpu_whisper_url",   "gpu_whisper_auth",  "gpu_artwork_url",    "gpu_artwork_auth",
};

// The exact key and authorisation values held by config.json: one API key, one custom key and
// three GPU authorisations. The five entries match the five masks expected in the full debug text.
const char *const secrets[] = {
    "sk-or-v1-4f3c9e2a7b1d",   "custom-secret-91ab",      "Bearer acestep-token-55",
    "Bearer whisper-token-66", "Bearer artwork-token-77",
};

// Returns config.json with every optional member removed, so only the required members are left to
// read.
QJsonObject requiredConfigOnly()
{
    QJsonObject config = fixture(u"config.json"_s).toObject();
    // QJsonObject::remove does nothing for a key that is not present, so the fixture need not hold
    // all ten optional names.
    for (const char *key : optionalConfigMembers)
        config.remove(QLatin1String(key));
    return config;
}

} // namespace

class SourceRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In QTest, rows added in initTestCase_data are global data, so every test function below runs
    // once for each row that addSourceRows adds.
    void initTestCase_data() { addSourceRows(); }

    // Both the data and the check take the same spec list, so each row that checkMemberRow reads
    // was made from a spec it can find.
    void members_data() { addMemberRows(sourceSpecs()); }
    void members() { checkMemberRow(sourceSpecs()); }

    void strategiesKeepContentType()
    {
        // The fixture holds three strategies, and only the second one lacks content_type.
        const auto list = readText<QList<StrategyInfo>>(fixtureText(u"strategies.json"_s));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].contentType, u"conversation"_s);
        QCOMPARE(list[1].contentType, std::nullopt);
        QVERIFY(list[1].requiresGraph);
        QVERIFY(!list[1].available);
        QCOMPARE(list[2].contentType, u"article"_s);
        // A capitalised content_type is kept exactly as written. Nothing folds its case or maps it
        // onto a known value.
        const StrategyInfo capital = readText<StrategyInfo>(
            R"({"name": "n", "label": "l", "description": "", "requires_graph": false, "available": true, "content_type": "Article"})");
        QCOMPARE(capital.contentType, u"Article"_s);
    }

    void sourcesReadWithAbsentMembers()
    {
        // In the fixture, the second source has no url and no last_fetched, and it is disabled.
        const auto list = readText<QList<ContentSourceInfo>>(fixtureText(u"sources.json"_s));
        QCOMPARE(list[0].refreshInterval, 60);
        QCOMPARE(list[0].url, u"https://review.example.com/feed.xml"_s);
        QCOMPARE(list[1].url, std::nullopt);
        QCOMPARE(list[1].lastFetched, std::nullopt);
        QVERIFY(!list[1].enabled);

        // The edit replaces element 0's refresh_interval with the real 60.0. A real with no
        // fraction still has to read as the integer 60 rather than being refused.
        const QJsonValue wholeReal = edited(fixture(u"sources.json"_s), {u"0"_s, u"refresh_interval"_s}, json("60.0"));
        QCOMPARE(read<QList<ContentSourceInfo>>(wholeReal)[0].refreshInterval, 60);
    }

    void statusArticleAndFeed()
    {
        const SourceStatusInfo status = readText<SourceStatusInfo>(fixtureText(u"source_status.json"_s));
        // Brace order follows the record's fields: 2 sources, 43 articles, 180 chunks, then the
        // categories in fixture order.
        QCOMPARE(status, (SourceStatusInfo{2, 43, 180, {u"culture"_s, u"custom"_s}}));
        const ArticleInfo article = readText<ArticleInfo>(fixtureText(u"article.json"_s));
        QCOMPARE(article.wordCount, 1840);
        QCOMPARE(article.sourceName, u"Evening Review"_s);
        QCOMPARE(readText<FeedInfo>(fixtureText(u"feed.json"_s)),
                 (FeedInfo{u"Science Daily"_s, u"https://science.example.com/rss"_s}));
    }

    void configWithRequiredMembersOnly()
    {
        // Reads the stripped object directly rather than through text, so the parse from text is
        // not part of this check.
        const ConfigResponse config = read<ConfigResponse>(requiredConfigOnly());
        QCOMPARE(config.provider, u"openrouter"_s);
        QCOMPARE(config.maxTokens, 4096);
        QCOMPARE(config.temperature, 0.8);
        // The fixture's lyrantis_model is an empty string. It must read as an empty but non-null
        // QString, so that a member present but empty is told apart from a default-built one.
        QVERIFY(config.lyrantisModel.isEmpty() && !config.lyrantisModel.isNull());
        // Each of the ten stripped members must read as an empty optional rather than an empty
        // value.
        QVERIFY(!config.customInstructions && !config.studioBridgeUrl && !config.defaultLoraPath
                && !config.defaultLoraScale && !config.gpuAcestepUrl && !config.gpuAcestepAuth && !config.gpuWhisperUrl
                && !config.gpuWhisperAuth && !config.gpuArtworkUrl && !config.gpuArtworkAuth);
    }

    void configFullRead()
    {
        const ConfigResponse config = readText<ConfigResponse>(fixtureText(u"config.json"_s));
        QCOMPARE(config.openrouterApiKey, u"sk-or-v1-4f3c9e2a7b1d"_s);
        QCOMPARE(config.gpuArtworkAuth, u"Bearer artwork-token-77"_s);
        QCOMPARE(config.defaultLoraScale, 0.6);
        QJsonObject whole = fixture(u"config.json"_s).toObject();
        // Writing the JSON integer 1 into a Real member checks that a whole number is accepted and
        // read back as 1.0.
        whole[u"default_lora_scale"_s] = 1;
        QCOMPARE(read<ConfigResponse>(whole).defaultLoraScale, 1.0);
    }

    void configDebugTextHidesSecrets()
    {
        const ConfigResponse config = readText<ConfigResponse>(fixtureText(u"config.json"_s));
        const QString description = config.debugDescription();
        QString streamed;
        // The QDebug operator is checked separately from debugDescription, because streaming could
        // take its own path and show the raw values.
        QDebug(&streamed) << config;
        for (const QString &shown : {description, streamed}) {
            for (const char *secret : secrets)
                QVERIFY2(!shown.contains(QLatin1String(secret)), qPrintable(shown));
            // Five masks appear, one for each secret field in the full fixture. Each mask replaces
            // the value and its quotes.
            QCOMPARE(shown.count(u"••••"_s), 5);
            QVERIFY(shown.contains(u"provider: \"openrouter\""_s));
            QVERIFY(shown.contains(u"gpuAcestepUrl: \"https://gpu.example.net/acestep\""_s));
            QVERIFY(shown.contains(u"maxTokens: 4096"_s));
        }
        // Only the description is checked for the unquoted mask right after the field name.
        QVERIFY(description.contains(u"openrouterApiKey: ••••"_s));

        // In the stripped config, the three GPU authorisations are absent. Clearing customApiKey
        // then leaves only openrouterApiKey with a value. The empty key shows as "", the absent
        // authorisations show as none, and so exactly 1 mask remains.
        ConfigResponse bare = read<ConfigResponse>(requiredConfigOnly());
        bare.customApiKey.clear();
        const QString bareText = bare.debugDescription();
        QVERIFY(bareText.contains(u"customApiKey: \"\""_s));
        QVERIFY(bareText.contains(u"gpuWhisperAuth: none"_s));
        QCOMPARE(bareText.count(u"••••"_s), 1);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp file.
QTEST_GUILESS_MAIN(SourceRecordsTest)
#include "tst_sourcerecords.moc"
