"""Song writing and the work done on a song: explore, chat, refine, chords, tabs, production data,
lyric alignment and the hand-off to a studio."""

import datetime
import importlib
import json
import re
import urllib.parse

from lyrantis import arrange, audio, hooks, material, records, songwriter, webfetch
from lyrantis import params as p
from lyrantis.errors import SERVER_ERROR, RpcError, invalid_params
from lyrantis.methods.songs import export_studio
from lyrantis.songstore import new_id, now_iso, parse_lyrics, store_for

STAGE_PAUSE = 0.15
TIME_WINDOWS = {"this_week": 7, "last_week": 14, "recent": 30}
MAX_CHUNKS = 6
STUDIO_TIMEOUT = 10
STUDIO_ANSWER_LIMIT = 1024 * 1024


def stage(ctx, name, percent, message):
    """One stage of a long operation: a progress notification and a short pause."""
    ctx.progress(name, percent, message)
    hooks.pause(STAGE_PAUSE)


def _parse_time(value):
    if not isinstance(value, str) or not value:
        return None
    try:
        parsed = datetime.datetime.fromisoformat(value.replace("Z", "+00:00"))
        return parsed.astimezone(datetime.timezone.utc) if parsed.tzinfo else parsed.replace(
            tzinfo=datetime.timezone.utc)
    except (ValueError, OverflowError):
        return None


def _strategy_content_type(name, ctx):
    """The content type the strategy module gives a strategy, if that module knows it."""
    try:
        handler = importlib.import_module("lyrantis.methods.strategies").METHODS["list_strategies"]
        for strategy in handler({}, ctx) or []:
            if isinstance(strategy, dict) and strategy.get("name") == name:
                return strategy.get("content_type")
    except Exception:
        return None
    return None


def _score(text, words):
    lowered = text.lower()
    return sum(lowered.count(word) for word in words)


def _conversation_material(ctx, person, time_window, focus_words, seed, oldest=False):
    all_chunks = material.chunks(ctx.data_dir)
    if not all_chunks:
        raise RpcError(SERVER_ERROR, "No conversations imported yet",
                       detail="Songs from conversations need imported messages, and the message index is empty.",
                       fix="Import your messages first (Settings, Data Pipeline), or write from articles instead.")
    if person:
        pool = [c for c in all_chunks if c["contact"] == person or person in (c.get("participants") or [])]
        if not pool:
            raise RpcError(SERVER_ERROR, "No conversations with this person",
                           detail="The message index holds no conversations with %s." % person,
                           fix="Pick another person, or import messages again.")
    else:
        contacts = sorted({c["contact"] for c in all_chunks})
        scores = {name: sum(_score(c["text"], focus_words) for c in all_chunks if c["contact"] == name)
                  for name in contacts} if focus_words else {}
        if any(scores.values()):
            best = max(contacts, key=lambda name: (scores[name], name))
        else:
            best = contacts[seed % len(contacts)]
        pool = [c for c in all_chunks if c["contact"] == best]
    note = None
    newest_first = sorted(pool, key=lambda c: (_parse_time(c.get("end_date")) or datetime.datetime.min.replace(
        tzinfo=datetime.timezone.utc), c.get("id", "")), reverse=not oldest)
    if time_window and not oldest:
        since = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=TIME_WINDOWS[time_window])
        recent = [c for c in newest_first if (_parse_time(c.get("end_date")) or since) > since]
        if recent:
            newest_first = recent
        else:
            note = "Nothing in the chosen period, so the most recent conversations were used."
    if focus_words:
        newest_first.sort(key=lambda c: _score(c["text"], focus_words), reverse=True)
    chosen = newest_first[:MAX_CHUNKS]
    starts = [c.get("start_date") for c in chosen if isinstance(c.get("start_date"), str)]
    ends = [c.get("end_date") for c in chosen if isinstance(c.get("end_date"), str)]
    participants = sorted({name for c in chosen for name in c.get("participants") or [] if isinstance(name, str)})
    messages = sum(c.get("message_count") for c in chosen if isinstance(c.get("message_count"), int)
                   and not isinstance(c.get("message_count"), bool))
    source = {"content_type": "conversation", "participants": participants, "chunks_explored": len(chosen),
              "total_messages": messages}
    if starts:
        source["date_range_start"] = min(starts, key=lambda v: _parse_time(v) or datetime.datetime.max.replace(
            tzinfo=datetime.timezone.utc))
    if ends:
        source["date_range_end"] = max(ends, key=lambda v: _parse_time(v) or datetime.datetime.min.replace(
            tzinfo=datetime.timezone.utc))
    contact = person or chosen[0]["contact"]
    summary = "Drawn from %d conversation%s with %s (%d messages)." % (
        len(chosen), "" if len(chosen) == 1 else "s", contact, messages)
    return {"texts": [c["text"] for c in chosen], "names": participants + [contact], "person": contact,
            "source_info": source, "notes": " ".join(x for x in (summary, note) if x),
            "seed": [c.get("id") for c in chosen]}


