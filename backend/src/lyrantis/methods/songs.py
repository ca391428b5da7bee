"""Song library: list, read, change, search, copy, create, export and import songs."""

import json
import re

from lyrantis import params as p
from lyrantis import jsonstore, records
from lyrantis.errors import SERVER_ERROR, RpcError, invalid_params
from lyrantis.songstore import (decode_text, flatten_lyrics, merge_sections, new_id, now_iso, open_user_file,
                                parse_lyrics, section_label, store_for, summary)

BPM_RANGE = (1, 999)
SONG_FILE_LIMIT = 5 * 1024 * 1024
LIBRARY_FILE_LIMIT = 200 * 1024 * 1024
EXPORT_FORMATS = ("text", "markdown", "json", "rozididiz")
LIBRARY_FORMAT = "lyrantis-library"


def _store(ctx):
    return store_for(ctx.data_dir)


def list_songs(params, ctx):
    return [summary(song) for song in _store(ctx).all()]


def get_song(params, ctx):
    return _store(ctx).get(p.song_id(params))


def delete_song(params, ctx):
    song_id = p.song_id(params)
    _store(ctx).delete(song_id)
    return {"deleted": True, "id": song_id}


def toggle_favorite(params, ctx):
    song_id = p.song_id(params)

    def flip(song):
        song["favorited"] = not song.get("favorited", False)

    return {"id": song_id, "favorited": _store(ctx).update(song_id, flip)["favorited"]}


def _bpm_value(value, where):
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)) or (
            isinstance(value, float) and not value.is_integer()):
        raise invalid_params('"%s" must be a whole number.' % where)
    value = int(value)
    if not BPM_RANGE[0] <= value <= BPM_RANGE[1]:
        raise invalid_params('"%s" must be between %d and %d beats per minute.' % ((where,) + BPM_RANGE),
                             "Enter a tempo such as 96.")
    return value


# update_song: member name -> accepted types; None removes an optional member.
_UPDATE_FIELDS = {
    "title": (str,), "genre": (str, None), "mood": (str, None), "key": (str, None), "notes": (str, None),
    "person": (str, None), "lyrics": (str, None), "tags": (list, None), "bpm": (int, None),
    "audio_file": (str, None), "midi_file": (str, None), "audio_metadata": (dict, None), "favorited": (bool,),
}


def update_song(params, ctx):
    song_id = p.song_id(params)
    fields = p.obj(params, "fields")
    unknown = sorted(set(fields) - set(_UPDATE_FIELDS))
    if unknown:
        raise invalid_params("These fields cannot be changed: %s." % ", ".join(unknown),
                             "Send only %s." % ", ".join(sorted(_UPDATE_FIELDS)))
    changes = {}
    for name, value in fields.items():
        kinds = _UPDATE_FIELDS[name]
        if value is None:
            if None not in kinds:
                raise invalid_params('"%s" cannot be null.' % name)
            changes[name] = None
        elif name == "bpm":
            changes[name] = _bpm_value(value, "bpm")
        elif name == "tags":
            if not isinstance(value, list) or not all(isinstance(tag, str) for tag in value):
                raise invalid_params('"tags" must be an array of strings.')
            changes[name] = list(value)
        elif name == "audio_metadata":
            if not isinstance(value, dict):
                raise invalid_params('"audio_metadata" must be an object.')
            try:
                changes[name] = records.clean(value, "AudioAnalysisResult", "audio_metadata")
            except records.ShapeError as error:
                raise invalid_params(str(error))
        elif not isinstance(value, kinds[0]):
            raise invalid_params('"%s" has the wrong type.' % name)
        else:
            changes[name] = value

    def apply(song):
        for name, value in changes.items():
            if name == "lyrics":
                sections = parse_lyrics(value) if value is not None else []
                song["structure"] = merge_sections(song.get("structure"), sections)
            elif value is None:
                song.pop(name, None)
            else:
                song[name] = value

    return _store(ctx).update(song_id, apply)


def _terms(text):
    return [t for t in text.casefold().split() if t]


def search_songs(params, ctx):
    query = p.text(params, "query", allow_empty=True)
    terms = _terms(query)
    results = []
    for song in _store(ctx).all():
        haystack = [song.get("title", ""), song.get("person", "")] + list(song.get("tags") or [])
        haystack += [s["lyrics"] for s in song.get("structure") or []]
        haystack = "\n".join(haystack).casefold()
        if all(term in haystack for term in terms):
            results.append(summary(song))
    return results


