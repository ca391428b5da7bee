#pragma once

#include "bridge/JSONValue.h"

#include <QMap>
#include <QString>

struct ConfigResponse;

// The settings screen's copy of the backend's configuration: what the form shows and what
// a save sends. The five key and authorisation fields are only ever typed by the user.
struct SettingsForm
{
    QString selectedProvider = defaultProvider();
    QString openrouterKey{}; // secret
    QString openrouterModel = QStringLiteral("qwen/qwen3.5-27b");
    QString mlxModel = QStringLiteral("mlx-community/Qwen3.5-27B-4bit");
    QString ollamaUrl = defaultOllamaUrl();
    QString ollamaModel = QStringLiteral("qwen3:8b");
    QString lmstudioUrl = defaultLmstudioUrl();
    QString lmstudioModel = QStringLiteral("default");
    QString customUrl{};
    QString customKey{}; // secret
    QString customModel{};
    double temperature = 0.85;
    qint64 maxTokens = 4000; // whole: a loaded value beyond the slider's range goes back exactly
    QString lyrantisModel{};
    QString customInstructions{};
    QString studioBridgeUrl{};
    QString loraPath{};
    double loraScale = 1.0;
    QString gpuAcestepUrl = defaultAcestepUrl();
    QString gpuAcestepAuth{}; // secret
    QString gpuWhisperUrl = defaultWhisperUrl();
    QString gpuWhisperAuth{}; // secret
    QString gpuArtworkUrl = defaultArtworkUrl();
    QString gpuArtworkAuth{}; // secret

    static QString defaultProvider() { return QStringLiteral("mlx_local"); }
    static QString defaultOllamaUrl() { return QStringLiteral("http://localhost:11434/v1/chat/completions"); }
    static QString defaultLmstudioUrl() { return QStringLiteral("http://localhost:1234/v1/chat/completions"); }
    // The host of the default generation-server addresses.
    static QString defaultGenerationHost() { return QStringLiteral("localhost"); }
    static QString defaultAcestepUrl();
    static QString defaultWhisperUrl();
    static QString defaultArtworkUrl();

    // Copies a loaded configuration into the form. Keys and authorisation values are never
    // copied: those fields keep what they hold.
    void load(const ConfigResponse &config);

    // The parameters of "set_config": every plain field always, each key and authorisation
    // value only when it holds at least one character (sent as typed).
    QMap<QString, JSONValue> updates() const;

    bool operator==(const SettingsForm &) const = default;
};