def _article_material(ctx, focus_words, count=1):
    articles = material.articles(ctx.data_dir)
    if not articles:
        raise RpcError(SERVER_ERROR, "No articles yet",
                       detail="Songs from articles need stored articles, and there are none.",
                       fix="Add a feed, a web page or pasted text in the Articles tab, then refresh.")

    def newest(article):
        return max(material.text_of(article, "published"), material.text_of(article, "fetched_at"))

    ranked = sorted(articles, key=newest, reverse=True)
    if focus_words:
        ranked.sort(key=lambda a: _score(material.text_of(a, "title") + " " + material.text_of(a, "text") + " "
                                         + material.text_of(a, "summary"), focus_words), reverse=True)
    refs, texts, names = [], [], []
    for article in ranked[:count]:
        ref = {}
        for key in ("title", "source_name", "published", "category"):
            if material.text_of(article, key):
                ref[key] = material.text_of(article, key)
        refs.append(ref)
        texts += [material.text_of(article, "title"), material.text_of(article, "summary"),
                  material.text_of(article, "text")[:20000]]
        names.append(material.text_of(article, "author"))
    titles = ", ".join("\u201c%s\u201d" % r.get("title", "untitled") for r in refs)
    source = refs[0].get("source_name")
    notes = ("Drawn from the article %s%s." % (titles, " (%s)" % source if source else "") if len(refs) == 1
             else "Drawn from the articles %s." % titles)
    return {"texts": [t for t in texts if t], "names": names,
            "source_info": {"content_type": "article", "articles_used": refs}, "notes": notes,
            "seed": [[a.get("id"), material.text_of(a, "title")] for a in ranked[:count]]}


def _finish_song(ctx, written, extra):
    song = {"id": new_id(), "favorited": False}
    song.update(written)
    song.update({k: v for k, v in extra.items() if v not in (None, "")})
    song["created_at"] = song["updated_at"] = now_iso()
    return store_for(ctx.data_dir).save(song)


def _refine_in_place(song):
    song["structure"], changed = songwriter.refine_structure(song.get("structure") or [])
    song["notes"] = songwriter.refine_notes(song.get("notes"), changed)
    return song


