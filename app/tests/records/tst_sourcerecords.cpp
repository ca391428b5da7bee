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

using namespace RecordTest;

namespace {

const QList<RecordSpec> &sourceSpecs()
{
    using T = Type;
    static const QList<RecordSpec> specs{
        spec<QList<StrategyInfo>>("StrategyInfo", "strategies.json", {QStringLiteral("0")},
                                  {{"name", T::Text, true},
                                   {"label", T::Text, true},
                                   {"description", T::Text, true},
                                   {"requires_graph", T::Flag, true},
                                   {"available", T::Flag, true},
                                   {"content_type", T::Text, false}}),
        spec<QList<ContentSourceInfo>>("ContentSourceInfo", "sources.json", {QStringLiteral("0")},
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
        spec<ConfigResponse>("ConfigResponse", "config.json", {},
                             {{"provider", T::Text, true},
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

const char *const optionalConfigMembers[] = {
    "custom_instructions", "studio_bridge_url", "default_lora_path", "default_lora_scale", "gpu_acestep_url",
    "gpu_acestep_auth",    "gpu_whisper_url",   "gpu_whisper_auth",  "gpu_artwork_url",    "gpu_artwork_auth",
};

const char *const secrets[] = {
    "sk-or-v1-4f3c9e2a7b1d",  "custom-secret-91ab",      "Bearer acestep-token-55",
    "Bearer whisper-token-66", "Bearer artwork-token-77",
};

QJsonObject requiredConfigOnly()
{
    QJsonObject config = fixture(QStringLiteral("config.json")).toObject();
    for (const char *key : optionalConfigMembers)
        config.remove(QLatin1String(key));
    return config;
}

} // namespace

class SourceRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void members_data() { addMemberRows(sourceSpecs()); }
    void members() { checkMemberRow(sourceSpecs()); }

    void strategiesKeepContentType()
    {
        const auto list = RecordCoding::decodeList<StrategyInfo>(fixture(QStringLiteral("strategies.json")));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].contentType, QStringLiteral("conversation"));
        QCOMPARE(list[1].contentType, std::nullopt);
        QVERIFY(list[1].requiresGraph);
        QVERIFY(!list[1].available);
        QCOMPARE(list[2].contentType, QStringLiteral("article"));
        const StrategyInfo capital = StrategyInfo::fromJson(json(
            R"({"name": "n", "label": "l", "description": "", "requires_graph": false, "available": true, "content_type": "Article"})"));
        QCOMPARE(capital.contentType, QStringLiteral("Article"));
    }

    void sourcesReadWithAbsentMembers()
    {
        const auto list = RecordCoding::decodeList<ContentSourceInfo>(fixture(QStringLiteral("sources.json")));
        QCOMPARE(list[0].refreshInterval, 60);
        QCOMPARE(list[0].url, QStringLiteral("https://review.example.com/feed.xml"));
        QCOMPARE(list[1].url, std::nullopt);
        QCOMPARE(list[1].lastFetched, std::nullopt);
        QVERIFY(!list[1].enabled);

        const QJsonValue wholeReal = edited(fixture(QStringLiteral("sources.json")),
                                            {QStringLiteral("0"), QStringLiteral("refresh_interval")}, json("60.0"));
        QCOMPARE(RecordCoding::decodeList<ContentSourceInfo>(wholeReal)[0].refreshInterval, 60);
    }

    void statusArticleAndFeed()
    {
        const SourceStatusInfo status = SourceStatusInfo::fromJson(fixture(QStringLiteral("source_status.json")));
        QCOMPARE(status, (SourceStatusInfo{2, 43, 180, {QStringLiteral("culture"), QStringLiteral("custom")}}));
        const ArticleInfo article = ArticleInfo::fromJson(fixture(QStringLiteral("article.json")));
        QCOMPARE(article.wordCount, 1840);
        QCOMPARE(article.sourceName, QStringLiteral("Evening Review"));
        QCOMPARE(FeedInfo::fromJson(fixture(QStringLiteral("feed.json"))),
                 (FeedInfo{QStringLiteral("Science Daily"), QStringLiteral("https://science.example.com/rss")}));
    }

    void configWithRequiredMembersOnly()
    {
        const ConfigResponse config = ConfigResponse::fromJson(requiredConfigOnly());
        QCOMPARE(config.provider, QStringLiteral("openrouter"));
        QCOMPARE(config.maxTokens, 4096);
        QCOMPARE(config.temperature, 0.8);
        QVERIFY(config.lyrantisModel.isEmpty() && !config.lyrantisModel.isNull());
        QVERIFY(!config.customInstructions && !config.studioBridgeUrl && !config.defaultLoraPath
                && !config.defaultLoraScale && !config.gpuAcestepUrl && !config.gpuAcestepAuth
                && !config.gpuWhisperUrl && !config.gpuWhisperAuth && !config.gpuArtworkUrl && !config.gpuArtworkAuth);
    }

    void configFullRead()
    {
        const ConfigResponse config = ConfigResponse::fromJson(fixture(QStringLiteral("config.json")));
        QCOMPARE(config.openrouterApiKey, QStringLiteral("sk-or-v1-4f3c9e2a7b1d"));
        QCOMPARE(config.gpuArtworkAuth, QStringLiteral("Bearer artwork-token-77"));
        QCOMPARE(config.defaultLoraScale, 0.6);
        QJsonObject whole = fixture(QStringLiteral("config.json")).toObject();
        whole[QStringLiteral("default_lora_scale")] = 1;
        QCOMPARE(ConfigResponse::fromJson(whole).defaultLoraScale, 1.0);
    }

    void configDebugTextHidesSecrets()
    {
        const ConfigResponse config = ConfigResponse::fromJson(fixture(QStringLiteral("config.json")));
        const QString description = config.debugDescription();
        QString streamed;
        QDebug(&streamed) << config;
        for (const QString &shown : {description, streamed}) {
            for (const char *secret : secrets)
                QVERIFY2(!shown.contains(QLatin1String(secret)), qPrintable(shown));
            QCOMPARE(shown.count(QStringLiteral("••••")), 5);
            QVERIFY(shown.contains(QStringLiteral("provider: \"openrouter\"")));
            QVERIFY(shown.contains(QStringLiteral("gpuAcestepUrl: \"https://gpu.example.net/acestep\"")));
            QVERIFY(shown.contains(QStringLiteral("maxTokens: 4096")));
        }
        QVERIFY(description.contains(QStringLiteral("openrouterApiKey: ••••")));

        ConfigResponse bare = ConfigResponse::fromJson(requiredConfigOnly());
        bare.customApiKey.clear();
        const QString bareText = bare.debugDescription();
        QVERIFY(bareText.contains(QStringLiteral("customApiKey: \"\"")));
        QVERIFY(bareText.contains(QStringLiteral("gpuWhisperAuth: none")));
        QCOMPARE(bareText.count(QStringLiteral("••••")), 1);
    }
};

QTEST_GUILESS_MAIN(SourceRecordsTest)
#include "tst_sourcerecords.moc"
