"""JSON-RPC 2.0 server over standard input and output, one document per line.

Each request runs on a thread of its own, so a slow method never holds up another one.
Answers and notifications share one writer lock, so lines never interleave.
Diagnostics go to standard error only.
"""

import importlib
import json
import math
import os
import pathlib
import pkgutil
import signal
import sys
import threading
import time
import traceback

from lyrantis import hooks as hooks_module
from lyrantis import methods as methods_package
from lyrantis.context import Context
from lyrantis.errors import INTERNAL_ERROR, METHOD_NOT_FOUND, INVALID_PARAMS, SERVER_ERROR, RpcError

PARSE_ERROR = -32700
INVALID_REQUEST = -32600

# How long in-flight requests may still finish after standard input has closed.
EOF_GRACE_SECONDS = 2.0
# A longer request line is read past and refused, never held in memory whole.
MAX_LINE_BYTES = 64 * 1024 * 1024


def default_data_dir():
    return pathlib.Path(__file__).resolve().parents[2] / "data"


def log(message):
    try:
        sys.stderr.write(message + "\n")
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


def collect_methods():
    """Every METHODS table of the modules in lyrantis.methods; a module that fails to load is skipped."""
    registry = {}
    for info in sorted(pkgutil.iter_modules(methods_package.__path__), key=lambda i: i.name):
        name = "lyrantis.methods." + info.name
        try:
            module = importlib.import_module(name)
        except Exception:
            log("Could not load %s:\n%s" % (name, traceback.format_exc().rstrip()))
            continue
        table = getattr(module, "METHODS", None)
        if not isinstance(table, dict):
            continue
        for method, handler in table.items():
            if method in registry:
                log("Method %s of %s ignored: already defined" % (method, name))
                continue
            registry[method] = handler
    return registry


def _reject_constant(token):
    raise ValueError("Unsupported JSON constant " + token)


def encode(document):
    return json.dumps(document, ensure_ascii=True, allow_nan=False, separators=(",", ":"))


def echoable_id(value):
    """A request id an answer can repeat: a string, an integer or a finite number (not a flag)."""
    if isinstance(value, bool):
        return False
    if isinstance(value, float):
        return math.isfinite(value)
    return isinstance(value, (str, int))


class _Terminate(Exception):
    pass


