import contextlib
import io
import json
import signal
import time
import unittest

from lyrantis import rpc_server
from lyrantis.errors import RpcError
from lyrantis.hooks import Hooks
from tests import BackendProcess, check_record, wait_until


class StatusTest(unittest.TestCase):
    def test_before_first_import_status_reports_no_data(self):
        backend = BackendProcess()
        self.addCleanup(backend.close)
        status = backend.result("status")
        check_record(self, status, "BackendStatus")
        self.assertEqual({"chunk_count": 0, "graph_node_count": 0, "graph_edge_count": 0, "has_data": False,
                          "has_graph": False, "provider": "mlx_local"}, status)

    def test_counts_come_from_the_data_files(self):
        backend = BackendProcess(sample_data=True)
        self.addCleanup(backend.close)
        status = backend.result("status")
        check_record(self, status, "BackendStatus")
        self.assertEqual({"chunk_count": 5, "graph_node_count": 4, "graph_edge_count": 3, "has_data": True,
                          "has_graph": True, "provider": "ollama"}, status)

    def test_missing_or_broken_files_count_as_empty(self):
        cases = {
            "not json": b"{broken",
            "wrong shape": b'{"chunks": {"a": 1}, "nodes": 3, "provider": 7}',
            "list of junk": b'{"chunks": [1, "x", null], "nodes": [1], "edges": [[]]}',
            "not utf-8": b"\xff\xfe\xfd",
        }
        backend = BackendProcess()
        self.addCleanup(backend.close)
        for name, content in cases.items():
            with self.subTest(name):
                for relative in ("index/chunks.json", "graph/graph.json", "config.json"):
                    target = backend.data_dir / relative
                    target.parent.mkdir(parents=True, exist_ok=True)
                    target.write_bytes(content)
                status = backend.result("status")
                check_record(self, status, "BackendStatus")
                self.assertEqual((0, 0, 0, False, "mlx_local"), (
                    status["chunk_count"], status["graph_node_count"], status["graph_edge_count"],
                    status["has_data"], status["provider"]))


class FrameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.backend = BackendProcess()

    @classmethod
    def tearDownClass(cls):
        cls.backend.close()

    def test_unknown_method_is_a_method_not_found_error_with_the_request_id(self):
        response = self.backend.call("no_such_method", {})
        self.assertEqual("2.0", response["jsonrpc"])
        self.assertNotIn("result", response)
        self.assertEqual(-32601, response["error"]["code"])
        self.assertIn("no_such_method", response["error"]["data"]["detail"])

    def test_bad_request_lines_get_an_error_and_the_server_goes_on(self):
        cases = [
            ("not json", b"this is not json", -32700, None),
            ("invalid utf-8", b'{"jsonrpc":"2.0","id":"x","method":"status"\xff}', -32700, None),
            ("NaN literal", b'{"jsonrpc":"2.0","id":"n","method":"status","params":{"a":NaN}}', -32700, None),
            ("nested 100000 deep", b"[" * 100000 + b"]" * 100000, -32700, None),
            ("array", b"[1,2,3]", -32600, None),
            ("id is an object", b'{"jsonrpc":"2.0","id":{},"method":"status"}', -32600, None),
            ("id beyond the double range", b'{"jsonrpc":"2.0","id":1e400,"method":"status"}', -32600, None),
            ("id beyond the range, no method", b'{"jsonrpc":"2.0","id":-1e400}', -32600, None),
            ("no method", b'{"jsonrpc":"2.0","id":"m1"}', -32600, "m1"),
            ("wrong version", b'{"jsonrpc":"1.0","id":"v1","method":"status"}', -32600, "v1"),
            ("params not an object", b'{"jsonrpc":"2.0","id":"p1","method":"status","params":[1]}', -32602, "p1"),
        ]
        for name, line, code, expected_id in cases:
            with self.subTest(name):
                before = len(self.backend.lines)
                self.backend.send_line(line)
                self.assertTrue(wait_until(lambda: len(self.backend.lines) > before))
                answer = json.loads(self.backend.lines[before])
                self.assertEqual(code, answer["error"]["code"])
                self.assertEqual(expected_id, answer["id"])
                check_record(self, self.backend.result("status"), "BackendStatus")
        self.assertNotIn(b"Traceback", bytes(self.backend.stderr))

    def test_empty_lines_and_notifications_get_no_answer(self):
        before = len(self.backend.lines)
        self.backend.send_line(b"")
        self.backend.send_line(b"   \r")
        self.backend.send_line(b'{"jsonrpc":"2.0","method":"status"}')
        self.backend.result("status")
        self.assertEqual(1, len(self.backend.lines) - before)