def explore(params, ctx):
    prompt = p.text(params, "prompt", required=False, allow_empty=True) or ""
    person = p.text(params, "person", required=False)
    theme = p.text(params, "theme", required=False)
    time_window = p.text(params, "time", required=False)
    if time_window and time_window not in TIME_WINDOWS:
        raise invalid_params('"time" must be one of %s.' % ", ".join(TIME_WINDOWS))
    genre = p.text(params, "genre", required=False)
    mood = p.text(params, "mood", required=False)
    refine = p.flag(params, "refine")
    content_type = p.text(params, "content_type", required=False)
    if content_type and content_type not in ("article", "conversation"):
        raise invalid_params('"content_type" must be "article" or "conversation".')
    inspired_by = p.text_list(params, "inspired_by")
    strategy = p.text(params, "strategy", required=False, allow_empty=True) or ""
    if strategy and not content_type and _strategy_content_type(strategy, ctx) == "article":
        content_type = "article"
    use_articles = content_type == "article"

    if strategy == "theme_deep_dive" and not theme:
        theme = next(iter(material.graph_nodes(ctx.data_dir, "theme")), None)
    if strategy == "emotional_arc" and not mood:
        mood = next(iter(material.graph_nodes(ctx.data_dir, "emotion")), None)

    stage(ctx, "gathering", 5.0, "Gathering material...")
    _, _, prompt_words = songwriter.parse_prompt_settings(prompt)
    focus = songwriter.keywords([prompt_words, theme or ""], limit=6)
    library_size = len(store_for(ctx.data_dir).all())
    if use_articles:
        found = _article_material(ctx, focus, count=3 if strategy == "headline_mashup" else 1)
        stage(ctx, "reading", 20.0, "Reading \u201c%s\u201d..." % found["source_info"]["articles_used"][0].get(
            "title", "the article"))
    else:
        found = _conversation_material(ctx, person, time_window, focus, library_size,
                                       oldest=strategy == "memory_lane")
        stage(ctx, "reading", 20.0, "Reading %d conversations..." % found["source_info"]["chunks_explored"])
    stage(ctx, "themes", 40.0, "Finding themes and images...")
    request = {"texts": found["texts"], "names": found["names"], "prompt": prompt, "theme": theme, "mood": mood,
               "genre": genre, "time": time_window,
               "seed": [found["seed"], prompt, theme, mood, genre, time_window, strategy, library_size]}
    stage(ctx, "writing", 60.0, "Writing lyrics...")
    written = songwriter.write_song(request)
    stage(ctx, "arranging", 80.0, "Arranging sections...")
    if refine:
        stage(ctx, "refining", 90.0, "Refining the lyrics...")
        written["notes"] = found["notes"]
        _refine_in_place(written)
        found["notes"] = written.pop("notes")
    extra = {
        "person": None if use_articles else found.get("person"),
        "notes": found["notes"],
        "inspired_by": inspired_by,
        "content_type": "article" if use_articles else "conversation",
        "source_info": found["source_info"],
        "_meta": {"model": songwriter.MODEL_NAME, "provider": material.provider(ctx.data_dir),
                  "mode": strategy or "explore"},
    }
    song = _finish_song(ctx, written, extra)
    ctx.progress("done", 100.0, "Saved to library")
    return song


# Chat

# User text is matched in linear time: no pattern here can retry a long run from many positions.
_SONG_VERB = re.compile(r"\b(?:write|make|create|compose|generate|draft|give me|turn)\b", re.IGNORECASE)
_SONG_NOUN = re.compile(r"\b(?:song|lyrics|verse|chorus|ballad|anthem|tune)\b", re.IGNORECASE)
_SONG_ABOUT = re.compile(r"\b(?:song|lyrics) (?:about|for|on)\b", re.IGNORECASE)
_REFINE_REQUEST = re.compile(r"refine the song [\"\u201c]([^\"\u201c\u201d\n]+)[\"\u201d]", re.IGNORECASE)


def _asks_for_song(message):
    """A verb such as "write" with a word such as "song" after it, or "song about"."""
    verb = _SONG_VERB.search(message)
    return bool((verb and _SONG_NOUN.search(message, verb.end())) or _SONG_ABOUT.search(message))


def _first_label_line(message):
    """Where the first line that is only a "[LABEL]" starts, or None."""
    offset = 0
    for line in message.split("\n"):
        text = line.strip()
        if len(text) > 2 and text[0] == "[" and text[-1] == "]" and "]" not in text[1:-1]:
            return offset
        offset += len(line) + 1
    return None


