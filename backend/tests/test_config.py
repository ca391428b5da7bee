"""Configuration and optional features."""

import json
import os
from unittest import mock

from lyrantis.errors import INVALID_PARAMS, RpcError
from lyrantis.methods import config

from tests.archive_harness import BackendChild, DataDirTestCase
from tests.shapes_archive import assert_record

SECRET = "sk-or-v1-test-4f9a8c7e6d5b4a3928171615"

# What the settings screen sends on save: 19 plain members and any keys typed.
SCREEN_UPDATE = {
    "provider": "openrouter", "temperature": 0.7, "max_tokens": 16000, "mlx_model": "mlx-community/x",
    "lyrantis_model": "", "openrouter_model": "qwen/qwen3.5-27b",
    "ollama_url": "http://localhost:11434/v1/chat/completions", "ollama_model": "qwen3:8b",
    "lmstudio_url": "http://localhost:1234/v1/chat/completions", "lmstudio_model": "default",
    "custom_api_url": "", "custom_api_model": "", "custom_instructions": "Write in the second person.",
    "studio_bridge_url": "http://localhost:8080/api/bridge/import", "default_lora_path": "/tmp/lora",
    "default_lora_scale": 0.5, "gpu_acestep_url": "http://gpu.example.net:8091",
    "gpu_whisper_url": "http://gpu.example.net:8095", "gpu_artwork_url": "http://gpu.example.net:8095",
}