def _next_version_title(title, taken):
    match = re.match(r"^(.*) \(v(\d+)\)$", title)
    base, number = (match.group(1), int(match.group(2)) + 1) if match else (title, 2)
    while "%s (v%d)" % (base, number) in taken:
        number += 1
    return "%s (v%d)" % (base, number)


def duplicate_song(params, ctx):
    song_id = p.song_id(params)
    store = _store(ctx)
    with store.lock:
        song = store.get(song_id)
        taken = {s.get("title") for s in store.all()}
        song["id"] = new_id()
        song["title"] = _next_version_title(song.get("title") or "Untitled", taken)
        song["favorited"] = False
        song["created_at"] = song["updated_at"] = now_iso()
        return store.save(song)


def _new_song(fields):
    song = {"id": new_id(), "favorited": False}
    song.update(fields)
    song["created_at"] = song["updated_at"] = now_iso()
    return song


def create_song(params, ctx):
    title = p.text(params, "title").strip()
    song = {"title": title, "content_type": "manual"}
    for key in ("genre", "mood", "key", "notes"):
        value = p.text(params, key, required=False, allow_empty=True)
        if value:
            song[key] = value
    bpm = _bpm_value(params.get("bpm"), "bpm")
    if bpm is not None:
        song["bpm"] = bpm
    tags = p.text_list(params, "tags")
    if tags:
        song["tags"] = tags
    lyrics = p.text(params, "lyrics", required=False, allow_empty=True) or ""
    song["structure"] = parse_lyrics(lyrics)
    return _store(ctx).save(_new_song(song))


# Export

def _meta_line(song, separator):
    parts = []
    for label, key in (("Genre", "genre"), ("Mood", "mood"), ("Key", "key"), ("BPM", "bpm")):
        if song.get(key) not in (None, ""):
            parts.append("%s: %s" % (label, song[key]))
    return separator.join(parts)


def _section_heading(label):
    return label.replace("_", " ").title()


def export_text(song):
    out = [song.get("title") or "Untitled"]
    meta = _meta_line(song, " · ")
    if meta:
        out.append(meta)
    out.append("")
    for section in song.get("structure") or []:
        out.append("[%s]" % section["section"].upper())
        out.append(section["lyrics"].replace("\\n", "\n"))
        out.append("")
    if song.get("notes"):
        out += ["Notes:", song["notes"], ""]
    if song.get("tags"):
        out += ["Tags: " + ", ".join(song["tags"]), ""]
    return "\n".join(out).rstrip("\n") + "\n"


def export_markdown(song):
    out = ["# " + (song.get("title") or "Untitled"), ""]
    for label, key in (("Genre", "genre"), ("Mood", "mood"), ("Key", "key"), ("BPM", "bpm")):
        if song.get(key) not in (None, ""):
            out.append("- **%s:** %s" % (label, song[key]))
    if song.get("tags"):
        out.append("- **Tags:** " + ", ".join(song["tags"]))
    if out[-1] != "":
        out.append("")
    for section in song.get("structure") or []:
        out += ["## " + _section_heading(section["section"]), ""]
        if section.get("chords"):
            out += ["*Chords: %s*" % section["chords"], ""]
        lines = section["lyrics"].replace("\\n", "\n").split("\n")
        out += [line + "  " if i < len(lines) - 1 and line else line for i, line in enumerate(lines)]
        out.append("")
    if song.get("notes"):
        out += ["## Notes", "", song["notes"], ""]
    return "\n".join(out).rstrip("\n") + "\n"


def export_studio(song):
    sections = []
    for section in song.get("structure") or []:
        entry = {"name": section["section"], "label": _section_heading(section["section"]),
                 "lyrics": section["lyrics"].replace("\\n", "\n")}
        chords = [c for c in re.split(r"[\s\-|,]+", section.get("chords") or "") if c]
        if chords:
            entry["chords"] = chords
        if "energy" in section:
            entry["energy"] = section["energy"]
        sections.append(entry)
    style = ", ".join(x for x in [song.get("genre"), song.get("mood")] + list(song.get("instrumentation") or []) if x)
    document = {
        "format": "rozididiz",
        "version": 1,
        "title": song.get("title") or "Untitled",
        "style_prompt": style,
        "bpm": song.get("bpm"),
        "key": song.get("key"),
        "time_signature": (song.get("music_theory") or {}).get("time_signature", "4/4"),
        "sections": sections,
        "tags": song.get("tags") or [],
        "source_song_id": song.get("id"),
    }
    return json.dumps({k: v for k, v in document.items() if v is not None}, ensure_ascii=False, indent=2) + "\n"