def _stream(ctx, text):
    words = text.split(" ")
    for start in range(0, len(words), 4):
        piece = " ".join(words[start:start + 4])
        ctx.stream_text(piece + (" " if start + 4 < len(words) else ""))
        hooks.pause(0.03)


def _history(params):
    history = params.get("history")
    if history is None:
        return []
    if not isinstance(history, list) or not all(
            isinstance(entry, dict) and all(isinstance(v, str) for v in entry.values()) for entry in history):
        raise invalid_params('"history" must be an array of objects whose values are strings.')
    return history


def chat_lyrantis(params, ctx):
    message = p.text(params, "message")
    history = _history(params)
    stage(ctx, "thinking", 10.0, "Reading your message...")
    earlier = [entry.get("content", "") for entry in history[-6:] if entry.get("role") == "user"]
    provider = material.provider(ctx.data_dir)
    refine = _REFINE_REQUEST.search(message)
    song = None
    first_label = _first_label_line(message)
    if refine and first_label is not None:
        stage(ctx, "refining", 50.0, "Refining the lyrics...")
        lyrics = message[first_label:]
        structure, changed = songwriter.refine_structure(parse_lyrics(lyrics))
        song = _finish_song(ctx, {"title": refine.group(1) + " (refined)", "structure": structure}, {
            "notes": songwriter.refine_notes(None, changed), "content_type": "chat",
            "_meta": {"model": songwriter.MODEL_NAME, "provider": provider, "mode": "chat-refine"}})
        reply = ("I went through \u201c%s\u201d line by line and tightened %d line%s: filler words out, repeats "
                 "gone, cleaner line endings. The refined version is saved to your library." % (
                     refine.group(1), changed, "" if changed == 1 else "s"))
    elif _asks_for_song(message):
        stage(ctx, "writing", 50.0, "Writing lyrics...")
        words = songwriter.keywords([message], limit=6)
        mood = next((m for m in songwriter.MOODS if m in message.lower()), None) or next(
            (songwriter.MOOD_SYNONYMS[w] for w in re.findall(r"[a-z]+", message.lower())
             if w in songwriter.MOOD_SYNONYMS), None)
        genre = next((g for g in sorted(songwriter.GENRES, key=len, reverse=True) if g in message.lower()), None)
        written = songwriter.write_song({"texts": earlier, "prompt": message, "mood": mood, "genre": genre,
                                         "seed": [message, earlier]})
        song = _finish_song(ctx, written, {
            "notes": "Written in the chat from your message.", "content_type": "chat",
            "_meta": {"model": songwriter.MODEL_NAME, "provider": provider, "mode": "chat"}})
        hook = song["structure"][0]["lyrics"].split("\n")[0] if song.get("structure") else ""
        subject = " and ".join(words[:2]) if words else "what you told me"
        reply = ("Here's a %s song about %s: \u201c%s\u201d. I kept it %s and opened with \u201c%s\u201d. "
                 "It's saved in your library; ask me to refine it or change the mood." % (
                     song.get("genre", "new"), subject, song.get("title", "Untitled"), song.get("mood", "honest"),
                     hook))
    else:
        words = songwriter.keywords([message] + earlier, limit=4)
        if words:
            line = "%s, and I can't let it go" % words[0].capitalize()
            reply = ("Let's shape that into something. I'd build it around %s. A first line could be: \u201c%s\u201d. "
                     "Say \u201cwrite a song about ...\u201d and I'll draft the whole thing and save it to your "
                     "library." % (" and ".join(words[:2]), line))
        else:
            reply = ("Tell me who or what the song is about, and a mood if you have one. Say \u201cwrite a song "
                     "about ...\u201d and I'll draft it and save it to your library.")
    _stream(ctx, reply)
    result = {"text": reply}
    if song is not None:
        result["song"] = song
        ctx.progress("done", 100.0, "Saved to library")
    return result


