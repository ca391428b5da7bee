"""Test helpers for the archive, graph, source and settings methods: a recording context
for direct handler calls, a local web server for feeds, and a real backend child process."""

import http.server
import json
import os
import pathlib
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid
from unittest import mock

from lyrantis.context import Context

BACKEND_DIR = pathlib.Path(__file__).resolve().parents[1]
SRC_DIR = BACKEND_DIR / "src"
FEED_FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures" / "archive_feeds"


class RecordingContext(Context):
    """A Context that keeps its notifications and log lines instead of sending them."""

    def __init__(self, data_dir):
        self.notifications = []
        self.logged = []
        super().__init__(data_dir, lambda method, params: self.notifications.append((method, params)))

    def log(self, message):
        self.logged.append(message)

    def progress_updates(self):
        return [params for method, params in self.notifications if method == "progress"]


class DataDirTestCase(unittest.TestCase):
    """Each test gets an empty data folder and a context on it; stage pauses are skipped."""

    def setUp(self):
        self.data_dir = pathlib.Path(tempfile.mkdtemp(prefix="lyrantis-archive-test-"))
        self.addCleanup(shutil.rmtree, self.data_dir, ignore_errors=True)
        patcher = mock.patch.dict(os.environ, {"LYRANTIS_TEST_FAST": "1"})
        patcher.start()
        self.addCleanup(patcher.stop)
        self.ctx = RecordingContext(self.data_dir)

    def assertProgressWellFormed(self, updates):
        self.assertTrue(updates, "no progress notifications were sent")
        last = -1.0
        for update in updates:
            self.assertEqual(set(update), {"stage", "percent", "message"})
            self.assertIsInstance(update["stage"], str)
            self.assertIsInstance(update["message"], str)
            self.assertTrue(0.0 <= update["percent"] <= 100.0, update)
            self.assertGreaterEqual(update["percent"], last, "progress went backwards")
            last = update["percent"]
        self.assertEqual(updates[-1]["percent"], 100.0)


# --- Local web server -------------------------------------------------------------

_TYPES = {".xml": "application/rss+xml", ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8"}


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        self.server.hits.append(path)
        if path == "/redirect-to-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/passwd")
            self.end_headers()
            return
        if path == "/atom.xml":
            self._send(200, "application/atom+xml", (FEED_FIXTURES / "atom.xml").read_bytes())
            return
        name = path.lstrip("/")
        target = FEED_FIXTURES / name
        if "/" in name or not name or not target.is_file():
            self._send(404, "text/plain", b"not found")
            return
        self._send(200, _TYPES.get(target.suffix, "application/octet-stream"), target.read_bytes())

    def _send(self, code, content_type, body):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


class FeedServer:
    """Serves the feed fixtures on 127.0.0.1 while the `with` block runs."""

    def __enter__(self):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self.httpd.hits = []
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()
        return self

    def url(self, path):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{path.lstrip('/')}"

    @property
    def hits(self):
        return self.httpd.hits

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


def closed_port_url(path="feed.xml"):
    """An address on 127.0.0.1 where nothing listens."""
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return f"http://127.0.0.1:{port}/{path}"


# --- Backend child process ----------------------------------------------------------

class BackendChild:
    """The backend as the application starts it: `python -m lyrantis.rpc_server` with
    PYTHONPATH and DATA_DIR, one request per line."""

    def __init__(self, data_dir, extra_env=None):
        env = dict(os.environ)
        env.update({"PYTHONPATH": str(SRC_DIR), "DATA_DIR": str(data_dir), "PYTHONDONTWRITEBYTECODE": "1",
                    "LYRANTIS_TEST_FAST": "1"})
        env.update(extra_env or {})
        self.process = subprocess.Popen([sys.executable, "-m", "lyrantis.rpc_server"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.stderr_chunks = []
        self.readers = [threading.Thread(target=self._read_stdout, daemon=True),
                        threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self.readers:
            reader.start()
        self.notifications = []

    def _read_stdout(self):
        for raw in self.process.stdout:
            self.lines.put(raw)
        self.lines.put(None)

    def _read_stderr(self):
        for raw in self.process.stderr:
            self.stderr_chunks.append(raw)

    @property
    def stderr_text(self):
        return b"".join(self.stderr_chunks).decode("utf-8", errors="replace")

    def call(self, method, params=None, timeout=20.0):
        """Sends one request and returns its response; notifications met on the way are kept."""
        request_id = str(uuid.uuid4())
        request = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            request["params"] = params
        self.process.stdin.write(json.dumps(request).encode("utf-8") + b"\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no answer to {method} within {timeout} s")
            raw = self.lines.get(timeout=left)
            if raw is None:
                raise AssertionError(f"backend output closed while waiting for {method}:\n{self.stderr_text}")
            document = json.loads(raw)
            if "id" not in document:
                self.notifications.append(document)
                continue
            if document["id"] == request_id:
                return document

    def result(self, method, params=None, timeout=20.0):
        response = self.call(method, params, timeout)
        if "error" in response:
            raise AssertionError(f"{method} failed: {response['error']}")
        return response["result"]

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for reader in self.readers:
            reader.join(timeout=5)
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
