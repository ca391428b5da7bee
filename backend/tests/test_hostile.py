"""Hostile and careless input: parsers of user text stay linear, fetches are bounded as a whole,
bad values are invalid input rather than internal errors, links are judged by their target."""

import io
import json
import os
import socket
import threading
import time
import unittest
from unittest import mock

from lyrantis import music, rpc_server, songwriter, webfetch
from lyrantis.errors import INVALID_PARAMS, SERVER_ERROR, RpcError
from lyrantis.hooks import Hooks
from lyrantis.methods import archive, files, generation, songs, sources

from tests import BackendProcess
from tests.archive_harness import DataDirTestCase

SMALL = 2000
GROWTH = 8


def best_time(run, value, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run(value)
        best = min(best, time.perf_counter() - start)
    return best


class LinearParsingTest(DataDirTestCase):
    """The worst input of each parser of user text, at 2,000 and 16,000 characters: eight times the
    input may take at most three times eight the time (a quadratic parser takes sixty-four)."""

    def write(self, name, text):
        path = self.data_dir / name
        path.write_text(text, encoding="utf-8")
        return str(path)

    def chat(self, message):
        generation.chat_lyrantis({"message": message}, self.ctx)

    def import_file(self, name):
        return lambda text: songs.import_song_file({"path": self.write(name, text)}, self.ctx)

    def cases(self):
        return [
            ("chat: a verb repeated, no song word", lambda n: "write " * (n // 6), self.chat),
            ("chat: refine requests never closed", lambda n: "refine the song \u201c" * (n // 17), self.chat),
            ("chat: label lines never closed", lambda n: "\n[" * (n // 2), self.chat),
            ("chat: blank lines", lambda n: "x" + "\n" * n + "y", self.chat),
            ("text file: spaces in a metadata value", lambda n: "Title\nGenre: a" + " " * n + "b\n\nla",
             self.import_file("song.txt")),
            ("text file: spaces around no separator", lambda n: "Title\nGenre: a" + " " * n + "Mood: b",
             self.import_file("song.txt")),
            ("markdown: spaces in a heading", lambda n: "# T\n\n## a" + " " * n + "b\nla",
             self.import_file("song.md")),
            ("markdown: spaces in a chord line", lambda n: "# T\n\n## Verse\n*Chords:" + " " * n + "x\nla",
             self.import_file("song.md")),
            ("prompt: spaces in the key line", lambda n: "Key: C" + " " * n + "x",
             songwriter.parse_prompt_settings),
            ("prompt: title words", lambda n: "called " * (n // 7), songwriter.explicit_title),
            ("key: spaces inside", lambda n: "C" + " " * n + "x", music.parse_key),
            ("section label: digits and underscores", lambda n: "1_" * (n // 2) + "x", music.section_kind),
            ("refine: doubled words", lambda n: "go " * (n // 3) + "stop", songwriter.refine_line),
        ]

    def test_time_grows_linearly_with_the_input(self):
        for name, build, run in self.cases():
            with self.subTest(name):
                small = best_time(run, build(SMALL))
                large = best_time(run, build(SMALL * GROWTH))
                self.assertLess(large, 3 * GROWTH * small + 0.05,
                                "%.4f s for %d characters, %.4f s for %d" % (small, SMALL, large, SMALL * GROWTH))

    def test_the_rewritten_parsers_read_what_they_read_before(self):
        self.assertEqual(songwriter.parse_prompt_settings("Write it\n  Key:  D minor  \nBPM range: 90 - 80"),
                         ("D minor", (80, 90), "Write it"))
        self.assertEqual(songwriter.parse_prompt_settings("Key:   \nrest")[0], None)
        self.assertEqual((music.section_kind("chorus_2"), music.section_kind("pre_chorus")), ("chorus", "pre_chorus"))
        self.assertEqual(music.parse_key("  f#   minor ").name_of(6), music.parse_key("F# minor").name_of(6))
        self.assertIsNone(music.parse_key("C minor x"))
        self.assertEqual(generation._first_label_line("refine the song \"A\"\n  [VERSE]  \nla"), 20)
        cases = {
            "Please write me a short song about rain": True,
            "Write something, maybe a ballad": True,
            "lyrics for my sister": True,
            "the song I heard": False,
            "songwriting write": False,
        }
        for message, expected in cases.items():
            with self.subTest(message):
                self.assertIs(generation._asks_for_song(message), expected)
        song = songs.import_song_file({"path": self.write(
            "meta.txt", "Night Bus\nGenre:  synth pop  \u00b7  Mood: wistful | Key: A minor \u00b7 BPM: 96\n\n"
                        "[VERSE]\nla\n")}, self.ctx)
        self.assertEqual((song["title"], song["genre"], song["mood"], song["key"], song["bpm"]),
                         ("Night Bus", "synth pop", "wistful", "A minor", 96))
        song = songs.import_song_file({"path": self.write(
            "marked.md", "# Tide\n\n## Pre-Chorus ##\n*Chords: Am - F*\nrise\n\n## C#\nfall\n")}, self.ctx)
        self.assertEqual([(s["section"], s.get("chords")) for s in song["structure"]],
                         [("pre_chorus", "Am - F"), ("c", None)])


class StatusDuringHeavyWorkTest(unittest.TestCase):
    def test_status_answers_within_a_second_while_heavy_requests_run(self):
        backend = BackendProcess()
        self.addCleanup(backend.close)
        lyrics = backend.temp_dir / "heavy.txt"
        lyrics.write_text("Title\nGenre: a" + " " * 40000 + "b\n\n[VERSE]\nla\n")
        backend.result("status", timeout=10)  # started and ready
        heavy = [
            ("chat_lyrantis", {"message": "write " * 8000}),
            ("chat_lyrantis", {"message": "\n[" * 24000}),
            ("import_song_file", {"path": str(lyrics)}),
        ]
        for method, params in heavy:
            with self.subTest(method):
                request_id = backend.start_call(method, params)
                time.sleep(0.05)
                start = time.monotonic()
                backend.result("status", timeout=5)
                self.assertLess(time.monotonic() - start, 1.0)
                self.assertNotIn("error", backend.wait_response(request_id, timeout=30))


class FrameLimitTest(unittest.TestCase):
    def serve(self, data):
        out = io.BytesIO()
        server = rpc_server.Server("/nonexistent", {"echo": lambda params, ctx: params}, Hooks({}), out)
        with mock.patch.object(rpc_server, "MAX_LINE_BYTES", 100), mock.patch("sys.stderr", io.StringIO()):
            server.serve(io.BytesIO(data))
            server.wait_idle(5)
        return [json.loads(line) for line in out.getvalue().splitlines()]

    def test_an_overlong_line_is_refused_and_the_next_one_answered(self):
        answers = self.serve(b'{"jsonrpc":"2.0","id":"a","method":"echo","params":{"x":"' + b"y" * 500 + b'"}}\n'
                             + b'{"jsonrpc":"2.0","id":"b","method":"echo"}\n')
        self.assertEqual([(a["id"], a.get("error", {}).get("code")) for a in answers], [(None, -32600), ("b", None)])


# --- Fetching ---------------------------------------------------------------------

class DripServer:
    """Answers every connection one byte at a time, a byte every 50 ms: in the status line
    ("headers") or after complete headers ("body")."""

    def __init__(self, stage, redirect_to=None):
        self.stage = stage
        self.redirect_to = redirect_to
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.closed = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.listener.getsockname()[1], path)

    def _accept(self):
        while not self.closed.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._drip, args=(connection,), daemon=True).start()

    def _drip(self, connection):
        with connection:
            try:
                connection.recv(65536)
                if self.redirect_to:
                    connection.sendall(b"HTTP/1.1 307 Temporary Redirect\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n"
                                       % self.redirect_to.encode())
                    return
                if self.stage == "body":
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n")
                else:
                    connection.sendall(b"HTTP/1.1 200 OK\r\n")
                while not self.closed.wait(0.05):
                    connection.sendall(b"x" if self.stage == "body" else b"X-Slow: 1\r\n")
            except OSError:
                pass

    def close(self):
        self.closed.set()
        self.listener.close()


class FetchBoundTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        for target, name in ((webfetch, "TIMEOUT_SECONDS"), (generation, "STUDIO_TIMEOUT")):
            patcher = mock.patch.object(target, name, 0.4)
            patcher.start()
            self.addCleanup(patcher.stop)

    def run_bounded(self, call):
        """The call's RpcError or result; fails when it takes more than 3 s."""
        outcome = {}

        def target():
            try:
                outcome["result"] = call()
            except RpcError as error:
                outcome["error"] = error

        worker = threading.Thread(target=target, daemon=True)
        worker.start()
        worker.join(3)
        self.assertFalse(worker.is_alive(), "the request was not cut off at its time limit")
        return outcome

    def song_id(self):
        return songs.create_song({"title": "Drip", "lyrics": "[VERSE]\nla"}, self.ctx)["id"]

    def test_a_slow_server_is_cut_off_after_the_whole_time_limit(self):
        def add_page(url):
            return sources.add_url_article({"url": url, "category": "tech"}, self.ctx)

        def refresh(url):
            sources.add_source({"type": "rss", "name": "Slow", "category": "tech", "refresh_interval": 60,
                                "url": url}, self.ctx)
            return sources.refresh_all_sources({}, self.ctx)

        def studio(url):
            return generation.send_to_studio({"song_id": self.song_id(), "studio_url": url}, self.ctx)

        for stage in ("headers", "body"):
            for name, call in (("add_url_article", add_page), ("refresh_all_sources", refresh),
                               ("send_to_studio", studio)):
                with self.subTest(stage=stage, method=name):
                    server = DripServer(stage)
                    self.addCleanup(server.close)
                    outcome = self.run_bounded(lambda: call(server.url("/feed.xml")))
                    self.assertIn("error", outcome, outcome)
                    self.assertEqual(outcome["error"].code, SERVER_ERROR)
                    self.assertIn("timed out", (outcome["error"].detail or "").lower())
                    for source in sources.list_sources({}, self.ctx):
                        sources.remove_source({"source_id": source["id"]}, self.ctx)

    def test_redirects_to_other_schemes_are_refused(self):
        server = DripServer("headers", redirect_to="file:///etc/passwd")
        self.addCleanup(server.close)
        cases = [
            ("send_to_studio", lambda: generation.send_to_studio({"song_id": self.song_id(),
                                                                  "studio_url": server.url()}, self.ctx)),
            ("add_url_article", lambda: sources.add_url_article({"url": server.url(), "category": "tech"}, self.ctx)),
        ]
        for name, call in cases:
            with self.subTest(name):
                outcome = self.run_bounded(call)
                self.assertIn("non-web address", outcome["error"].detail)


class RedirectTargetTest(unittest.TestCase):
    """A page on a public host cannot send the fetch to this machine or its private networks."""

    NAMES = {"news.example": ["93.184.216.34"], "cdn.example": ["151.101.1.1"],
             "intranet.example": ["10.1.2.3"], "split.example": ["93.184.216.34", "127.0.0.1"]}

    def addresses(self, host):
        import ipaddress
        try:
            return [ipaddress.ip_address(host.strip("[]"))]
        except ValueError:
            return [ipaddress.ip_address(a) for a in self.NAMES.get(host, [])]

    def test_redirects_from_public_hosts_to_local_addresses_are_refused(self):
        import http.client
        cases = [
            # (first address, where it redirects, refused)
            ("http://news.example/a", "http://127.0.0.1:8080/admin", True),
            ("http://news.example/a", "http://localhost/", True),
            ("https://news.example/a", "http://10.0.0.5/", True),
            ("http://news.example/a", "http://192.168.1.1/", True),
            ("http://news.example/a", "http://169.254.169.254/latest/meta-data", True),
            ("http://news.example/a", "http://0.0.0.0/", True),
            ("http://news.example/a", "http://[::1]/", True),
            ("http://news.example/a", "http://[::ffff:127.0.0.1]/", True),
            ("http://news.example/a", "http://intranet.example/", True),
            ("http://news.example/a", "http://split.example/", True),
            ("http://news.example/a", "https://cdn.example/b", False),
            ("http://news.example/a", "/moved", False),
            # An address the user gave on this machine or network may move within it.
            ("http://127.0.0.1:8000/a", "http://127.0.0.1:9000/b", False),
            ("http://intranet.example/a", "http://10.0.0.5/", False),
        ]
        for start, location, refused in cases:
            with self.subTest(start=start, location=location):
                asked = []

                def exchange(parts, method, body, headers, deadline, max_bytes):
                    asked.append(parts.geturl())
                    answer = http.client.HTTPMessage()
                    if len(asked) == 1:
                        answer["Location"] = location
                        return 302, "Found", answer, bytearray()
                    return 200, "OK", answer, bytearray(b"ok")

                with mock.patch.object(webfetch, "_exchange", exchange), \
                        mock.patch.object(webfetch, "_host_addresses", self.addresses):
                    if refused:
                        with self.assertRaises(webfetch.FetchError) as caught:
                            webfetch.request(start)
                        self.assertEqual(str(caught.exception),
                                         f"Refused a redirect from {start} to a local or private address "
                                         f"({location})")
                        self.assertEqual(asked, [start])
                    else:
                        self.assertEqual(webfetch.request(start).body, b"ok")
                        self.assertEqual(len(asked), 2)


# --- Bad values -------------------------------------------------------------------

class CharsetServer:
    def __init__(self, content_type, body):
        import http.server

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d/page" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class BadValueTest(DataDirTestCase):
    def test_dates_out_of_range_are_invalid_params(self):
        cases = [
            (archive.ingest, {"since": "9999-12-31T23:59:59-23:59"}),
            (archive.analyze, {"since": "0001-01-01T00:00:00+23:59"}),
        ]
        for handler, params in cases:
            with self.subTest(handler=handler.__name__):
                with self.assertRaises(RpcError) as caught:
                    handler(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
                self.assertIn("range", caught.exception.detail)

    def test_a_stored_date_out_of_range_does_not_break_the_library(self):
        path = self.data_dir / "library.json"
        path.write_text(json.dumps([{"id": "far-future", "title": "Far", "created_at": "9999-12-31T23:59:59-23:59"},
                                    {"id": "today", "title": "Today", "created_at": "2024-05-01T10:00:00Z"}]))
        self.assertEqual(songs.import_library({"path": str(path)}, self.ctx)["imported"], 2)
        self.assertEqual({s["id"] for s in songs.list_songs({}, self.ctx)}, {"far-future", "today"})

    def test_pages_with_unusable_charsets_are_read_as_utf8(self):
        body = "<html><head><title>Caf\u00e9</title></head><body><p>Caf\u00e9 au lait \u00e0 la carte, " \
               "with enough words to read.</p></body></html>".encode("utf-8")
        for content_type in ("text/plain; charset=x-no-such-charset", "text/html; charset=x-no-such-charset",
                             "text/plain; charset=hex", "text/plain; charset=undefined"):
            with self.subTest(content_type):
                server = CharsetServer(content_type, body)
                self.addCleanup(server.close)
                article = sources.add_url_article({"url": server.url(), "category": "tech"}, self.ctx)
                stored = json.loads((self.data_dir / "articles" / "articles.json").read_text())["articles"]
                text = next(a["text"] for a in stored if a["id"] == article["id"])
                self.assertIn("Caf\u00e9 au lait", text)

    def test_addresses_with_control_characters_are_refused(self):
        good = {"type": "rss", "name": "N", "category": "tech", "refresh_interval": 60}
        for url in ("https://feeds.example.com/a\x00.xml", "https://feeds.example.com/\x7f", "https://x.example/\x1b"):
            with self.subTest(url=url):
                with self.assertRaises(RpcError) as caught:
                    sources.add_source(dict(good, url=url), self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
        self.assertEqual(sources.list_sources({}, self.ctx), [])


class LinkTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        self.secret = self.data_dir / "secret"
        self.secret.write_text("password: hunter2\n")
        self.lyrics = self.data_dir / "real.md"
        self.lyrics.write_text("# Real\n\n## Verse\nla\n")

    def link(self, name, target):
        path = self.data_dir / name
        os.symlink(target, path)
        return str(path)

    def test_a_link_counts_as_the_file_it_points_to(self):
        refused = [
            ("song file to a file without an extension", songs.import_song_file, self.link("x.txt", self.secret)),
            ("song file to a folder", songs.import_song_file, self.link("d.txt", self.data_dir)),
            ("library to a Markdown file", songs.import_library, self.link("lib.json", self.lyrics)),
            ("audio to a file without an extension", files.analyze_audio, self.link("sound.wav", self.secret)),
        ]
        for name, handler, path in refused:
            with self.subTest(name):
                with self.assertRaises(RpcError) as caught:
                    handler({"path": path}, self.ctx)
                self.assertEqual(caught.exception.code, SERVER_ERROR)
                self.assertIn("regular file" if "folder" in name else "links to", caught.exception.detail)
        self.assertEqual(songs.list_songs({}, self.ctx), [])

        song = songs.import_song_file({"path": self.link("alias.txt", self.lyrics)}, self.ctx)
        self.assertEqual((song["title"], song["structure"][0]["section"]), ("Real", "verse"))


if __name__ == "__main__":
    unittest.main()