class ConcurrencyTest(unittest.TestCase):
    def test_a_slow_method_does_not_hold_up_status(self):
        backend = BackendProcess(env={"LYRANTIS_TEST_DELAY": "list_songs=1.5"})
        self.addCleanup(backend.close)
        backend.result("status")
        started = time.monotonic()
        slow = backend.start_call("list_songs")
        backend.result("status")
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertNotIn(slow, backend.responses)
        self.assertEqual([], backend.wait_response(slow)["result"])
        self.assertGreaterEqual(time.monotonic() - started, 1.5)

    def test_lines_never_interleave_under_concurrent_requests(self):
        backend = BackendProcess()
        self.addCleanup(backend.close)
        ids = [backend.start_call("status") for _ in range(40)]
        ids += [backend.start_call("chat_lyrantis", {"message": "hello there, thinking about rivers"})
                for _ in range(10)]
        for request_id in ids:
            backend.wait_response(request_id)
        for line in backend.lines:
            document = json.loads(line)
            self.assertEqual("2.0", document["jsonrpc"])
        self.assertGreater(len(backend.notifications), 10)


class HookTest(unittest.TestCase):
    def start(self, env, **kwargs):
        backend = BackendProcess(env=env, **kwargs)
        self.addCleanup(backend.close)
        return backend

    def test_error_hook_answers_with_detail_and_fix(self):
        backend = self.start({"LYRANTIS_TEST_ERROR": "list_songs, get_song"})
        for method in ("list_songs", "get_song"):
            with self.subTest(method):
                error = backend.error(method, {"id": "x"})
                self.assertEqual(-32000, error["code"])
                self.assertTrue(error["message"])
                self.assertTrue(error["data"]["detail"])
                self.assertTrue(error["data"]["fix"])
        check_record(self, backend.result("status"), "BackendStatus")

    def test_crash_hook_exits_at_once_after_earlier_answers(self):
        backend = self.start({"LYRANTIS_TEST_CRASH": "list_songs"})
        backend.result("status")
        crashed = backend.start_call("list_songs")
        self.assertEqual(1, backend.wait_exit())
        backend._readers[0].join(2)
        self.assertNotIn(crashed, backend.responses)

    def test_crash_after_hook_saves_then_exits_unanswered_once_per_data_folder(self):
        first = self.start({"LYRANTIS_TEST_CRASH_AFTER": "create_song"})
        crashed = first.start_call("create_song", {"title": "Kept"})
        self.assertEqual(1, first.wait_exit())
        first._readers[0].join(2)
        self.assertNotIn(crashed, first.responses)
        # The restarted backend sees the saved song and answers the retry.
        again = self.start({"LYRANTIS_TEST_CRASH_AFTER": "create_song"}, data_dir=first.temp_dir)
        self.assertEqual(["Kept"], [song["title"] for song in again.result("list_songs")])
        self.assertEqual("Twice", again.result("create_song", {"title": "Twice"})["title"])
        self.assertEqual(2, len(again.result("list_songs")))

    def test_malformed_hook_writes_a_non_json_line_before_the_answer(self):
        backend = self.start({"LYRANTIS_TEST_MALFORMED": "status"})
        request_id = backend.start_call("status")
        backend.wait_response(request_id)
        self.assertEqual(2, len(backend.lines))
        with self.assertRaises(ValueError):
            json.loads(backend.lines[0])
        self.assertEqual(request_id, json.loads(backend.lines[1])["id"])

    def test_bad_stderr_hook_writes_bytes_that_are_not_utf8(self):
        backend = self.start({"LYRANTIS_TEST_BAD_STDERR": "1"})
        backend.result("status")
        self.assertTrue(wait_until(lambda: len(backend.stderr) > 0))
        with self.assertRaises(UnicodeDecodeError):
            bytes(backend.stderr).decode("utf-8")

    def test_hook_lists_parse(self):
        with contextlib.redirect_stderr(io.StringIO()):
            hooks = Hooks({"LYRANTIS_TEST_DELAY": "status=0.5, explore = 2,broken,bad=x",
                           "LYRANTIS_TEST_ERROR": " a ,b,", "LYRANTIS_TEST_BAD_STDERR": "0"})
        self.assertEqual({"status": 0.5, "explore": 2.0}, hooks.delays)
        self.assertEqual({"a", "b"}, hooks.errors)
        self.assertFalse(hooks.bad_stderr)
        self.assertEqual(0.0, hooks.delay_for("list_songs"))


