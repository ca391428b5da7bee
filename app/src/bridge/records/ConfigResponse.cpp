/*
 * Reads the backend configuration from JSON and renders it as one line of debug text with each
 * credential masked. The schema maps each snake_case key to a member, and both fromJson overloads
 * read through it. debugDescription builds a table of names and values, choosing shown() for plain
 * fields and masked() for keys and authorisations, then joins it. operator<< writes that text to a
 * QDebug stream without further quoting.
 */
#include "ConfigResponse.h"

#include "RecordCoding.h"

#include <QDebug>
#include <QLocale>

using namespace Qt::StringLiterals;

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema configResponseSchema{
    "ConfigResponse",
    member("provider", &ConfigResponse::provider),
    member("openrouter_api_key", &ConfigResponse::openrouterApiKey),
    member("openrouter_model", &ConfigResponse::openrouterModel),
    member("mlx_model", &ConfigResponse::mlxModel),
    member("lyrantis_model", &ConfigResponse::lyrantisModel),
    member("max_tokens", &ConfigResponse::maxTokens),
    member("temperature", &ConfigResponse::temperature),
    member("ollama_url", &ConfigResponse::ollamaUrl),
    member("ollama_model", &ConfigResponse::ollamaModel),
    member("lmstudio_url", &ConfigResponse::lmstudioUrl),
    member("lmstudio_model", &ConfigResponse::lmstudioModel),
    member("custom_api_url", &ConfigResponse::customApiUrl),
    member("custom_api_key", &ConfigResponse::customApiKey),
    member("custom_api_model", &ConfigResponse::customApiModel),
    member("custom_instructions", &ConfigResponse::customInstructions),
    member("studio_bridge_url", &ConfigResponse::studioBridgeUrl),
    member("default_lora_path", &ConfigResponse::defaultLoraPath),
    member("default_lora_scale", &ConfigResponse::defaultLoraScale),
    member("gpu_acestep_url", &ConfigResponse::gpuAcestepUrl),
    member("gpu_acestep_auth", &ConfigResponse::gpuAcestepAuth),
    member("gpu_whisper_url", &ConfigResponse::gpuWhisperUrl),
    member("gpu_whisper_auth", &ConfigResponse::gpuWhisperAuth),
    member("gpu_artwork_url", &ConfigResponse::gpuArtworkUrl),
    member("gpu_artwork_auth", &ConfigResponse::gpuArtworkAuth),
};

// Wraps text in double quotes and puts a backslash before each quote and backslash, so a value
// holding a quote cannot seem to end its field: a"b becomes "a\"b".
QString quoted(const QString &text)
{
    QString out = u"\""_s;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QString shown(const QString &text)
{
    return quoted(text);
}
QString shown(const std::optional<QString> &text)
{
    // An absent optional shows as the bare word none, while a present empty string shows as "", so
    // the two states stay distinct.
    return text ? quoted(*text) : u"none"_s;
}
QString shown(qint64 number)
{
    return QString::number(number);
}
QString shown(double number)
{
    // FloatingPointShortest prints the fewest digits that read back to the same double, e.g. 0.7
    // prints as 0.7 rather than 0.69999999999999996.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}
QString shown(const std::optional<double> &number)
{
    return number ? shown(*number) : u"none"_s;
}

// A secret shows only whether it is there: masked when it holds text, "" when empty.
QString masked(const QString &secret)
{
    return secret.isEmpty() ? u"\"\""_s : u"••••"_s;
}
// Adds a third state for an absent secret, the bare word none, matching the optional forms of
// shown().
QString masked(const std::optional<QString> &secret)
{
    return secret ? masked(*secret) : u"none"_s;
}

} // namespace

ConfigResponse ConfigResponse::fromJson(const QJsonValue &value)
{
    return configResponseSchema.read(value);
}
ConfigResponse ConfigResponse::fromJson(const JSONNode &value)
{
    return configResponseSchema.read(value);
}

QString ConfigResponse::debugDescription() const
{
    // A fixed array keeps the fields in this order in the output. The names are the C++ member
    // names, not the JSON keys. Whether a line uses shown or masked is what keeps a credential out
    // of the text, so any new secret field must go through masked here.
    const std::pair<const char *, QString> fields[] = {
        {"provider", shown(provider)},
        {"openrouterApiKey", masked(openrouterApiKey)},
        {"openrouterModel", shown(openrouterModel)},
        {"mlxModel", shown(mlxModel)},
        {"lyrantisModel", shown(lyrantisModel)},
        {"maxTokens", shown(maxTokens)},
        {"temperature", shown(temperature)},
        {"ollamaUrl", shown(ollamaUrl)},
        {"ollamaModel", shown(ollamaModel)},
        {"lmstudioUrl", shown(lmstudioUrl)},
        {"lmstudioModel", shown(lmstudioModel)},
        {"customApiUrl", shown(customApiUrl)},
        {"customApiKey", masked(customApiKey)},
        {"customApiModel", shown(customApiModel)},
        {"customInstructions", shown(customInstructions)},
        {"studioBridgeUrl", shown(studioBridgeUrl)},
        {"defaultLoraPath", shown(defaultLoraPath)},
        {"defaultLoraScale", shown(defaultLoraScale)},
        {"gpuAcestepUrl", shown(gpuAcestepUrl)},
        {"gpuAcestepAuth", masked(gpuAcestepAuth)},
        {"gpuWhisperUrl", shown(gpuWhisperUrl)},
        {"gpuWhisperAuth", masked(gpuWhisperAuth)},
        {"gpuArtworkUrl", shown(gpuArtworkUrl)},
        {"gpuArtworkAuth", masked(gpuArtworkAuth)},
    };
    QString text = u"ConfigResponse("_s;
    bool first = true;
    // The first flag puts ", " before every entry except the first, giving
    // ConfigResponse(provider: "x", openrouterApiKey: ••••, ...).
    for (const auto &[name, value] : fields) {
        if (!first)
            text += u", "_s;
        first = false;
        text += QLatin1String(name) + u": "_s + value;
    }
    return text + u')';
}

QDebug operator<<(QDebug debug, const ConfigResponse &config)
{
    // The saver restores the stream's quoting and spacing settings when it leaves scope, so
    // noquote and nospace apply only to this output.
    const QDebugStateSaver saver(debug);
    // noquote stops QDebug from quoting and escaping text whose strings are already quoted by
    // quoted().
    debug.noquote().nospace() << config.debugDescription();
    return debug;
}