class ConfigTest(DataDirTestCase):
    def test_defaults_before_anything_is_saved(self):
        current = config.get_config({}, self.ctx)
        assert_record(current, "ConfigResponse")
        self.assertEqual(current["provider"], "mlx_local")
        self.assertEqual((current["openrouter_api_key"], current["custom_api_key"]), ("", ""))
        self.assertEqual(current["max_tokens"], 4000)
        self.assertNotIn("gpu_acestep_auth", current)
        self.assertFalse((self.data_dir / "config.json").exists(), "reading wrote the file")

    def test_saved_settings_persist_and_are_reported_back(self):
        saved = config.set_config(SCREEN_UPDATE, self.ctx)
        assert_record(saved, "ConfigResponse")
        for key, value in SCREEN_UPDATE.items():
            self.assertEqual(saved[key], value, key)
        self.assertEqual(config.get_config({}, self.ctx), saved)
        stored = json.loads((self.data_dir / "config.json").read_text())
        self.assertEqual(stored["provider"], "openrouter")
        self.assertEqual(stored["max_tokens"], 16000)
        self.assertEqual(sorted(p.name for p in self.data_dir.iterdir()), ["config.json"], "a temporary file was left")

        partial = config.set_config({"temperature": 1}, self.ctx)
        self.assertEqual(partial["temperature"], 1.0)
        self.assertIsInstance(partial["temperature"], float)
        self.assertEqual(partial["provider"], "openrouter")

    def test_credentials_stay_in_memory_masked_and_out_of_the_log(self):
        saved = config.set_config(dict(SCREEN_UPDATE, openrouter_api_key=SECRET, gpu_whisper_auth="Bearer abc"),
                                  self.ctx)
        assert_record(saved, "ConfigResponse")
        self.assertNotEqual(saved["openrouter_api_key"], SECRET)
        self.assertTrue(saved["openrouter_api_key"].endswith(SECRET[-4:]))
        self.assertIn("gpu_whisper_auth", saved)
        self.assertNotIn("abc", saved["gpu_whisper_auth"])
        file_text = (self.data_dir / "config.json").read_text()
        self.assertNotIn(SECRET, file_text)
        self.assertNotIn("openrouter_api_key", file_text)
        self.assertNotIn("Bearer abc", file_text)
        logged = "\n".join(self.ctx.logged)
        self.assertIn("credential", logged)
        self.assertNotIn(SECRET, logged)
        self.assertNotIn("Bearer abc", logged)
        self.assertEqual(config.get_config({}, self.ctx)["openrouter_api_key"], saved["openrouter_api_key"])

    def test_credentials_from_the_environment_are_reported_masked(self):
        with mock.patch.dict(os.environ, {"CUSTOM_API_KEY": SECRET}):
            current = config.get_config({}, self.ctx)
        self.assertTrue(current["custom_api_key"])
        self.assertNotIn(SECRET[:-4], current["custom_api_key"])

    def test_bad_updates_are_refused_and_change_nothing(self):
        config.set_config({"provider": "ollama"}, self.ctx)
        before = (self.data_dir / "config.json").read_text()
        cases = [
            {"provider": ""},
            {"provider": 3},
            {"max_tokens": 2.5},
            {"max_tokens": "4000"},
            {"max_tokens": 0},
            {"temperature": "warm"},
            {"temperature": 9},
            {"temperature": True},
            {"default_lora_scale": 1.5},
            {"ollama_url": "ftp://localhost/x"},
            {"studio_bridge_url": "not an address"},
            {"openrouter_api_key": 12345},
            {"provider": "ollama", "favourite_colour": "teal"},
            {"temperature": 0.5, "max_tokens": None},
        ]
        for params in cases:
            with self.subTest(params=params):
                with self.assertRaises(RpcError) as caught:
                    config.set_config(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
                self.assertEqual((self.data_dir / "config.json").read_text(), before)

    def test_a_damaged_configuration_file_is_reported(self):
        (self.data_dir / "config.json").write_text("[1, 2")
        with self.assertRaises(RpcError) as caught:
            config.get_config({}, self.ctx)
        self.assertIn("config.json", caught.exception.detail)


class OptionalFeaturesTest(DataDirTestCase):
    def test_install_marks_the_feature_without_installing_anything(self):
        features = config.check_optional_deps({}, self.ctx)
        self.assertGreaterEqual(len(features), 3)
        for feature_id, feature in features.items():
            assert_record(feature, "OptionalFeature", feature_id)
            self.assertFalse(feature["installed"])
        feature_id, feature = sorted(features.items())[0]

        answer = config.install_optional_dep({"extra": feature["pip_extra"]}, self.ctx)
        self.assertEqual(answer["status"], "ok")
        self.assertIn("does not download or install", answer["message"])
        self.assertProgressWellFormed(self.ctx.progress_updates())
        self.assertTrue(any("simulated" in p["message"] for p in self.ctx.progress_updates()))
        after = config.check_optional_deps({}, self.ctx)
        self.assertTrue(after[feature_id]["installed"])
        self.assertEqual(sum(f["installed"] for f in after.values()), 1)
        self.assertEqual(config.install_optional_dep({"extra": feature["pip_extra"]}, self.ctx)["status"], "ok")

    def test_unknown_or_missing_extras_are_refused(self):
        for params in ({}, {"extra": ""}, {"extra": "rocket-science"}, {"extra": ["audio"]}):
            with self.subTest(params=params):
                with self.assertRaises(RpcError) as caught:
                    config.install_optional_dep(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
        self.assertFalse((self.data_dir / "features.json").exists())


class ConfigRoundTripTest(DataDirTestCase):
    def test_settings_through_the_real_server_keep_credentials_off_stderr(self):
        child = BackendChild(self.data_dir, {"OPENROUTER_API_KEY": SECRET})
        self.addCleanup(child.close)
        current = child.result("get_config")
        assert_record(current, "ConfigResponse")
        self.assertNotIn(SECRET, json.dumps(current))
        saved = child.result("set_config", dict(SCREEN_UPDATE, custom_api_key=SECRET + "-custom"))
        assert_record(saved, "ConfigResponse")
        self.assertEqual(child.result("status")["provider"], "openrouter")
        features = child.result("check_optional_deps")
        extra = sorted(features.values(), key=lambda f: f["name"])[0]["pip_extra"]
        self.assertEqual(child.result("install_optional_dep", {"extra": extra})["status"], "ok")
        refused = child.call("set_config", {"max_tokens": "lots"})
        self.assertEqual(refused["error"]["code"], INVALID_PARAMS)
        child.close()
        self.assertIn("Configuration updated", child.stderr_text)
        self.assertNotIn(SECRET, child.stderr_text)