def export_song(params, ctx):
    song_id = p.song_id(params)
    fmt = p.text(params, "format")
    if fmt not in EXPORT_FORMATS:
        raise invalid_params('Unknown export format "%s".' % fmt, "Use one of: %s." % ", ".join(EXPORT_FORMATS))
    song = _store(ctx).get(song_id)
    if fmt == "text":
        content = export_text(song)
    elif fmt == "markdown":
        content = export_markdown(song)
    elif fmt == "json":
        content = json.dumps(song, ensure_ascii=False, indent=2) + "\n"
    else:
        content = export_studio(song)
    return {"content": content, "format": fmt}


def export_library(params, ctx):
    songs = _store(ctx).all()
    document = {"format": LIBRARY_FORMAT, "version": 1, "exported_at": jsonstore.utc_now(), "count": len(songs),
                "songs": songs}
    return {"content": json.dumps(document, ensure_ascii=False, indent=2) + "\n", "count": len(songs)}


# Import

def _fingerprint(song):
    return ((song.get("title") or "").strip().casefold(), flatten_lyrics(song).strip().casefold())


def import_library(params, ctx):
    path, data = open_user_file(p.text(params, "path"), ("json",), LIBRARY_FILE_LIMIT, "Library import")
    try:
        document = json.loads(decode_text(data))
    except (ValueError, RecursionError):
        raise RpcError(SERVER_ERROR, "Not a library file", detail="%s is not valid JSON." % path.name,
                       fix="Choose a file written by Export All Songs.")
    entries = document.get("songs") if isinstance(document, dict) else document
    if not isinstance(entries, list):
        raise RpcError(SERVER_ERROR, "Not a library file",
                       detail='%s holds no "songs" list.' % path.name,
                       fix="Choose a file written by Export All Songs; single songs go through Import File.")
    store = _store(ctx)
    imported = skipped = failed = 0
    with store.lock:
        existing = store.all()
        ids = {song["id"] for song in existing}
        prints = {_fingerprint(song) for song in existing}
        for entry in entries:
            try:
                song = records.clean(entry, "Song")
            except records.ShapeError:
                failed += 1
                continue
            song_id = song.get("id")
            if (isinstance(song_id, str) and song_id in ids) or _fingerprint(song) in prints:
                skipped += 1
                continue
            if not (isinstance(song_id, str) and p.SONG_ID.match(song_id)):
                song["id"] = new_id()
            song.setdefault("title", "Untitled")
            song.setdefault("favorited", False)
            song.setdefault("created_at", now_iso())
            store.save(song)
            ids.add(song["id"])
            prints.add(_fingerprint(song))
            imported += 1
    return {"imported": imported, "skipped_duplicates": skipped, "failed": failed}


# Matched against stripped text, so no pattern needs a trailing \s* after a lazy group (which is quadratic).
_META = re.compile(r"(?:[-*]\s*)?(?:\*\*)?(Genre|Mood|Key|BPM|Tags)(?::\*\*|\*\*:|:)(.*)", re.IGNORECASE | re.DOTALL)
_META_SEPARATOR = re.compile(r"\s[\u00b7|]\s")
_MARKDOWN_HEADING = re.compile(r"#{2,6}\s(.*)", re.DOTALL)
_MARKDOWN_CHORDS = re.compile(r"\*Chords:(.*)\*", re.DOTALL)
_TAGS_LINE = re.compile(r"\s*(?:[-*]\s*)?(?:\*\*)?Tags(?::\*\*|:)")


def _apply_meta(song, name, value):
    name = name.lower()
    if not value:
        return
    if name == "bpm":
        match = re.match(r"^(\d{1,3})\b", value)
        if match and BPM_RANGE[0] <= int(match.group(1)) <= BPM_RANGE[1]:
            song["bpm"] = int(match.group(1))
    elif name == "tags":
        tags = [t.strip().lower() for t in value.split(",") if t.strip()]
        if tags:
            song["tags"] = tags
    else:
        song[name] = value


def _split_meta_line(line):
    """'Genre: pop · Mood: happy' -> [(name, value), ...] when every part is a known field."""
    parts = _META_SEPARATOR.split(line.strip())
    found = []
    for part in parts:
        match = _META.fullmatch(part.strip())
        if not match:
            return []
        found.append((match.group(1), match.group(2).strip()))
    return found


