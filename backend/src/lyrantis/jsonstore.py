"""JSON files under DATA_DIR: locked read-modify-write, atomic replacement."""

import datetime
import json
import os
import pathlib
import tempfile
import threading

from .errors import SERVER_ERROR, RpcError

_locks = {}
_locks_guard = threading.Lock()


def lock_for(path):
    """One re-entrant lock per file, shared by every handler thread."""
    key = str(pathlib.Path(path).resolve())
    with _locks_guard:
        lock = _locks.get(key)
        if lock is None:
            lock = threading.RLock()
            _locks[key] = lock
        return lock


def read_json(path, default):
    """The file's JSON object, or `default` when the file does not exist.
    A damaged file is reported, never silently replaced."""
    path = pathlib.Path(path)
    try:
        text = path.read_text(encoding="utf-8")
    except FileNotFoundError:
        return default
    except OSError as exc:
        raise RpcError(SERVER_ERROR, "Could not read data file",
                       detail=f"{path.name}: {exc.strerror or exc}") from None
    try:
        value = json.loads(text)
    except ValueError as exc:
        raise RpcError(SERVER_ERROR, "Data file is damaged",
                       detail=f"{path.name} is not valid JSON ({exc.msg}, line {exc.lineno})",
                       fix=f"Restore or delete {path} and run the import again.") from None
    if not isinstance(value, dict):
        raise RpcError(SERVER_ERROR, "Data file is damaged",
                       detail=f"{path.name} does not hold a JSON object",
                       fix=f"Restore or delete {path} and run the import again.")
    return value


def is_temp_name(name):
    """Whether a file name is one of write_atomic's temporary files."""
    return name.startswith(".") and name.endswith(".tmp")


def write_atomic(path, data):
    """Writes bytes through a temporary file beside the target and os.replace, so a
    crash never leaves half a file behind and no reader sees one. Raises OSError."""
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix="." + path.name + ".", suffix=".tmp", dir=path.parent)
    try:
        with os.fdopen(fd, "wb") as handle:
            handle.write(data)
            handle.flush()
            os.fsync(handle.fileno())
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def write_json(path, value):
    """Writes the whole file atomically (see write_atomic)."""
    path = pathlib.Path(path)
    data = (json.dumps(value, ensure_ascii=False, indent=1, allow_nan=False) + "\n").encode("utf-8")
    try:
        write_atomic(path, data)
    except OSError as exc:
        raise RpcError(SERVER_ERROR, "Could not write data file",
                       detail=f"{path.name}: {exc.strerror or exc}",
                       fix="Check that the data folder is writable and the disk is not full.") from None


def utc_now():
    """Current UTC time as YYYY-MM-DDTHH:MM:SS (no fraction, no zone suffix)."""
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")
