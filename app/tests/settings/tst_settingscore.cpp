// The settings screen's widget-free parts: the form's load and its "set_config" parameters,
// the provider rows, the slider scales, the code-assistant snippet and the plain-http check.

#include "bridge/JSONValue.h"
#include "bridge/records/ConfigResponse.h"
#include "settings/core/CleartextAuthorization.h"
#include "settings/core/McpSnippet.h"
#include "settings/core/ProviderTable.h"
#include "settings/core/SettingsForm.h"
#include "settings/core/SliderScale.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Edit = std::function<void(SettingsForm &)>;

// Converts each JSONValue through qt() into a QJsonObject, so that a whole update set can be
// compared with one QCOMPARE against a JSON literal.
QJsonObject objectOf(const QMap<QString, JSONValue> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value().qt());
    return object;
}

// Raw JSON texts write "/" as "\/" where two would meet: moc reads "//" as a comment.
QJsonObject json(const char *text)
{
    // On a parse error, QJsonDocument::fromJson returns a null document whose object() is empty. A
    // malformed literal would therefore compare as {} instead of failing loudly.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The 19 members sent on every update whatever their value. Subtracting them from the update keys
// leaves only the secret members that were sent: the API keys and the GPU authorisations.
const QStringList alwaysSent = {
    u"provider"_s,
    u"temperature"_s,
    u"max_tokens"_s,
    u"mlx_model"_s,
    u"lyrantis_model"_s,
    u"openrouter_model"_s,
    u"ollama_url"_s,
    u"ollama_model"_s,
    u"lmstudio_url"_s,
    u"lmstudio_model"_s,
    u"custom_api_url"_s,
    u"custom_api_model"_s,
    u"custom_instructions"_s,
    u"studio_bridge_url"_s,
    u"default_lora_path"_s,
    u"default_lora_scale"_s,
    u"gpu_acestep_url"_s,
    u"gpu_whisper_url"_s,
    u"gpu_artwork_url"_s,
};

// Every member is present, and the secrets are in the masked form the backend reports. Tests use
// it to show that load copies the plain fields but none of the masked secrets.
ConfigResponse fullConfig()
{
    return ConfigResponse::fromJson(json(R"({"provider": "ollama", "openrouter_api_key": "********abcd",
        "openrouter_model": "or/model", "mlx_model": "mlx/model", "lyrantis_model": "writer",
        "max_tokens": 4096, "temperature": 0.7, "ollama_url": "http:\/\/box:11434/v1/chat/completions",
        "ollama_model": "llama", "lmstudio_url": "http:\/\/lm:1234/v1", "lmstudio_model": "lm",
        "custom_api_url": "https:\/\/api.example.org/v1", "custom_api_key": "********wxyz",
        "custom_api_model": "cm", "custom_instructions": "Rhyme less.", "studio_bridge_url": "http:\/\/studio",
        "default_lora_path": "/lora", "default_lora_scale": 0.4, "gpu_acestep_url": "https:\/\/gpu:8091",
        "gpu_acestep_auth": "********1111", "gpu_whisper_url": "https:\/\/gpu:8095", "gpu_whisper_auth": "x",
        "gpu_artwork_url": "https:\/\/art:8095", "gpu_artwork_auth": "y"})"));
}

} // namespace

class TestSettingsCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row edits a default form and lists the members that should then differ from the
    // defaults, plus the secret keys that should be sent. The secret keys are listed in
    // alphabetical order, because they are compared against QMap::keys, which comes out sorted.
    void updatesFromTheForm_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("changed"); // members that differ from the defaults' object
        QTest::addColumn<QStringList>("secretKeys"); // the key and authorisation members sent

        // An untouched form has empty secrets, and none of them is sent. An empty secret is left
        // out rather than sent as "".
        QTest::newRow("defaults") << Edit([](SettingsForm &) {}) << QJsonObject() << QStringList();
        // Plain text members, unlike secrets, are still sent when emptied. An empty mlx_model goes
        // out as "".
        QTest::newRow("empty texts are sent as empty strings") << Edit([](SettingsForm &f) {
            f.mlxModel.clear();
            f.lyrantisModel.clear();
            f.gpuAcestepUrl.clear();
        }) << json(R"({"mlx_model": "", "lyrantis_model": "", "gpu_acestep_url": ""})")
                                                               << QStringList();
        QTest::newRow("numbers") << Edit([](SettingsForm &f) {
            f.temperature = 1.25;
            f.maxTokens = 16000;
            f.loraScale = 0;
        }) << json(R"({"temperature": 1.25, "max_tokens": 16000, "default_lora_scale": 0})")
                                 << QStringList();
        // A provider missing from ProviderTable is not refused or replaced. It goes back exactly
        // as typed.
        QTest::newRow("unknown provider goes back unchanged")
            << Edit([](SettingsForm &f) { f.selectedProvider = u"Anthropic"_s; })
            << json(R"({"provider": "Anthropic"})") << QStringList();
        // Secrets are not trimmed: a custom key of two blanks is non-empty, so it is sent, and
        // sent as typed.
        QTest::newRow("every secret, sent as typed") << Edit([](SettingsForm &f) {
            f.openrouterKey = u"sk-or-1"_s;
            f.customKey = u"  "_s;
            f.gpuAcestepAuth = u"Bearer a"_s;
            f.gpuWhisperAuth = u"Bearer w"_s;
            f.gpuArtworkAuth = u"Bearer p"_s;
        }) << json(R"({"openrouter_api_key": "sk-or-1", "custom_api_key": "  ", "gpu_acestep_auth": "Bearer a",
                "gpu_whisper_auth": "Bearer w", "gpu_artwork_auth": "Bearer p"})")
                                                     << QStringList{u"custom_api_key"_s, u"gpu_acestep_auth"_s,
                                                                    u"gpu_artwork_auth"_s, u"gpu_whisper_auth"_s,
                                                                    u"openrouter_api_key"_s};
        QTest::newRow("one secret") << Edit([](SettingsForm &f) { f.gpuWhisperAuth = u"t"_s; })
                                    << json(R"({"gpu_whisper_auth": "t"})") << QStringList{u"gpu_whisper_auth"_s};
    }

    void updatesFromTheForm()
    {
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, changed);
        QFETCH(QStringList, secretKeys);

        // Matches what a freshly built SettingsForm sends. The three GPU addresses are inserted
        // from the static defaults, because they are built from defaultGenerationHost rather than
        // fixed here.
        QJsonObject expected = json(R"({"provider": "mlx_local", "temperature": 0.85, "max_tokens": 4000,
            "mlx_model": "mlx-community/Qwen3.5-27B-4bit", "lyrantis_model": "", "openrouter_model": "qwen/qwen3.5-27b",
            "ollama_url": "http:\/\/localhost:11434/v1/chat/completions", "ollama_model": "qwen3:8b",
            "lmstudio_url": "http:\/\/localhost:1234/v1/chat/completions", "lmstudio_model": "default",
            "custom_api_url": "", "custom_api_model": "", "custom_instructions": "", "studio_bridge_url": "",
            "default_lora_path": "", "default_lora_scale": 1.0})");
        expected.insert(u"gpu_acestep_url"_s, SettingsForm::defaultAcestepUrl());
        expected.insert(u"gpu_whisper_url"_s, SettingsForm::defaultWhisperUrl());
        expected.insert(u"gpu_artwork_url"_s, SettingsForm::defaultArtworkUrl());
        // QJsonObject::insert replaces an existing key, so each changed member overrides its
        // default.
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
            expected.insert(it.key(), it.value());

        SettingsForm form;
        edit(form);
        const QMap<QString, JSONValue> updates = form.updates();
        QCOMPARE(objectOf(updates), expected);
        // Each always-sent key appears once in the map, so removeOne takes each away fully.
        // Whatever is left must be exactly the secrets the row expects.
        QStringList sentSecrets = updates.keys();
        for (const QString &key : alwaysSent)
            sentSecrets.removeOne(key);
        QCOMPARE(sentSecrets, secretKeys);
        // Whole numbers go out as whole numbers.
        QVERIFY(updates.value(u"max_tokens"_s).integerValue());
    }

    // Secrets are typed before load, so the test can show that load leaves a typed secret as it is
    // and leaves an untyped secret empty.
    void loadCopiesPlainFieldsAndNeverSecrets()
    {
        SettingsForm form;
        form.openrouterKey = u"typed"_s;
        form.gpuArtworkAuth = u"typed too"_s;
        form.load(fullConfig());

        QCOMPARE(form.selectedProvider, u"ollama"_s);
        QCOMPARE(form.openrouterModel, u"or/model"_s);
        QCOMPARE(form.lyrantisModel, u"writer"_s);
        QCOMPARE(form.maxTokens, qint64(4096));
        QCOMPARE(form.temperature, 0.7);
        QCOMPARE(form.customUrl, u"https://api.example.org/v1"_s);
        QCOMPARE(form.customModel, u"cm"_s);
        QCOMPARE(form.customInstructions, u"Rhyme less."_s);
        QCOMPARE(form.loraPath, u"/lora"_s);
        QCOMPARE(form.loraScale, 0.4);
        QCOMPARE(form.gpuArtworkUrl, u"https://art:8095"_s);
        // The masked values the backend reports never reach the form.
        QCOMPARE(form.openrouterKey, u"typed"_s);
        QVERIFY(form.customKey.isEmpty());
        QVERIFY(form.gpuAcestepAuth.isEmpty());
        QVERIFY(form.gpuWhisperAuth.isEmpty());
        QCOMPARE(form.gpuArtworkAuth, u"typed too"_s);
        // A "max_tokens" of 4096 goes back as 4096.
        QCOMPARE(form.updates().value(u"max_tokens"_s).integerValue(), std::optional<qint64>(4096));
    }

    // Whatever whole number the backend holds is kept as loaded and sent back without
    // wrapping, as other values outside the slider's range are.
    void maxTokensOfAnySizeGoBackUnwrapped_data()
    {
        // The loaded value is kept as raw JSON text, so the two extremes reach the parser as exact
        // integer literals rather than going through a double first.
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("largest") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
        QTest::newRow("above the slider") << QByteArray("16000") << qint64(16000);
    }

    void maxTokensOfAnySizeGoBackUnwrapped()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(qint64, kept);
        QJsonObject config = json(R"({"provider": "ollama", "openrouter_api_key": "", "openrouter_model": "",
            "mlx_model": "", "lyrantis_model": "", "temperature": 0.5, "ollama_url": "", "ollama_model": "",
            "lmstudio_url": "", "lmstudio_model": "", "custom_api_url": "", "custom_api_key": "",
            "custom_api_model": ""})");
        // QJsonDocument::fromJson accepts only an object or an array at the top level, so the
        // number is parsed inside brackets and then taken from element 0.
        config.insert(u"max_tokens"_s, QJsonDocument::fromJson("[" + loaded + "]").array().at(0));
        SettingsForm form;
        form.load(ConfigResponse::fromJson(config));
        QCOMPARE(form.maxTokens, kept);
        // Both sides go through double here, so the 64-bit extremes are compared after the same
        // rounding.
        const std::optional<double> sent = form.updates().value(u"max_tokens"_s).numberValue();
        QVERIFY(sent);
        QCOMPARE(*sent, double(kept));
    }

    // The first load sets every optional member. The second load omits them all, so each must fall
    // back to its default (an empty text, a scale of 1.0 and the default GPU addresses) rather
    // than keep the first load's values.
    void loadWithoutOptionalKeysResetsThem()
    {
        SettingsForm form;
        form.load(fullConfig());
        form.load(ConfigResponse::fromJson(json(R"({"provider": "custom", "openrouter_api_key": "",
            "openrouter_model": "", "mlx_model": "", "lyrantis_model": "", "max_tokens": 2048, "temperature": 0.5,
            "ollama_url": "", "ollama_model": "", "lmstudio_url": "", "lmstudio_model": "", "custom_api_url": "",
            "custom_api_key": "", "custom_api_model": ""})")));
        QCOMPARE(form.customInstructions, QString());
        QCOMPARE(form.studioBridgeUrl, QString());
        QCOMPARE(form.loraPath, QString());
        QCOMPARE(form.loraScale, 1.0);
        QCOMPARE(form.gpuAcestepUrl, SettingsForm::defaultAcestepUrl());
        QCOMPARE(form.gpuWhisperUrl, SettingsForm::defaultWhisperUrl());
        QCOMPARE(form.gpuArtworkUrl, SettingsForm::defaultArtworkUrl());
    }

    // Both generation servers share one host. Whisper and artwork share port 8095 and so the same
    // default address.
    void defaultServerAddresses()
    {
        const QString host = SettingsForm::defaultGenerationHost();
        QCOMPARE(SettingsForm::defaultAcestepUrl(), u"http://"_s + host + u":8091"_s);
        QCOMPARE(SettingsForm::defaultWhisperUrl(), u"http://"_s + host + u":8095"_s);
        QCOMPARE(SettingsForm::defaultArtworkUrl(), SettingsForm::defaultWhisperUrl());
    }

    // The rows shown depend on the provider id, matched case-sensitively. For example, "Ollama"
    // matches nothing, and an unknown id shows no rows.
    void providerRows_data()
    {
        using Row = ProviderTable::Row;
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("mlx") << u"mlx_local"_s << QList<Row>{Row::mlxModel};
        QTest::newRow("openrouter") << u"openrouter"_s << QList<Row>{Row::openrouterKey, Row::openrouterModel};
        QTest::newRow("ollama") << u"ollama"_s << QList<Row>{Row::ollamaUrl, Row::ollamaModel};
        QTest::newRow("lmstudio") << u"lmstudio"_s << QList<Row>{Row::lmstudioUrl, Row::lmstudioModel};
        QTest::newRow("custom") << u"custom"_s << QList<Row>{Row::customUrl, Row::customKey, Row::customModel};
        QTest::newRow("case matters") << u"Ollama"_s << QList<Row>{};
        QTest::newRow("unknown") << u"anthropic"_s << QList<Row>{};
    }

    void providerRows()
    {
        QFETCH(QString, provider);
        QFETCH(QList<ProviderTable::Row>, rows);
        QCOMPARE(ProviderTable::rows(provider), rows);
    }

    // The display order is fixed. Each provider is rendered as id=displayName, so both the order
    // and the names are checked at once.
    void providerTable()
    {
        QStringList shown;
        for (const ProviderTable::Provider &p : ProviderTable::providers())
            shown.append(p.id + u'=' + p.displayName);
        QCOMPARE(shown,
                 (QStringList{u"mlx_local=MLX Local"_s, u"openrouter=OpenRouter"_s, u"ollama=Ollama"_s,
                              u"lmstudio=LM Studio"_s, u"custom=Custom Endpoint"_s}));
    }

    // Each row maps a value to a slider position and text, then maps that position back to a
    // value. Temperature runs from 0.1 at position 0 to 1.5 at 28, in steps of 0.05. For 0.72,
    // (0.72 − 0.1) / 0.05 = 12.4 gives position 12, which reads back as 0.7. The tokens scale runs
    // from 1000 to 8000 in 15 positions of 500 each, so 4096 maps to position 6 (4000).
    // Out-of-range values clamp the position but keep their own text.
    void sliderScales_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("valueAtPosition");
        QTest::newRow("temperature default") << u"temperature"_s << 0.85 << 15 << u"0.85"_s << 0.85;
        QTest::newRow("temperature top") << u"temperature"_s << 1.5 << 28 << u"1.50"_s << 1.5;
        QTest::newRow("temperature bottom") << u"temperature"_s << 0.1 << 0 << u"0.10"_s << 0.1;
        QTest::newRow("temperature above range") << u"temperature"_s << 2.0 << 28 << u"2.00"_s << 1.5;
        QTest::newRow("temperature off the grid") << u"temperature"_s << 0.72 << 12 << u"0.72"_s << 0.7;
        QTest::newRow("tokens default") << u"tokens"_s << 4000.0 << 6 << u"4000"_s << 4000.0;
        QTest::newRow("tokens above range") << u"tokens"_s << 16000.0 << 14 << u"16000"_s << 8000.0;
        QTest::newRow("tokens below range") << u"tokens"_s << 256.0 << 0 << u"256"_s << 1000.0;
        QTest::newRow("tokens 4096") << u"tokens"_s << 4096.0 << 6 << u"4096"_s << 4000.0;
        // 1e19 is beyond the qint64 range, yet its text must still show every digit. It must not
        // wrap or turn into exponent notation.
        QTest::newRow("tokens beyond 64 bits") << u"tokens"_s << 1e19 << 14 << u"10000000000000000000"_s << 8000.0;
        QTest::newRow("tokens far below") << u"tokens"_s << -1e19 << 0 << u"-10000000000000000000"_s << 1000.0;
        QTest::newRow("lora none") << u"lora"_s << 0.0 << 0 << u"0.00"_s << 0.0;
        QTest::newRow("lora full") << u"lora"_s << 1.0 << 20 << u"1.00"_s << 1.0;
        QTest::newRow("lora negative") << u"lora"_s << -0.5 << 0 << u"-0.50"_s << 0.0;
    }

    void sliderScales()
    {
        QFETCH(QString, scale);
        QFETCH(double, value);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(double, valueAtPosition);
        // Any name other than "temperature" or "tokens" selects the lora scale, which runs from 0
        // to 1 over 20 positions.
        const SliderScale s = scale == u"temperature" ? SliderScale::temperature()
            : scale == u"tokens"                      ? SliderScale::maxTokens()
                                                      : SliderScale::loraScale();
        QCOMPARE(s.positionOf(value), position);
        QCOMPARE(s.text(value), text);
        QCOMPARE(s.valueAt(position), valueAtPosition);
    }

    void sliderStepsAreClean()
    {
        // Every position of the temperature slider reads as its two-decimal text.
        const SliderScale s = SliderScale::temperature();
        for (int position = 0; position <= s.lastPosition(); ++position) {
            const double value = s.valueAt(position);
            // Each grid value must be exactly the double that parses from its two-decimal text.
            // For example, position 4 must give 0.3 itself, not a sum that merely displays as
            // 0.30.
            QCOMPARE(value, s.text(value).toDouble());
            QCOMPARE(s.positionOf(value), position);
        }
        // There are 15 positions, from 1000 at 0 to 8000 at 14.
        QCOMPARE(SliderScale::maxTokens().lastPosition(), 14);
    }

    void snippetEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain path") << u"/home/me/lyrantis/.venv/bin/lyrantis-mcp"_s
                                    << u"/home/me/lyrantis/.venv/bin/lyrantis-mcp"_s;
        QTest::newRow("blanks") << u"/home/me/My Songs"_s << u"/home/me/My Songs"_s;
        QTest::newRow("quote") << u"/a\"b"_s << u"/a\\\"b"_s;
        QTest::newRow("backslash") << u"C:\\data"_s << u"C:\\\\data"_s;
        QTest::newRow("short escapes") << u"a\nb\tc\rd\be\ff"_s << u"a\\nb\\tc\\rd\\be\\ff"_s;
        QTest::newRow("other control") << u"a"_s + QChar(0x01) + QChar(0x1f) << u"a\\u0001\\u001f"_s;
        QTest::newRow("delete and non-ascii stay") << u"é"_s + QChar(0x7f) << u"é"_s + QChar(0x7f);
    }

    void snippetEscaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(McpSnippet::escaped(text), escaped);
        // The escaped text inside quotes reads back as the original.
        const QJsonDocument doc =
            QJsonDocument::fromJson((u"{\"v\": \""_s + McpSnippet::escaped(text) + u"\"}"_s).toUtf8());
        QCOMPARE(doc.object().value(u"v"_s).toString(), text);
    }

    void snippetText()
    {
        // The command contains a blank and the data directory contains a quote, so the snippet's
        // values are shown to be escaped but not otherwise altered.
        const QString snippet = McpSnippet::text(u"/p q/.venv/bin/lyrantis-mcp"_s, u"/d\"x"_s);
        QCOMPARE(snippet,
                 u"{\n"
                 "  \"mcpServers\": {\n"
                 "    \"lyrantis\": {\n"
                 "      \"command\": \"/p q/.venv/bin/lyrantis-mcp\",\n"
                 "      \"env\": {\n"
                 "        \"DATA_DIR\": \"/d\\\"x\"\n"
                 "      }\n"
                 "    }\n"
                 "  }\n"
                 "}"_s);
        // Parsing the snippet checks that it is valid JSON and that the data directory reads back
        // unescaped.
        const QJsonObject parsed = QJsonDocument::fromJson(snippet.toUtf8()).object();
        const QJsonObject server = parsed.value(u"mcpServers"_s).toObject().value(u"lyrantis"_s).toObject();
        QCOMPARE(server.value(u"env"_s).toObject().value(u"DATA_DIR"_s).toString(), u"/d\"x"_s);
    }

    void serverPresence()
    {
        // QTemporaryDir deletes itself and everything inside at the end of the scope, so the
        // created folder does not outlive the test.
        QTemporaryDir project;
        QCOMPARE(McpSnippet::serverPath(project.path()), project.path() + u"/.venv/bin/lyrantis-mcp"_s);
        QVERIFY(!McpSnippet::isInstalled(project.path()));
        // A folder of that name counts as present.
        QVERIFY(QDir(project.path()).mkpath(u".venv/bin/lyrantis-mcp"_s));
        QVERIFY(McpSnippet::isInstalled(project.path()));
    }

    void cleartextAuthorization_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<bool>("exposed");
        QTest::newRow("private network") << u"http://192.168.1.100:8091"_s << u"Bearer t"_s << true;
        QTest::newRow("named host") << u"http://gpu.example.net:8095/x"_s << u"t"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTP://gpu:8091"_s << u"t"_s << true;
        QTest::newRow("no value") << u"http://192.168.1.100:8091"_s << QString() << false;
        QTest::newRow("https") << u"https://gpu.example.net"_s << u"t"_s << false;
        QTest::newRow("localhost") << u"http://localhost:8091"_s << u"t"_s << false;
        QTest::newRow("LOCALHOST.") << u"http://LOCALHOST.:8091"_s << u"t"_s << false;
        QTest::newRow("loopback v4") << u"http://127.0.0.2:8091"_s << u"t"_s << false;
        QTest::newRow("loopback v6") << u"http://[::1]:8091"_s << u"t"_s << false;
        QTest::newRow("not a loopback prefix") << u"http://127.example.com"_s << u"t"_s << true;
        QTest::newRow("localhost as a subdomain") << u"http://localhost.example.com"_s << u"t"_s << true;
        QTest::newRow("no address") << QString() << u"t"_s << false;
    }

    void cleartextAuthorization()
    {
        QFETCH(QString, url);
        QFETCH(QString, auth);
        QFETCH(bool, exposed);
        QCOMPARE(CleartextAuthorization::isExposed(url, auth), exposed);
    }
};

// No GUI is created; the moc include serves the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsCore)
#include "tst_settingscore.moc"
