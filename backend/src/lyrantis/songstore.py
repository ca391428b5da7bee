"""Song storage: one JSON file per song in DATA_DIR/songs, written atomically."""

import collections
import datetime
import json
import os
import pathlib
import re
import stat
import threading
import uuid

from lyrantis import jsonstore, material, records
from lyrantis.errors import NOT_FOUND, SERVER_ERROR, RpcError, invalid_params
from lyrantis.params import SONG_ID

_stores = {}
_stores_lock = threading.Lock()


TIME_KEYS = ("created_at", "updated_at")


def now_iso():
    """The current time as songs carry it: UTC, milliseconds, no zone suffix (2025-03-14T09:26:53.589)."""
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3]


def utc_text(value):
    """A stored time in the form songs carry: a text with a zone (older files, imported libraries)
    becomes the same moment in UTC without the suffix; anything else is returned unchanged."""
    if not isinstance(value, str):
        return value
    try:
        moment = datetime.datetime.fromisoformat(value.strip().replace("Z", "+00:00").replace("z", "+00:00"))
        if moment.tzinfo is None:
            return value
        moment = moment.astimezone(datetime.timezone.utc)
    except (ValueError, OverflowError):
        return value
    text = moment.strftime("%Y-%m-%dT%H:%M:%S")
    return text + (".%03d" % (moment.microsecond // 1000) if moment.microsecond else "")


def _with_utc_times(song):
    for key in TIME_KEYS:
        if key in song:
            song[key] = utc_text(song[key])
    return song


def new_id():
    return str(uuid.uuid4())


def store_for(data_dir):
    key = str(pathlib.Path(data_dir).resolve())
    with _stores_lock:
        if key not in _stores:
            _stores[key] = SongStore(pathlib.Path(key))
        return _stores[key]


def not_found(song_id):
    return RpcError(NOT_FOUND, "Song not found", detail="There is no song with the id %s." % song_id,
                    fix="Reload the library; the song may have been deleted.")


class SongStore:
    def __init__(self, data_dir):
        self.folder = data_dir / "songs"
        self.lock = threading.RLock()
        self._cache = {}  # id -> (mtime_ns, size, song)
        self._clean_leftovers()

    def _clean_leftovers(self):
        try:
            for entry in os.scandir(self.folder):
                if jsonstore.is_temp_name(entry.name):
                    os.unlink(entry.path)
        except OSError:
            pass

    def path(self, song_id):
        if not isinstance(song_id, str) or not SONG_ID.match(song_id):
            raise invalid_params("Not a valid song id.")
        return self.folder / (song_id + ".json")

    def _read(self, path, st):
        song_id = path.stem
        cached = self._cache.get(song_id)
        if cached and cached[0] == st.st_mtime_ns and cached[1] == st.st_size:
            return cached[2]
        data = material.read_json(path)
        try:
            song = records.clean(data, "Song")
        except records.ShapeError:
            song = None
        if song is not None:
            song["id"] = song_id
            _with_utc_times(song)
        self._cache[song_id] = (st.st_mtime_ns, st.st_size, song)
        return song

    def get(self, song_id):
        path = self.path(song_id)
        with self.lock:
            try:
                st = path.stat()
            except OSError:
                raise not_found(song_id)
            song = self._read(path, st)
            if song is None:
                raise RpcError(SERVER_ERROR, "Song file is damaged",
                               detail="The stored file of song %s cannot be read." % song_id,
                               fix="Delete the song, or restore its file in the songs folder.")
            return json.loads(json.dumps(song))

    def all(self):
        """Every readable song, newest first; damaged files are skipped."""
        songs = []
        with self.lock:
            try:
                entries = list(os.scandir(self.folder))
            except OSError:
                return []
            seen = set()
            for entry in entries:
                name = entry.name
                if not name.endswith(".json") or not SONG_ID.match(name[:-5]):
                    continue
                try:
                    st = entry.stat()
                except OSError:
                    continue
                if not stat.S_ISREG(st.st_mode):
                    continue
                seen.add(name[:-5])
                song = self._read(pathlib.Path(entry.path), st)
                if song is not None:
                    songs.append(json.loads(json.dumps(song)))
            for gone in set(self._cache) - seen:
                del self._cache[gone]
        songs.sort(key=lambda s: s.get("id", ""))
        songs.sort(key=lambda s: _sort_time(s.get("created_at")), reverse=True)
        return songs

    def save(self, song):
        song = _with_utc_times(records.clean(song, "Song"))
        path = self.path(song.get("id"))
        data = json.dumps(song, ensure_ascii=False, allow_nan=False, indent=2).encode("utf-8")
        with self.lock:
            jsonstore.write_atomic(path, data)
        return song

    def update(self, song_id, change):
        """Loads the song, applies change(song) and saves it, all under the lock; returns the saved song."""
        with self.lock:
            song = self.get(song_id)
            change(song)
            song["updated_at"] = now_iso()
            return self.save(song)

    def delete(self, song_id):
        path = self.path(song_id)
        with self.lock:
            try:
                path.unlink()
            except FileNotFoundError:
                raise not_found(song_id)
            self._cache.pop(song_id, None)


def _sort_time(value):
    if isinstance(value, str):
        try:
            parsed = datetime.datetime.fromisoformat(value.replace("Z", "+00:00"))
            if parsed.tzinfo is None:
                parsed = parsed.replace(tzinfo=datetime.timezone.utc)
            return parsed.timestamp()
        except (ValueError, OverflowError):
            pass
    return float("-inf")


def summary(song):
    """The library entry of a song."""
    entry = {"id": song["id"], "title": song.get("title", "Untitled"), "favorited": bool(song.get("favorited", False))}
    for key in ("genre", "mood", "person", "tags", "created_at", "content_type", "audio_file"):
        if key in song:
            entry[key] = song[key]
    provider = song.get("_meta", {}).get("provider")
    if provider:
        entry["provider"] = provider
    articles = song.get("source_info", {}).get("articles_used") or []
    if articles:
        first = articles[0]
        attribution = {}
        for source, target in (("source_name", "source_name"), ("title", "article_title"), ("category", "category")):
            if first.get(source):
                attribution[target] = first[source]
        if attribution:
            entry["source_info"] = attribution
    return entry


# Lyrics text: "[LABEL]" lines start sections; the stored section label is lower case with underscores.

_MARKER = re.compile(r"^\s*\[([^\[\]]{1,40})\]\s*$")
_HEADING = re.compile(r"#{2,6}\s(.*)", re.DOTALL)  # on a stripped line; the closing #s are cut in Python


def section_label(text):
    label = re.sub(r"[\s\-]+", "_", text.strip().lower())
    label = re.sub(r"[^\w]", "", label)
    return label or "verse"


def _trim_block(lines):
    """The lines without blank lines at either end, joined, each without trailing blanks."""
    start, end = 0, len(lines)
    while start < end and not lines[start].strip():
        start += 1
    while end > start and not lines[end - 1].strip():
        end -= 1
    return "\n".join(line.rstrip() for line in lines[start:end])


def _marker_label(line, headings):
    """The label of a "[LABEL]" line (or of a "## Label" line with headings), else None."""
    match = _MARKER.match(line)
    if match:
        return match.group(1)
    if headings:
        heading = _HEADING.fullmatch(line.strip())
        if heading:
            label = heading.group(1).rstrip("#").strip()
            if 1 <= len(label) <= 40:
                return label
    return None


def parse_lyrics(text, headings=False):
    """Sections from a lyrics text; text without any marker becomes verses split at blank lines."""
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    lines = text.split("\n")
    sections = []
    current = None
    lead = []
    found_marker = False
    for line in lines:
        label = _marker_label(line, headings)
        if label is not None:
            found_marker = True
            current = {"section": section_label(label), "lines": []}
            sections.append(current)
        elif current is None:
            lead.append(line)
        else:
            current["lines"].append(line)
    result = []
    if not found_marker:
        stanzas = re.split(r"\n\s*\n", _trim_block(lead))
        stanzas = [s for s in (_trim_block(s.split("\n")) for s in stanzas) if s]
        return [{"section": "verse_%d" % (i + 1), "lyrics": s} for i, s in enumerate(stanzas)]
    intro = _trim_block(lead)
    if intro:
        result.append({"section": "intro", "lyrics": intro})
    for section in sections:
        result.append({"section": section["section"], "lyrics": _trim_block(section["lines"])})
    return result


def flatten_lyrics(song):
    blocks = []
    for section in song.get("structure") or []:
        blocks.append("[%s]\n%s" % (section["section"].upper(), section["lyrics"].replace("\\n", "\n")))
    return "\n\n".join(blocks)


def merge_sections(old, new):
    """New sections keep the chords, tabs, energy and dynamics of the old section of the same label."""
    pool = {}
    for section in old or []:
        pool.setdefault(section["section"], collections.deque()).append(section)
    merged = []
    for section in new:
        previous = pool.get(section["section"])
        if previous:
            keep = previous.popleft()
            for key in ("chords", "guitar_tab", "energy", "dynamics"):
                if key in keep:
                    section[key] = keep[key]
        merged.append(section)
    return merged


# Files named by the application: opened read-only, regular files of the accepted types only.

def _unsupported(what, extensions, detail):
    return RpcError(SERVER_ERROR, "Unsupported file type", detail=detail,
                    fix="Choose a file ending in %s." % " or ".join("." + e for e in extensions))


def _opened_path(fd, fallback):
    """The path of the file behind an open descriptor, links resolved."""
    try:
        return pathlib.Path(os.readlink("/proc/self/fd/%d" % fd))
    except OSError:
        return pathlib.Path(os.path.realpath(fallback))


def open_user_file(path_text, extensions, limit_bytes, what):
    """Reads a file the application names; raises RpcError for anything but a regular file of the
    given types. A link counts as the file it points to: its target must be of the given types.
    Returns (path of the file read, links resolved; its bytes)."""
    path, f = open_user_file_object(path_text, extensions, limit_bytes, what)
    with f:
        try:
            return path, f.read(limit_bytes + 1)[:limit_bytes]
        except OSError as error:
            raise RpcError(SERVER_ERROR, "File not readable",
                           detail="Cannot read %s: %s." % (path, error.strerror or "error"),
                           fix="Check the file's permissions.")


def open_user_file_object(path_text, extensions, limit_bytes, what):
    """As open_user_file, but returns (path, the open binary file) for the caller to read and close."""
    if not isinstance(path_text, str) or not path_text.strip():
        raise invalid_params('The parameter "path" must be a file path.')
    if "\x00" in path_text:
        raise invalid_params("The file path holds a NUL character.")
    path = pathlib.Path(path_text).expanduser()
    accepted = ", ".join("." + e for e in extensions)
    if path.suffix.lower().lstrip(".") not in extensions and not path.is_symlink():
        raise _unsupported(what, extensions, "%s accepts %s files; %s is not one." % (what, accepted, path.name))
    try:
        st = os.stat(path)
    except OSError as error:
        raise RpcError(SERVER_ERROR, "File not found",
                       detail="Cannot open %s: %s." % (path, error.strerror or "not readable"),
                       fix="Check that the file exists and is readable.")
    if not stat.S_ISREG(st.st_mode):
        raise RpcError(SERVER_ERROR, "Not a regular file", detail="%s is not a regular file." % path)
    try:
        fd = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_CLOEXEC", 0))
    except OSError as error:
        raise RpcError(SERVER_ERROR, "File not readable",
                       detail="Cannot read %s: %s." % (path, error.strerror or "error"),
                       fix="Check the file's permissions.")
    f = os.fdopen(fd, "rb")
    try:
        opened = os.fstat(fd)
        if not stat.S_ISREG(opened.st_mode):
            raise RpcError(SERVER_ERROR, "Not a regular file", detail="%s is not a regular file." % path)
        real = _opened_path(fd, path)
        if real.suffix.lower().lstrip(".") not in extensions:
            raise _unsupported(what, extensions, "%s links to %s, which is not a %s file." % (
                path.name, real, " or ".join("." + e for e in extensions)))
        if opened.st_size > limit_bytes:
            raise RpcError(SERVER_ERROR, "File too large", detail="%s is %d bytes; at most %d bytes are accepted." % (
                path.name, opened.st_size, limit_bytes))
    except BaseException:
        f.close()
        raise
    return real, f


def decode_text(data):
    for encoding in ("utf-8-sig", "cp1252"):
        try:
            return data.decode(encoding)
        except UnicodeDecodeError:
            continue
    return data.decode("latin-1")
