"""Tests of the stand-in backend, run through a real child process.

BackendProcess starts `python -m lyrantis.rpc_server` with pipes and its own DATA_DIR; check_record
checks a result against the song and status records member by member."""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import uuid

BACKEND = pathlib.Path(__file__).resolve().parents[1]
FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures"
SAMPLE_DATA = FIXTURES / "data"
FILES = FIXTURES / "files"

# The suite imports the backend's modules too; make them importable without PYTHONPATH.
if str(BACKEND / "src") not in sys.path:
    sys.path.insert(0, str(BACKEND / "src"))


class BackendProcess:
    def __init__(self, data_dir=None, env=None, fast=True, sample_data=False):
        self._temp = tempfile.TemporaryDirectory(prefix="lyrantis-test-")
        self.data_dir = pathlib.Path(data_dir or self._temp.name) / "data"
        if sample_data:
            shutil.copytree(SAMPLE_DATA, self.data_dir)
        else:
            self.data_dir.mkdir(parents=True, exist_ok=True)
        child_env = {k: v for k, v in os.environ.items() if not k.startswith("LYRANTIS_TEST_")}
        child_env.update({"PYTHONPATH": str(BACKEND / "src"), "DATA_DIR": str(self.data_dir),
                          "PYTHONDONTWRITEBYTECODE": "1"})
        if fast:
            child_env["LYRANTIS_TEST_FAST"] = "1"
        child_env.update(env or {})
        self.process = subprocess.Popen([sys.executable, "-m", "lyrantis.rpc_server"], cwd=str(BACKEND),
                                        env=child_env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.lines = []          # every stdout line, raw bytes, in order
        self.responses = {}      # id -> response document
        self.notifications = []  # (method, params) in order
        self.stderr = bytearray()
        self.changed = threading.Condition()
        self._readers = [threading.Thread(target=self._read_stdout, daemon=True),
                         threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self._readers:
            reader.start()

    @property
    def temp_dir(self):
        return pathlib.Path(self._temp.name)

    def _read_stdout(self):
        for line in iter(self.process.stdout.readline, b""):
            with self.changed:
                self.lines.append(line)
                try:
                    document = json.loads(line)
                except ValueError:
                    document = None
                if isinstance(document, dict) and "id" in document and "method" not in document:
                    self.responses[document["id"]] = document
                elif isinstance(document, dict) and "method" in document:
                    self.notifications.append((document["method"], document.get("params")))
                self.changed.notify_all()

    def _read_stderr(self):
        for chunk in iter(lambda: self.process.stderr.read1(4096), b""):
            with self.changed:
                self.stderr += chunk

    def send_line(self, raw):
        self.process.stdin.write(raw if raw.endswith(b"\n") else raw + b"\n")
        self.process.stdin.flush()

    def start_call(self, method, params=None, request_id=None):
        request_id = request_id or str(uuid.uuid4()).upper()
        request = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            request["params"] = params
        self.send_line(json.dumps(request).encode("utf-8"))
        return request_id

    def wait_response(self, request_id, timeout=10.0):
        with self.changed:
            if not self.changed.wait_for(lambda: request_id in self.responses, timeout):
                raise AssertionError("no answer to %s within %.1f s" % (request_id, timeout))
            return self.responses[request_id]

    def call(self, method, params=None, timeout=10.0):
        return self.wait_response(self.start_call(method, params), timeout)

    def result(self, method, params=None, timeout=10.0):
        response = self.call(method, params, timeout)
        if "error" in response:
            raise AssertionError("%s failed: %s" % (method, response["error"]))
        return response["result"]

    def error(self, method, params=None, timeout=10.0):
        response = self.call(method, params, timeout)
        if "error" not in response:
            raise AssertionError("%s answered %r instead of an error" % (method, response.get("result")))
        return response["error"]

    def wait_exit(self, timeout=5.0):
        return self.process.wait(timeout)

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(5)
        for reader in self._readers:
            reader.join(2)
        self.process.stdout.close()
        self.process.stderr.close()
        self._temp.cleanup()


def wait_until(predicate, timeout=5.0, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


# Record shapes, written down here from the records' tables so the tests check the backend independently.
# (required members, {member: type}); types: str, int, real, bool, [type] and record names.

RECORDS = {
    "BackendStatus": ({"chunk_count", "graph_node_count", "graph_edge_count", "has_data", "has_graph", "provider"},
                      {"chunk_count": int, "graph_node_count": int, "graph_edge_count": int, "has_data": bool,
                       "has_graph": bool, "provider": str}),
    "Song": (set(), {
        "id": str, "created_at": str, "updated_at": str, "favorited": bool, "person": str, "title": str,
        "genre": str, "mood": str, "bpm": int, "key": str, "structure": ["SongSection"], "notes": str,
        "tags": [str], "inspired_by": [str], "_meta": "SongMeta", "error": str, "content_type": str,
        "source_info": "SongSourceInfo", "music_theory": "MusicTheory", "guitar_tabs": str,
        "instrumentation": [str], "midi_file": str, "ecosystem": "EcosystemMetadata", "audio_file": str,
        "audio_metadata": "AudioAnalysisResult"}),
    "SongSection": ({"section", "lyrics"}, {"section": str, "lyrics": str, "chords": str, "guitar_tab": str,
                                           "energy": "real", "dynamics": str}),
    "SongMeta": (set(), {"model": str, "provider": str, "mode": str}),
    "SongSourceInfo": (set(), {"content_type": str, "participants": [str], "date_range_start": str,
                               "date_range_end": str, "chunks_explored": int, "total_messages": int,
                               "articles_used": ["ArticleSourceRef"]}),
    "ArticleSourceRef": (set(), {"title": str, "source_name": str, "published": str, "category": str}),
    "MusicTheory": (set(), {"chord_progression": str, "chord_progression_analysis": str, "scale": str,
                            "time_signature": str, "suggested_tempo_feel": str}),
    "EcosystemMetadata": (set(), {"visualizer_prompt": str, "color_palette": [str], "visual_mood": str,
                                  "lighting_cues": ["LightingCue"], "dsp_suggestions": "DSPSuggestions",
                                  "energy_map": ["EnergyMapEntry"], "source": str}),
    "LightingCue": ({"section"}, {"section": str, "description": str, "color": str, "intensity": "real"}),
    "EnergyMapEntry": ({"section"}, {"section": str, "energy": "real", "dynamics": str}),
    "DSPSuggestions": (set(), {"reverb": str, "compression": str, "eq_notes": str, "effects": [str]}),
    "AudioAnalysisResult": (set(), {"bpm": "real", "key": str, "duration": "real", "energy_curve": ["EnergyPoint"],
                                    "spectral_centroid": "real", "chords": [str], "genre_tags": [str],
                                    "mood_tags": [str], "instruments": [str], "midi_path": str,
                                    "backends_used": [str]}),
    "EnergyPoint": ({"time", "energy"}, {"time": "real", "energy": "real"}),
    "SongSummary": ({"id", "title", "favorited"}, {
        "id": str, "title": str, "genre": str, "mood": str, "person": str, "favorited": bool, "tags": [str],
        "created_at": str, "provider": str, "content_type": str, "source_info": "SourceAttribution",
        "audio_file": str}),
    "SourceAttribution": (set(), {"source_name": str, "article_title": str, "category": str}),
}


def _problems(value, kind, path):
    if isinstance(kind, list):
        if not isinstance(value, list):
            return ["%s is not a list" % path]
        return [p for i, item in enumerate(value) for p in _problems(item, kind[0], "%s[%d]" % (path, i))]
    if kind is bool:
        return [] if isinstance(value, bool) else ["%s is not true/false" % path]
    if kind is int:
        ok = isinstance(value, int) and not isinstance(value, bool) and -(2 ** 63) <= value < 2 ** 63
        return [] if ok else ["%s is not a JSON integer: %r" % (path, value)]
    if kind == "real":
        ok = isinstance(value, (int, float)) and not isinstance(value, bool)
        return [] if ok else ["%s is not a number" % path]
    if kind is str:
        return [] if isinstance(value, str) else ["%s is not a string" % path]
    return record_problems(value, kind, path)


def record_problems(value, record, path=None):
    """Everything that keeps value from reading as the record; unknown members and nulls count too."""
    path = path or record
    if not isinstance(value, dict):
        return ["%s is not an object" % path]
    required, members = RECORDS[record]
    found = []
    for name in required:
        if name not in value:
            found.append("%s.%s is missing" % (path, name))
    for name, item in value.items():
        if name not in members:
            found.append("%s.%s is not a member of %s" % (path, name, record))
        elif item is None:
            found.append("%s.%s is null" % (path, name))
        else:
            found += _problems(item, members[name], "%s.%s" % (path, name))
    return found


def check_record(test, value, record):
    problems = record_problems(value, record)
    test.assertEqual([], problems, "result does not read as %s" % record)