# Work on one song

def _rework(params, ctx, stages, change, done):
    """Checks the song exists, reports the stages, applies change(song) under the store's lock and reports done."""
    song_id = p.song_id(params)
    store_for(ctx.data_dir).get(song_id)
    for name, percent, message in stages:
        stage(ctx, name, percent, message)
    song = store_for(ctx.data_dir).update(song_id, change)
    ctx.progress("done", 100.0, done)
    return song


def refine_song(params, ctx):
    return _rework(params, ctx, [("reading", 20.0, "Reading the lyrics..."), ("refining", 60.0, "Tightening lines...")],
                   _refine_in_place, "Refined")


def generate_chords(params, ctx):
    return _rework(params, ctx, [("theory", 40.0, "Building diatonic progressions...")], arrange.add_chords,
                   "Chords ready")


def generate_tabs(params, ctx):
    return _rework(params, ctx, [("tabs", 40.0, "Writing guitar tablature...")], arrange.add_tabs, "Tabs ready")


def _features(params, allowed, key="features"):
    features = p.text_list(params, key)
    if features:
        unknown = sorted(set(features) - set(allowed))
        if unknown:
            raise invalid_params("Unknown feature%s: %s." % ("s" if len(unknown) > 1 else "", ", ".join(unknown)),
                                 "Use any of: %s." % ", ".join(allowed))
    return features


def generate_ecosystem(params, ctx):
    song_id = p.song_id(params)
    features = _features(params, arrange.ECOSYSTEM_FEATURES)
    audio = p.obj(params, "audio_metadata", required=False)
    if audio is not None:
        try:
            audio = records.clean(audio, "AudioAnalysisResult", "audio_metadata")
        except records.ShapeError as error:
            raise invalid_params(str(error))
    store_for(ctx.data_dir).get(song_id)
    stage(ctx, "ecosystem", 40.0, "Designing palette, lighting and energy..." if audio is None
           else "Reading the audio analysis...")
    song = store_for(ctx.data_dir).update(song_id, lambda s: arrange.add_ecosystem(s, features, audio))
    ctx.progress("done", 100.0, "Production data ready")
    return song


ENRICH_FEATURES = ("chords", "tabs", "ecosystem")


def enrich_song(params, ctx):
    song_id = p.song_id(params)
    if not isinstance(params.get("features"), list):
        p.text_list(params, "features", required=True)
    features = _features(params, ENRICH_FEATURES) or list(ENRICH_FEATURES)
    store_for(ctx.data_dir).get(song_id)
    steps = [f for f in ENRICH_FEATURES if f in features]

    def change(song):
        if "chords" in steps:
            arrange.add_chords(song)
        if "tabs" in steps:
            arrange.add_tabs(song)
        if "ecosystem" in steps:
            arrange.add_ecosystem(song)

    for index, step in enumerate(steps):
        stage(ctx, step, 10.0 + 80.0 * index / len(steps), "Generating %s..." % step)
    song = store_for(ctx.data_dir).update(song_id, change)
    ctx.progress("done", 100.0, "Song enriched")
    return song


