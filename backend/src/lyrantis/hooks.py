"""Fault and timing hooks for tests, chosen by environment variables (see backend/README.md).

LYRANTIS_TEST_DELAY       "method=seconds,..."  wait that long before handling the method
LYRANTIS_TEST_ERROR       "method,..."          answer the method with an error (data.detail, data.fix)
LYRANTIS_TEST_CRASH       "method,..."          exit at once (status 1) when the method arrives
LYRANTIS_TEST_CRASH_AFTER "method,..."          handle the method (its writes land), then exit (status 1)
                                                before its answer is written; once per method and data
                                                folder (a marker file there remembers it), so the restarted
                                                backend answers the user's retry
LYRANTIS_TEST_MALFORMED   "method,..."          write a line that is not JSON before the answer
LYRANTIS_TEST_BAD_STDERR  "1"                   write bytes that are not UTF-8 to standard error at start-up
LYRANTIS_TEST_FAST        "1"                   skip the pauses between generation stages
"""

import os
import sys
import time

DELAY = "LYRANTIS_TEST_DELAY"
ERROR = "LYRANTIS_TEST_ERROR"
CRASH = "LYRANTIS_TEST_CRASH"
CRASH_AFTER = "LYRANTIS_TEST_CRASH_AFTER"
CRASH_AFTER_MARKER = ".test-crashed-after-"
MALFORMED = "LYRANTIS_TEST_MALFORMED"
BAD_STDERR = "LYRANTIS_TEST_BAD_STDERR"
FAST = "LYRANTIS_TEST_FAST"

MALFORMED_LINE = b"{this line is not JSON\n"
BAD_STDERR_BYTES = b"\xff\xfe\xc3\x28 not UTF-8 \xa0\xa1\n"


def _names(value):
    return {name.strip() for name in (value or "").split(",") if name.strip()}


def _delays(value):
    delays = {}
    for item in (value or "").split(","):
        name, sep, seconds = item.partition("=")
        if not item.strip():
            continue
        try:
            if not sep:
                raise ValueError
            delays[name.strip()] = max(0.0, float(seconds))
        except ValueError:
            sys.stderr.write("Ignoring %s entry %r (expected method=seconds)\n" % (DELAY, item.strip()))
    return delays


class Hooks:
    def __init__(self, environ=None):
        env = os.environ if environ is None else environ
        self.delays = _delays(env.get(DELAY))
        self.errors = _names(env.get(ERROR))
        self.crashes = _names(env.get(CRASH))
        self.crashes_after = _names(env.get(CRASH_AFTER))
        self.malformed = _names(env.get(MALFORMED))
        self.bad_stderr = env.get(BAD_STDERR, "") not in ("", "0")

    def delay_for(self, method):
        return self.delays.get(method, 0.0)

    def crash_after(self, method, data_dir):
        """True the first time a method named in LYRANTIS_TEST_CRASH_AFTER has been handled in
        this data folder; the marker file it leaves there keeps later calls (in a restarted
        backend too) from crashing again."""
        if method not in self.crashes_after:
            return False
        marker = os.path.join(str(data_dir), CRASH_AFTER_MARKER + method)
        try:
            os.makedirs(str(data_dir), exist_ok=True)
            with open(marker, "x"):
                pass
        except FileExistsError:
            return False
        except OSError:
            pass
        return True


def fast():
    return os.environ.get(FAST, "") not in ("", "0")


def pause(seconds):
    """A pause between the stages of a long operation; none in fast test mode."""
    if seconds > 0 and not fast():
        time.sleep(seconds)