class LifecycleTest(unittest.TestCase):
    def test_end_of_input_exits_cleanly_after_answering_work_in_flight(self):
        backend = BackendProcess(env={"LYRANTIS_TEST_DELAY": "list_songs=0.5"})
        self.addCleanup(backend.close)
        request_id = backend.start_call("list_songs")
        backend.process.stdin.close()
        self.assertEqual(0, backend.wait_exit(5))
        self.assertTrue(wait_until(lambda: request_id in backend.responses, 2))

    def test_sigterm_exits_cleanly_at_once(self):
        backend = BackendProcess(env={"LYRANTIS_TEST_DELAY": "list_songs=30"})
        self.addCleanup(backend.close)
        backend.result("status")
        backend.start_call("list_songs")
        time.sleep(0.1)
        started = time.monotonic()
        backend.process.send_signal(signal.SIGTERM)
        self.assertEqual(0, backend.wait_exit(5))
        self.assertLess(time.monotonic() - started, 3)
        self.assertNotIn(b"Traceback", bytes(backend.stderr))

    def test_progress_notifications_come_before_the_answer(self):
        backend = BackendProcess(sample_data=True)
        self.addCleanup(backend.close)
        request_id = backend.start_call("explore", {"person": "+15550100101"})
        backend.wait_response(request_id)
        kinds = [json.loads(line).get("method", "answer") for line in backend.lines]
        self.assertEqual("answer", kinds[-1])
        progress = [params for method, params in backend.notifications if method == "progress"]
        self.assertGreaterEqual(len(progress), 4)
        for params in progress:
            self.assertEqual({"stage", "percent", "message"}, set(params))
            self.assertIsInstance(params["stage"], str)
            self.assertIsInstance(params["message"], str)
            self.assertTrue(0 <= params["percent"] <= 100)
        percents = [params["percent"] for params in progress]
        self.assertEqual(sorted(percents), percents)
        self.assertEqual(100, percents[-1])


class ServerInProcessTest(unittest.TestCase):
    """Handler failures that no real method produces on purpose."""

    def run_server(self, handler):
        out = io.BytesIO()
        server = rpc_server.Server("/nonexistent", {"boom": handler}, Hooks({}), out)
        with contextlib.redirect_stderr(io.StringIO()) as log:
            server.handle_line(b'{"jsonrpc":"2.0","id":"1","method":"boom"}')
            server.wait_idle(5)
        self.log = log.getvalue()
        return json.loads(out.getvalue().decode("ascii"))

    def test_an_unexpected_exception_is_a_short_internal_error(self):
        def handler(params, ctx):
            raise KeyError("secret-looking internals")

        answer = self.run_server(handler)
        self.assertEqual(-32603, answer["error"]["code"])
        self.assertNotIn("Traceback", json.dumps(answer))
        self.assertNotIn("secret-looking", json.dumps(answer))
        self.assertIn("Traceback", self.log)

    def test_a_result_that_is_not_json_is_an_internal_error(self):
        self.assertEqual(-32603, self.run_server(lambda params, ctx: float("nan"))["error"]["code"])
        self.assertEqual(-32603, self.run_server(lambda params, ctx: {"x": object()})["error"]["code"])

    def test_rpc_errors_keep_their_code_and_data(self):
        def handler(params, ctx):
            raise RpcError(-32004, "Song not found", detail="d", fix="f")

        answer = self.run_server(handler)
        self.assertEqual({"code": -32004, "message": "Song not found", "data": {"detail": "d", "fix": "f"}},
                         answer["error"])

    def test_every_module_method_is_collected(self):
        registry = rpc_server.collect_methods()
        for method in ("status", "list_songs", "explore", "generate_midi", "check_audio_job", "send_to_studio"):
            self.assertIn(method, registry)


if __name__ == "__main__":
    unittest.main()