class Server:
    def __init__(self, data_dir, registry, hooks, out):
        self.data_dir = pathlib.Path(data_dir)
        self.registry = registry
        self.hooks = hooks
        self.out = out
        self.write_lock = threading.Lock()
        self.out_closed = False
        self.inflight = 0
        self.idle = threading.Condition()

    # Output

    def write_bytes(self, data):
        with self.write_lock:
            if self.out_closed:
                return
            try:
                self.out.write(data)
                self.out.flush()
            except (OSError, ValueError):
                self.out_closed = True

    def write_document(self, document):
        try:
            line = encode(document)
        except (TypeError, ValueError) as error:
            log("Could not encode the answer to request %r: %s" % (document.get("id"), error))
            request_id = document.get("id")
            line = encode({"jsonrpc": "2.0", "id": request_id if echoable_id(request_id) else None,
                           "error": {"code": INTERNAL_ERROR, "message": "Internal error",
                                     "data": {"detail": "The backend produced a result it cannot write as JSON."}}})
        self.write_bytes(line.encode("ascii") + b"\n")

    def notify(self, method, params):
        self.write_document({"jsonrpc": "2.0", "method": method, "params": params})

    def answer_error(self, request_id, code, message, detail=None, fix=None):
        self.write_document({"jsonrpc": "2.0", "id": request_id,
                             "error": RpcError(code, message, detail, fix).to_json()})

    # Input

    def serve(self, stream):
        while True:
            raw = stream.readline(MAX_LINE_BYTES + 1)
            if not raw:
                return
            if len(raw) > MAX_LINE_BYTES and not raw.endswith(b"\n"):
                while raw and not raw.endswith(b"\n"):
                    raw = stream.readline(1024 * 1024)
                self.answer_error(None, INVALID_REQUEST, "Invalid Request",
                                  "The request line is longer than %d MiB." % (MAX_LINE_BYTES // (1024 * 1024)))
                continue
            try:
                self.handle_line(raw)
            except Exception:  # nothing a line holds may end the server
                log("Unexpected failure reading a request:\n%s" % traceback.format_exc().rstrip())
                self.answer_error(None, INTERNAL_ERROR, "Internal error", "The request could not be handled.")

    def handle_line(self, raw):
        raw = raw.strip()
        if not raw:
            return
        try:
            request = json.loads(raw.decode("utf-8"), parse_constant=_reject_constant)
        except (UnicodeDecodeError, ValueError, RecursionError):
            self.answer_error(None, PARSE_ERROR, "Parse error", "The request line is not valid JSON.")
            return
        if not isinstance(request, dict):
            self.answer_error(None, INVALID_REQUEST, "Invalid Request", "A request must be a JSON object.")
            return
        has_id = "id" in request
        request_id = request.get("id")
        if not (request_id is None or echoable_id(request_id)):
            self.answer_error(None, INVALID_REQUEST, "Invalid Request",
                              "The request id must be a string or a finite number.")
            return
        method = request.get("method")
        if request.get("jsonrpc") != "2.0" or not isinstance(method, str):
            self.answer_error(request_id, INVALID_REQUEST, "Invalid Request",
                              'A request needs "jsonrpc": "2.0" and a string "method".')
            return
        params = request.get("params")
        if params is None:
            params = {}
        if not isinstance(params, dict):
            self.answer_error(request_id, INVALID_PARAMS, "Invalid params", "Parameters must be a JSON object.")
            return
        if method in self.hooks.crashes:
            log("Test hook: crashing on " + method)
            os._exit(1)
        with self.idle:
            self.inflight += 1
        worker = threading.Thread(target=self.run, args=(has_id, request_id, method, params),
                                  name="rpc-" + method[:40], daemon=True)
        try:
            worker.start()
        except RuntimeError:
            with self.idle:
                self.inflight -= 1
                self.idle.notify_all()
            log("Could not start a thread for " + method[:40])
            if has_id:
                self.answer_error(request_id, SERVER_ERROR, "Server busy", "The backend cannot start more work now.",
                                  "Wait for running requests to finish, then try again.")

    def run(self, has_id, request_id, method, params):
        try:
            document = self.call(request_id, method, params)
            if self.hooks.crash_after(method, self.data_dir):
                log("Test hook: crashing after handling " + method)
                with self.write_lock:
                    try:
                        self.out.flush()
                    except (OSError, ValueError):
                        pass
                    os._exit(1)
            if has_id:
                self.write_document(document)
        finally:
            with self.idle:
                self.inflight -= 1
                self.idle.notify_all()

    def call(self, request_id, method, params):
        try:
            delay = self.hooks.delay_for(method)
            if delay:
                time.sleep(delay)
            if method in self.hooks.malformed:
                self.write_bytes(hooks_module.MALFORMED_LINE)
            if method in self.hooks.errors:
                raise RpcError(SERVER_ERROR, "Injected failure in " + method,
                               detail="The test hook %s names this method." % hooks_module.ERROR,
                               fix="Unset %s to get normal answers." % hooks_module.ERROR)
            handler = self.registry.get(method)
            if handler is None:
                raise RpcError(METHOD_NOT_FOUND, "Method not found", detail="Unknown method: " + method)
            result = handler(params, Context(self.data_dir, self.notify))
            return {"jsonrpc": "2.0", "id": request_id, "result": result}
        except RpcError as error:
            return {"jsonrpc": "2.0", "id": request_id, "error": error.to_json()}
        except Exception as error:
            log("Unexpected failure in %s:\n%s" % (method, traceback.format_exc().rstrip()))
            return {"jsonrpc": "2.0", "id": request_id,
                    "error": RpcError(INTERNAL_ERROR, "Internal error",
                                      detail="%s failed unexpectedly (%s)." % (method, type(error).__name__),
                                      fix="Try again; the backend log has the details.").to_json()}

    def wait_idle(self, seconds):
        deadline = time.monotonic() + seconds
        with self.idle:
            while self.inflight:
                left = deadline - time.monotonic()
                if left <= 0:
                    return
                self.idle.wait(left)

    def finish(self):
        """Leave without cutting a line in half; worker threads are not waited for."""
        got = self.write_lock.acquire(timeout=1.0)
        try:
            self.out.flush()
        except (OSError, ValueError):
            pass
        for stream in (sys.stderr,):
            try:
                stream.flush()
            except (OSError, ValueError):
                pass
        if got:
            self.write_lock.release()


def _on_terminate(signum, frame):
    raise _Terminate()


def main():
    hooks = hooks_module.Hooks()
    if hooks.bad_stderr:
        try:
            sys.stderr.flush()
            sys.stderr.buffer.write(hooks_module.BAD_STDERR_BYTES)
            sys.stderr.buffer.flush()
        except (OSError, ValueError):
            pass
    data_dir = os.environ.get("DATA_DIR") or str(default_data_dir())
    # Standard output carries the protocol only; a stray print() anywhere lands on standard error.
    protocol_out = sys.stdout.buffer
    sys.stdout = sys.stderr
    server = Server(data_dir, collect_methods(), hooks, protocol_out)
    signal.signal(signal.SIGTERM, _on_terminate)
    try:
        server.serve(sys.stdin.buffer)
        server.wait_idle(EOF_GRACE_SECONDS)
    except (_Terminate, KeyboardInterrupt):
        pass
    server.finish()
    os._exit(0)


if __name__ == "__main__":
    main()
