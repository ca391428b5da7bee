/*
 * Fills the settings form from a loaded configuration and turns it back into the parameter map
 * that a save sends. The generation-server defaults are built from one host plus a port. load
 * overwrites the plain fields and leaves the five secret fields alone, while updates sends every
 * plain field and adds each secret only when it is filled.
 */
#include "SettingsForm.h"

#include "bridge/records/ConfigResponse.h"

using namespace Qt::StringLiterals;

namespace {

QString generationServer(int port)
{
    return u"http://"_s + SettingsForm::defaultGenerationHost() + u':' + QString::number(port);
}

} // namespace

QString SettingsForm::defaultAcestepUrl()
{
    return generationServer(8091);
}

QString SettingsForm::defaultWhisperUrl()
{
    return generationServer(8095);
}

QString SettingsForm::defaultArtworkUrl()
{
    return generationServer(8095);
}

void SettingsForm::load(const ConfigResponse &config)
{
    selectedProvider = config.provider;
    openrouterModel = config.openrouterModel;
    mlxModel = config.mlxModel;
    lyrantisModel = config.lyrantisModel;
    temperature = config.temperature;
    maxTokens = config.maxTokens;
    ollamaUrl = config.ollamaUrl;
    ollamaModel = config.ollamaModel;
    lmstudioUrl = config.lmstudioUrl;
    lmstudioModel = config.lmstudioModel;
    customUrl = config.customApiUrl;
    customModel = config.customApiModel;
    // Absent optional values fall back as follows: text fields to empty, the adapter strength to
    // 1.0 and the server addresses to their defaults.
    customInstructions = config.customInstructions.value_or(QString());
    studioBridgeUrl = config.studioBridgeUrl.value_or(QString());
    loraPath = config.defaultLoraPath.value_or(QString());
    loraScale = config.defaultLoraScale.value_or(1.0);
    gpuAcestepUrl = config.gpuAcestepUrl.value_or(defaultAcestepUrl());
    gpuWhisperUrl = config.gpuWhisperUrl.value_or(defaultWhisperUrl());
    gpuArtworkUrl = config.gpuArtworkUrl.value_or(defaultArtworkUrl());
}

QMap<QString, JSONValue> SettingsForm::updates() const
{
    QMap<QString, JSONValue> object{
        {u"provider"_s, selectedProvider},
        {u"temperature"_s, temperature},
        {u"max_tokens"_s, maxTokens},
        {u"mlx_model"_s, mlxModel},
        {u"lyrantis_model"_s, lyrantisModel},
        {u"openrouter_model"_s, openrouterModel},
        {u"ollama_url"_s, ollamaUrl},
        {u"ollama_model"_s, ollamaModel},
        {u"lmstudio_url"_s, lmstudioUrl},
        {u"lmstudio_model"_s, lmstudioModel},
        {u"custom_api_url"_s, customUrl},
        {u"custom_api_model"_s, customModel},
        {u"custom_instructions"_s, customInstructions},
        {u"studio_bridge_url"_s, studioBridgeUrl},
        {u"default_lora_path"_s, loraPath},
        {u"default_lora_scale"_s, loraScale},
        {u"gpu_acestep_url"_s, gpuAcestepUrl},
        {u"gpu_whisper_url"_s, gpuWhisperUrl},
        {u"gpu_artwork_url"_s, gpuArtworkUrl},
    };
    // Each entry pairs a parameter name with a pointer to its field, so one loop handles all five
    // secrets.
    const std::pair<QString, const QString *> secrets[] = {
        {u"openrouter_api_key"_s, &openrouterKey}, {u"custom_api_key"_s, &customKey},
        {u"gpu_acestep_auth"_s, &gpuAcestepAuth},  {u"gpu_whisper_auth"_s, &gpuWhisperAuth},
        {u"gpu_artwork_auth"_s, &gpuArtworkAuth},
    };
    for (const auto &[key, value] : secrets) {
        // An empty secret is left out of the map rather than sent as an empty string.
        if (!value->isEmpty())
            object.insert(key, *value);
    }
    return object;
}
