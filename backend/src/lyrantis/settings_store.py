"""The backend's configuration (DATA_DIR/config.json) and the optional features
(DATA_DIR/features.json).

Credentials (API keys, authorisation values) are never written to disk or to
standard error: they come from the environment (the project's .env) or from
set_config, live in memory for this process only, and are reported masked."""

import os
import threading

from . import hooks, jsonstore

DEFAULT_PROVIDER = "mlx_local"

TEXT_KEYS = (
    "provider", "openrouter_model", "mlx_model", "lyrantis_model", "ollama_url", "ollama_model",
    "lmstudio_url", "lmstudio_model", "custom_api_url", "custom_api_model",
    "custom_instructions", "studio_bridge_url", "default_lora_path",
    "gpu_acestep_url", "gpu_whisper_url", "gpu_artwork_url",
)
URL_KEYS = ("ollama_url", "lmstudio_url", "custom_api_url", "studio_bridge_url",
            "gpu_acestep_url", "gpu_whisper_url", "gpu_artwork_url")
SECRET_ENV = {
    "openrouter_api_key": "OPENROUTER_API_KEY",
    "custom_api_key": "CUSTOM_API_KEY",
    "gpu_acestep_auth": "GPU_ACESTEP_AUTH",
    "gpu_whisper_auth": "GPU_WHISPER_AUTH",
    "gpu_artwork_auth": "GPU_ARTWORK_AUTH",
}
REQUIRED_SECRETS = ("openrouter_api_key", "custom_api_key")

DEFAULTS = {
    "provider": DEFAULT_PROVIDER,
    "openrouter_model": "qwen/qwen3.5-27b",
    "mlx_model": "mlx-community/Qwen3.5-27B-4bit",
    "lyrantis_model": "",
    "max_tokens": 4000,
    "temperature": 0.85,
    "ollama_url": "http://localhost:11434/v1/chat/completions",
    "ollama_model": "qwen3:8b",
    "lmstudio_url": "http://localhost:1234/v1/chat/completions",
    "lmstudio_model": "default",
    "custom_api_url": "",
    "custom_api_model": "",
    "custom_instructions": "",
    "studio_bridge_url": "",
    "default_lora_path": "",
    "default_lora_scale": 1.0,
}
# Optional members reported only once they hold a value.
OPTIONAL_WHEN_SET = ("gpu_acestep_url", "gpu_whisper_url", "gpu_artwork_url")

FEATURES = {
    "audio_analysis": {"name": "Audio Analysis",
                       "description": "Tempo, key and chord detection for audio files",
                       "pip_extra": "audio"},
    "local_models": {"name": "Local Models",
                     "description": "Run language models on this machine",
                     "pip_extra": "local"},
    "lyrics_alignment": {"name": "Lyrics Alignment",
                         "description": "Word timing of lyrics against a recording",
                         "pip_extra": "alignment"},
    "semantic_search": {"name": "Semantic Search",
                        "description": "Embedding search over conversations and articles",
                        "pip_extra": "embeddings"},
}

_secrets = {}
_secrets_lock = threading.Lock()
STEP_PAUSE = 0.15


def config_path(data_dir):
    return data_dir / "config.json"


def features_path(data_dir):
    return data_dir / "features.json"


def _session_secrets(data_dir):
    """This process's credentials for one data folder, seeded from the environment."""
    key = str(data_dir)
    with _secrets_lock:
        if key not in _secrets:
            _secrets[key] = {name: os.environ.get(env, "") for name, env in SECRET_ENV.items()}
        return _secrets[key]


def mask(secret):
    if not secret:
        return ""
    return "********" + (secret[-4:] if len(secret) > 12 else "")


def _stored(data_dir):
    stored = jsonstore.read_json(config_path(data_dir), {})
    return {k: v for k, v in stored.items() if k not in SECRET_ENV}


def _valid_stored(key, value):
    if key == "max_tokens":
        return isinstance(value, int) and not isinstance(value, bool) and value > 0
    if key in ("temperature", "default_lora_scale"):
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    return isinstance(value, str)


def current(data_dir):
    """The configuration as get_config and set_config report it."""
    stored = _stored(data_dir)
    config = {}
    for key, default in DEFAULTS.items():
        value = stored.get(key, default)
        config[key] = value if _valid_stored(key, value) else default
    config["temperature"] = float(config["temperature"])
    config["default_lora_scale"] = float(config["default_lora_scale"])
    for key in OPTIONAL_WHEN_SET:
        if isinstance(stored.get(key), str) and stored[key]:
            config[key] = stored[key]
    secrets = _session_secrets(data_dir)
    with _secrets_lock:
        for key in SECRET_ENV:
            if key in REQUIRED_SECRETS or secrets.get(key):
                config[key] = mask(secrets.get(key, ""))
    return config


def update(data_dir, changes):
    """Stores the plain settings in config.json and keeps credentials in memory."""
    plain = {k: v for k, v in changes.items() if k not in SECRET_ENV}
    secret = {k: v for k, v in changes.items() if k in SECRET_ENV}
    if plain:
        with jsonstore.lock_for(config_path(data_dir)):
            stored = _stored(data_dir)
            stored.update(plain)
            jsonstore.write_json(config_path(data_dir), stored)
    if secret:
        secrets = _session_secrets(data_dir)
        with _secrets_lock:
            secrets.update(secret)
    return current(data_dir)


def _installed(data_dir):
    stored = jsonstore.read_json(features_path(data_dir), {"installed": []}).get("installed")
    return set(x for x in stored if isinstance(x, str)) if isinstance(stored, list) else set()


def features(data_dir):
    installed = _installed(data_dir)
    return {fid: dict(info, installed=fid in installed) for fid, info in FEATURES.items()}


def feature_for_extra(extra):
    for fid, info in FEATURES.items():
        if info["pip_extra"] == extra:
            return fid, info
    return None, None


def install(ctx, feature_id, info):
    """Walks through install stages and marks the feature installed. Nothing is
    downloaded or installed: the stand-in only records the mark."""
    data_dir = ctx.data_dir
    name = info["name"]
    if feature_id in _installed(data_dir):
        ctx.progress("complete", 100, f"{name} is already marked installed")
        return {"status": "ok", "extra": info["pip_extra"],
                "message": f"{name} is already marked installed. The stand-in backend installs no packages."}
    for stage, percent, text in (
            ("resolving", 10, f"Resolving {name} (simulated: nothing is downloaded)..."),
            ("downloading", 35, f"Simulating the download of the '{info['pip_extra']}' extra..."),
            ("installing", 70, f"Marking {name} as installed..."),
            ("verifying", 90, f"Checking {name}...")):
        ctx.progress(stage, percent, text)
        hooks.pause(STEP_PAUSE)
    with jsonstore.lock_for(features_path(data_dir)):
        installed = _installed(data_dir)
        installed.add(feature_id)
        jsonstore.write_json(features_path(data_dir), {"installed": sorted(installed)})
    ctx.progress("complete", 100, f"{name} marked installed (no packages were installed)")
    return {"status": "ok", "extra": info["pip_extra"],
            "message": f"Marked {name} as installed. The stand-in backend does not download or "
                       "install any package."}
