#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

class JSONNode;

class QDebug;

// The backend's configuration ("get_config", "set_config"). Holds credentials: never log it;
// debugDescription() and operator<< show every key and authorisation value as "••••".
struct ConfigResponse
{
    QString provider{}; // "mlx_local", "openrouter", "ollama", "lmstudio", "custom"
    QString openrouterApiKey{}; // secret
    QString openrouterModel{};
    QString mlxModel{};
    QString lyrantisModel{}; // empty: the provider's default model
    qint64 maxTokens = 0;
    double temperature = 0;
    QString ollamaUrl{};
    QString ollamaModel{};
    QString lmstudioUrl{};
    QString lmstudioModel{};
    QString customApiUrl{};
    QString customApiKey{}; // secret
    QString customApiModel{};
    std::optional<QString> customInstructions{};
    std::optional<QString> studioBridgeUrl{};
    std::optional<QString> defaultLoraPath{};
    std::optional<double> defaultLoraScale{}; // 0.0 none to 1.0 full
    std::optional<QString> gpuAcestepUrl{};
    std::optional<QString> gpuAcestepAuth{}; // secret
    std::optional<QString> gpuWhisperUrl{};
    std::optional<QString> gpuWhisperAuth{}; // secret
    std::optional<QString> gpuArtworkUrl{};
    std::optional<QString> gpuArtworkAuth{}; // secret

    static ConfigResponse fromJson(const QJsonValue &value);
    static ConfigResponse fromJson(const JSONNode &value);
    bool operator==(const ConfigResponse &) const = default;

    // Every field, with the keys and authorisation values masked.
    QString debugDescription() const;
};

QDebug operator<<(QDebug debug, const ConfigResponse &config);