def _timestamp(seconds):
    return "%02d:%04.1f" % (int(seconds // 60), seconds % 60)


def align_lyrics(params, ctx):
    song_id = p.song_id(params, "song_id")
    song = store_for(ctx.data_dir).get(song_id)
    audio_path = song.get("audio_file")
    if not audio_path:
        raise RpcError(SERVER_ERROR, "The song has no audio",
                       detail="Lyrics can only be aligned to the song's audio file, and it has none.",
                       fix="Generate or import audio for the song first.")
    stage(ctx, "listening", 30.0, "Reading the audio...")
    path, analysis = audio.analyse_user_file(audio_path, "Lyric alignment")
    stage(ctx, "aligning", 70.0, "Placing lines on the timeline...")
    curve = analysis["energy_curve"]
    start = next((point["time"] for point in curve if point["energy"] >= 0.1), 0.0)
    duration = max(analysis["duration"], start + 0.1)
    entries = []
    for section in song.get("structure") or []:
        entries.append(("[%s]" % section["section"].upper(), True))
        entries += [(line, False) for line in section["lyrics"].replace("\\n", "\n").split("\n") if line.strip()]
    lines = [e for e in entries if not e[1]]
    if not lines:
        raise RpcError(SERVER_ERROR, "The song has no lyrics", detail="There are no lyric lines to align.",
                       fix="Add lyrics to the song first.")
    step = (duration - start) / len(lines)
    timed = []
    position = 0
    for text, is_label in entries:
        timed.append("[%s] %s" % (_timestamp(start + position * step), text))
        position += 0 if is_label else 1
    block = "Lyric timing (aligned to %s, %s):\n%s" % (path.name, _timestamp(duration), "\n".join(timed))

    def change(target):
        notes = target.get("notes") or ""
        notes = notes.split("Lyric timing (aligned to ")[0].rstrip()
        target["notes"] = (notes + "\n\n" + block).strip()

    song = store_for(ctx.data_dir).update(song_id, change)
    ctx.progress("done", 100.0, "Lyrics aligned")
    return song


def send_to_studio(params, ctx):
    song_id = p.song_id(params, "song_id")
    url = p.text(params, "studio_url", required=False)
    song = store_for(ctx.data_dir).get(song_id)
    if not url:
        configured = material.config(ctx.data_dir).get("studio_bridge_url")
        url = configured if isinstance(configured, str) and configured.strip() else None
    if not url:
        raise RpcError(SERVER_ERROR, "No studio connected",
                       detail="No studio bridge address is set, so the song was not sent.",
                       fix="Enter the studio bridge address in Settings, then send again.")
    parsed = urllib.parse.urlsplit(url.strip())
    if (parsed.scheme.lower() not in webfetch.WEB_SCHEMES or not parsed.netloc
            or any(ch.isspace() or not ch.isprintable() for ch in url.strip())):
        raise RpcError(SERVER_ERROR, "Studio address not usable",
                       detail="The studio bridge address must start with http:// or https://.",
                       fix="Correct the studio bridge address in Settings.")
    body = export_studio(song).encode("utf-8")
    try:
        answer = webfetch.request(url.strip(), method="POST", body=body,
                                  headers={"Content-Type": "application/json"},
                                  timeout=STUDIO_TIMEOUT, max_bytes=STUDIO_ANSWER_LIMIT, truncate=True).body
    except webfetch.HttpStatusError as error:
        raise RpcError(SERVER_ERROR, "The studio refused the song",
                       detail="The studio answered with HTTP status %d." % error.status,
                       fix="Check that the studio is running and its bridge address is right.")
    except webfetch.FetchError as error:
        raise RpcError(SERVER_ERROR, "Studio not reachable",
                       detail="Could not reach the studio at %s (%s)." % (parsed.netloc, error.reason),
                       fix="Start the studio, or correct its bridge address in Settings.")
    track_id, track_url = "", ""
    try:
        document = json.loads(answer.decode("utf-8")) if answer.strip() else {}
    except (ValueError, UnicodeDecodeError):
        document = {}
    if isinstance(document, dict):
        value = document.get("track_id", document.get("id"))
        track_id = value if isinstance(value, str) else ""
        track_url = document.get("url") if isinstance(document.get("url"), str) else ""
    return {"sent": True, "track_id": track_id, "url": track_url}


METHODS = {
    "explore": explore,
    "chat_lyrantis": chat_lyrantis,
    "refine_song": refine_song,
    "generate_chords": generate_chords,
    "generate_tabs": generate_tabs,
    "generate_ecosystem": generate_ecosystem,
    "enrich_song": enrich_song,
    "align_lyrics": align_lyrics,
    "send_to_studio": send_to_studio,
}