def _song_from_text(text, stem, markdown):
    """A song from a lyrics text: an optional title line, optional "Genre: … · Mood: …" lines,
    sections marked [VERSE] (or "## Verse" in Markdown), an optional "Notes:" block and "Tags:" line."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    song = {"content_type": "manual"}
    for index, line in enumerate(lines):
        if re.match(r"^\s*(?:##\s*Notes|Notes:)\s*$", line, re.IGNORECASE):
            song["notes"] = "\n".join(lines[index + 1:])
            lines = lines[:index]
            break
    for holder in ("notes", None):
        block = song.get("notes", "").split("\n") if holder else lines
        kept = []
        for line in block:
            if _TAGS_LINE.match(line):
                _apply_meta(song, "tags", line.split(":", 1)[1].lstrip("*").strip())
            else:
                kept.append(line)
        if holder:
            song["notes"] = "\n".join(kept).strip()
            if not song["notes"]:
                del song["notes"]
        else:
            lines = kept
    index = 0
    while index < len(lines) and not lines[index].strip():
        index += 1
    title = None
    if index < len(lines):
        first = lines[index].strip()
        following = lines[index + 1].strip() if index + 1 < len(lines) else ""
        if markdown and first.startswith("# "):
            title = first[2:].strip()
        elif not markdown and not re.match(r"^\[.*\]$", first) and (not following or _split_meta_line(following)):
            title = first
        if title is not None:
            index += 1
    while index < len(lines):
        stripped = lines[index].strip()
        pairs = _split_meta_line(stripped) if stripped else None
        if pairs is None:
            index += 1
            continue
        if not pairs:
            break
        for name, value in pairs:
            _apply_meta(song, name, value)
        index += 1
    body = lines[index:]
    chords = {}
    if markdown:
        kept = []
        current = None
        for line in body:
            heading = _MARKDOWN_HEADING.fullmatch(line.strip())
            if heading and heading.group(1).rstrip("#").strip():
                current = section_label(heading.group(1).rstrip("#").strip())
            chord_line = _MARKDOWN_CHORDS.fullmatch(line.strip())
            if chord_line and chord_line.group(1).strip() and current:
                chords.setdefault(current, chord_line.group(1).strip())
                continue
            kept.append(line[:-2] if line.endswith("  ") else line)
        body = kept
    structure = parse_lyrics("\n".join(body), headings=markdown)
    for section in structure:
        if section["section"] in chords:
            section["chords"] = chords[section["section"]]
    song["title"] = title or re.sub(r"[_\-]+", " ", stem).strip().title() or "Untitled"
    song["structure"] = structure
    return song


def import_song_file(params, ctx):
    path, data = open_user_file(p.text(params, "path"), ("txt", "md", "json"), SONG_FILE_LIMIT, "Song import")
    text = decode_text(data)
    suffix = path.suffix.lower()
    if suffix == ".json":
        try:
            document = json.loads(text)
        except (ValueError, RecursionError):
            raise RpcError(SERVER_ERROR, "Not a song file", detail="%s is not valid JSON." % path.name,
                           fix="Choose a song exported as JSON, or a .txt or .md lyrics file.")
        if isinstance(document, dict) and isinstance(document.get("songs"), list):
            raise RpcError(SERVER_ERROR, "This is a library file",
                           detail="%s holds a whole library." % path.name, fix="Use Import Library for it.")
        if isinstance(document, dict) and isinstance(document.get("song"), dict):
            document = document["song"]
        try:
            song = records.clean(document, "Song")
        except records.ShapeError as error:
            raise RpcError(SERVER_ERROR, "Not a song file", detail="%s: %s." % (path.name, error),
                           fix="Choose a song exported as JSON, or a .txt or .md lyrics file.")
        song.pop("id", None)
        song.setdefault("title", path.stem)
        song.setdefault("content_type", "manual")
    else:
        if not text.strip():
            raise RpcError(SERVER_ERROR, "The file is empty", detail="%s holds no lyrics." % path.name)
        song = _song_from_text(text, path.stem, markdown=suffix == ".md")
    song["favorited"] = False
    return _store(ctx).save(_new_song(song))


METHODS = {
    "list_songs": list_songs,
    "get_song": get_song,
    "update_song": update_song,
    "delete_song": delete_song,
    "toggle_favorite": toggle_favorite,
    "search_songs": search_songs,
    "duplicate_song": duplicate_song,
    "create_song": create_song,
    "export_song": export_song,
    "export_library": export_library,
    "import_library": import_library,
    "import_song_file": import_song_file,
}
