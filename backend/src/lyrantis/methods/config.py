"""Configuration and optional features."""

from .. import settings_store as settings
from .. import params as check
from ..errors import invalid_params

_ALLOWED = set(settings.TEXT_KEYS) | set(settings.SECRET_ENV) | {"max_tokens", "temperature", "default_lora_scale"}


def get_config(params, ctx):
    check.params_object(params)
    return settings.current(ctx.data_dir)


def set_config(params, ctx):
    p = check.params_object(params)
    check.only_keys(p, _ALLOWED)
    changes = {}
    for key in settings.TEXT_KEYS:
        if key in p:
            value = check.member_text(p, key, max_length=20_000 if key == "custom_instructions" else 2_000)
            if key in settings.URL_KEYS and value.strip():
                check.web_address(value, key)
            changes[key] = value
    if "provider" in changes and not changes["provider"].strip():
        raise invalid_params('"provider" must not be empty')
    for key in settings.SECRET_ENV:
        if key in p:
            changes[key] = check.member_text(p, key, max_length=4_000)
    if "max_tokens" in p:
        changes["max_tokens"] = check.integer(p, "max_tokens", minimum=1, maximum=1_000_000)
    if "temperature" in p:
        changes["temperature"] = check.number(p, "temperature", minimum=0.0, maximum=2.0)
    if "default_lora_scale" in p:
        changes["default_lora_scale"] = check.number(p, "default_lora_scale", minimum=0.0, maximum=1.0)
    config = settings.update(ctx.data_dir, changes)
    plain = sorted(k for k in changes if k not in settings.SECRET_ENV)
    credentials = sorted(k for k in changes if k in settings.SECRET_ENV)
    if changes:
        # Names only: values, and credentials above all, never reach the log.
        ctx.log("Configuration updated: " + (", ".join(plain) or "no plain settings")
                + (f" and {len(credentials)} credential(s) for this session" if credentials else ""))
    return config


def check_optional_deps(params, ctx):
    check.params_object(params)
    return settings.features(ctx.data_dir)


def install_optional_dep(params, ctx):
    p = check.params_object(params)
    extra = check.member_text(p, "extra", allow_empty=False, max_length=100)
    feature_id, info = settings.feature_for_extra(extra)
    if feature_id is None:
        known = sorted(f["pip_extra"] for f in settings.FEATURES.values())
        raise invalid_params(f'unknown extra "{extra}"', fix="Known extras: " + ", ".join(known))
    return settings.install(ctx, feature_id, info)


METHODS = {
    "get_config": get_config,
    "set_config": set_config,
    "check_optional_deps": check_optional_deps,
    "install_optional_dep": install_optional_dep,
}
