"""Writes songs from templates and the chosen material; the same material always gives the same song."""

import collections
import hashlib
import json
import random
import re
import string

from lyrantis import music

MODEL_NAME = "lyrantis-templates-1"

STOPWORDS = set("""
a about above after again against all also am an and any are aren as at be because been before being below
between both but by can cannot could couldn did didn do does doesn doing don down during each few for from
further had hadn has hasn have haven having he her here hers herself him himself his how i if in into is isn it
its itself just let me more most my myself no nor not now of off on once only or other ought our ours ourselves
out over own same she should so some such than that the their theirs them themselves then there these they this
those through to too under until up very was wasn we were weren what when where which while who whom why will
with won would wouldn you your yours yourself yourselves yeah yes yep nope okay ok lol lmao haha hahaha omg btw
idk tbh gonna wanna gotta really thing things stuff got get gets getting like one two know think going want
well still even much many back good great sure right time today tomorrow tonight yesterday way make made said
say says see saw come came also actually maybe something anything everything nothing someone anyone everyone
though though thats dont cant wont didnt doesnt isnt wasnt youre theyre were ive id ill im hey hi hello thanks
thank please sorry need take tell told call text sent send message messages http https www com
miss missed remember love loved feel felt feeling goes went gone look looking looked hope wish guess mean
keep kept leave left tried trying work working talk talking talked asked wait waiting happen happened start
started stop stopped find found give gave help play playing watch watching seem sounds sound nice cool awesome
fine glad pretty little always never ever again soon later already first last next every long lots anyway
probably definitely totally literally cause since without within onto upon whatever everybody somebody nobody
song songs lyrics lyric write writing written verse chorus bridge about tune track
babe baby honey darling dear xoxo quick doable busy ready free sure late early soon almost
""".split())

MOODS = {
    "reflective": {"feel": ["quiet", "distant", "slow", "unspoken"], "minor": False,
                   "images": ["a window full of evening", "the porch light", "a paper map", "the last train home"]},
    "happy": {"feel": ["bright", "golden", "easy", "alive"], "minor": False,
              "images": ["a sunlit kitchen", "open windows", "a summer radio", "city lights"]},
    "sad": {"feel": ["heavy", "grey", "hollow", "cold"], "minor": True,
            "images": ["an empty chair", "the rain on the glass", "a faded photograph", "unanswered calls"]},
    "nostalgic": {"feel": ["faded", "golden", "familiar", "far away"], "minor": False,
                  "images": ["old photographs", "a mixtape", "the schoolyard fence", "a backseat summer"]},
    "romantic": {"feel": ["tender", "warm", "close", "electric"], "minor": False,
                 "images": ["candlelight", "your coat on my chair", "a slow dance", "two coffee cups"]},
    "hopeful": {"feel": ["rising", "new", "open", "brave"], "minor": False,
                "images": ["the first light", "a road ahead", "seeds in the garden", "a door left open"]},
    "angry": {"feel": ["burning", "loud", "restless", "sharp"], "minor": True,
              "images": ["slammed doors", "a broken string", "red lights", "a storm front"]},
    "melancholic": {"feel": ["blue", "slow", "fading", "tender"], "minor": True,
                    "images": ["autumn leaves", "a silent phone", "the harbour fog", "a half-lit room"]},
    "calm": {"feel": ["still", "soft", "gentle", "patient"], "minor": False,
             "images": ["a quiet lake", "morning tea", "the hum of the fridge", "a slow river"]},
    "energetic": {"feel": ["wild", "fast", "loud", "alive"], "minor": False,
                  "images": ["neon signs", "a packed dance floor", "the open highway", "a drum in my chest"]},
    "bittersweet": {"feel": ["bittersweet", "tender", "half-remembered", "warm"], "minor": True,
                    "images": ["a goodbye at the station", "the last summer day", "a borrowed sweater", "old voicemails"]},
}
MOOD_SYNONYMS = {"joyful": "happy", "upbeat": "happy", "cheerful": "happy", "melancholy": "melancholic",
                 "blue": "melancholic", "love": "romantic", "loving": "romantic", "dreamy": "calm",
                 "peaceful": "calm", "chill": "calm", "excited": "energetic", "furious": "angry",
                 "wistful": "nostalgic", "longing": "nostalgic", "heartbroken": "sad", "grief": "sad",
                 "optimistic": "hopeful", "pensive": "reflective", "thoughtful": "reflective", "joy": "happy",
                 "hope": "hopeful", "sadness": "sad", "nostalgia": "nostalgic", "gratitude": "hopeful",
                 "anxiety": "melancholic", "frustration": "angry", "anger": "angry", "excitement": "energetic"}

GENRES = {
    "pop": (100, 124, ["vocals", "synthesizer", "drums", "bass"]),
    "rock": (110, 140, ["electric guitar", "bass", "drums", "vocals"]),
    "folk": (80, 110, ["acoustic guitar", "vocals", "harmonica", "upright bass"]),
    "indie": (90, 125, ["electric guitar", "synthesizer", "drums", "vocals"]),
    "country": (90, 120, ["acoustic guitar", "pedal steel", "fiddle", "vocals"]),
    "r&b": (68, 96, ["electric piano", "bass", "drums", "vocals"]),
    "soul": (70, 100, ["organ", "horns", "bass", "vocals"]),
    "hip hop": (80, 100, ["drum machine", "bass", "sampler", "vocals"]),
    "electronic": (118, 130, ["synthesizer", "drum machine", "bass", "vocals"]),
    "jazz": (90, 140, ["piano", "upright bass", "brushed drums", "vocals"]),
    "ballad": (60, 80, ["piano", "strings", "vocals"]),
    "acoustic": (80, 110, ["acoustic guitar", "vocals", "cajon"]),
    "punk": (150, 180, ["electric guitar", "bass", "drums", "vocals"]),
    "blues": (70, 100, ["electric guitar", "harmonica", "bass", "drums", "vocals"]),
}
DEFAULT_GENRE = "indie pop"

VERSE_LINES = [
    "{Time} we kept on talking about {k}",
    "You said \"{snip}\" and I held on",
    "I found {img} where we left it",
    "Somewhere between the {k} and the {k}",
    "The {k} felt {feel} in the evening",
    "Every word about {k} still lingers",
    "I still hear \"{snip}\" in the static",
    "We wrote our names in {img}",
    "I keep the {k} like a secret",
    "Nobody told us what the {k} would cost",
    "Your voice on the line, so {feel}",
    "I folded the {k} into my pocket",
]
PRE_LINES = [
    "And I can feel it rising",
    "{Feel} like the {k} before the rain",
    "Something's about to change",
    "Hold the line, hold the line",
]
CHORUS_LINES = [
    "Oh, {title} is all I know",
    "Hold on to the {k} tonight",
    "We were {feel}, we were {feel2}",
    "Sing it out for {theme}",
    "{Title}, don't let it go",
    "Call my name across the {k}",
    "And {img2} keeps us near",
]
BRIDGE_LINES = [
    "If the {k} falls away",
    "I'll still be here, I'll still be here",
    "Turn the {k} into something {feel}",
    "Maybe that's the way it goes",
]
OUTRO_LINES = [
    "{Title}, {title}",
    "Still {feel}, still {k}",
    "That's the song we kept",
]
TITLE_PATTERNS = ["{K}", "{K} Again", "The {K} Song", "Under the {K}", "{K} and {K2}", "{Feel} {K}", "All the {K}"]
TIMES = {"this_week": "This week", "last_week": "Last week", "recent": "Lately", None: "All this time"}

_WORD = re.compile(r"[A-Za-z][A-Za-z']+")
_SPEAKER = re.compile(r"^\s*[^:\n]{1,40}:\s+")
_URL = re.compile(r"https?://\S+|www\.\S+")
# Matched against stripped lines: a lazy group followed by \s*$ would be quadratic in a run of spaces.
_KEY_LINE = re.compile(r"Key:(.*)", re.DOTALL)
_BPM_LINE = re.compile(r"BPM range:\s*(\d+)\s*-\s*(\d+)")


def mood_profile(mood):
    key = (mood or "").strip().lower()
    if key in MOODS:
        return key, MOODS[key]
    for word in re.findall(r"[a-z]+", key):
        if word in MOODS:
            return word, MOODS[word]
        if word in MOOD_SYNONYMS:
            return MOOD_SYNONYMS[word], MOODS[MOOD_SYNONYMS[word]]
    return "reflective", MOODS["reflective"]


def genre_profile(genre):
    key = (genre or "").strip().lower()
    for name in sorted(GENRES, key=len, reverse=True):
        if name in key:
            return GENRES[name]
    return (88, 120, ["guitar", "keys", "bass", "drums", "vocals"])


def keywords(texts, limit=12):
    counts = collections.Counter()
    for text in texts:
        for word in _WORD.findall(_URL.sub(" ", text)):
            word = word.lower().strip("'")
            if (len(word) >= 4 and word not in STOPWORDS and "'" not in word
                    and not word.endswith(("ly", "ed"))):
                counts[word] += 1
    for word in [w for w in counts if w.endswith("s") and w[:-1] in counts]:
        counts[word[:-1]] += counts.pop(word)
    return [w for w, _ in sorted(counts.items(), key=lambda item: (-item[1], item[0]))[:limit]]


def snippets(texts, limit=4):
    """Short lines of the material, fit to quote in a lyric."""
    found = []
    for text in texts:
        for line in text.replace("\r", "\n").split("\n"):
            line = _URL.sub("", _SPEAKER.sub("", line)).strip()
            for sentence in re.split(r"(?<=[.!?])\s+", line):
                sentence = sentence.strip().strip("\"'“”").rstrip(".,;:!?").strip()
                words = sentence.split()
                if 3 <= len(words) <= 8 and not re.search(r"\d{3,}|@", sentence) and '"' not in sentence:
                    found.append(sentence)
    unique = list(dict.fromkeys(found))
    unique.sort(key=lambda s: (abs(len(s.split()) - 6), s.lower()))
    return unique[:limit]


def parse_prompt_settings(prompt):
    """The key and tempo lines the Full Control mode appends to a prompt."""
    key = bpm_range = None
    rest = []
    for line in (prompt or "").split("\n"):
        stripped = line.strip()
        key_match = _KEY_LINE.fullmatch(stripped)
        bpm_match = _BPM_LINE.fullmatch(stripped)
        if key_match and key_match.group(1).strip():
            key = key_match.group(1).strip()
        elif bpm_match:
            low, high = sorted((int(bpm_match.group(1)), int(bpm_match.group(2))))
            bpm_range = (max(1, low), max(1, high))
        else:
            rest.append(line)
    return key, bpm_range, "\n".join(rest).strip()


def explicit_title(prompt):
    match = re.search(r"\b(?:titled|called|named)\s+[\"“']([^\"”']{1,60})[\"”']", prompt or "", re.IGNORECASE)
    return match.group(1).strip() if match else None


class Writer:
    def __init__(self, seed_material):
        digest = hashlib.sha256(json.dumps(seed_material, sort_keys=True, default=str).encode("utf-8")).hexdigest()
        self.rng = random.Random(int(digest[:16], 16))

    def pick(self, items):
        return items[self.rng.randrange(len(items))]


def _fill(template, fill):
    def replace(match):
        name = match.group(1)
        value = fill(name.lower())
        return value[:1].upper() + value[1:] if name[0].isupper() and name != "Title" else value
    line = re.sub(r"\{(\w+)\}", replace, template)
    return line[:1].upper() + line[1:]


def write_song(request):
    """request: dict with kind, texts, prompt, theme, mood, genre, key, bpm_range, time, title, seed.
    Returns the song's musical and lyrical members (no id, dates or source information)."""
    writer = Writer(request.get("seed"))
    prompt_text = request.get("prompt") or ""
    theme = (request.get("theme") or "").strip()
    mood_name, mood = mood_profile(request.get("mood"))
    mood_label = (request.get("mood") or "").strip() or mood_name
    genre = (request.get("genre") or "").strip() or DEFAULT_GENRE
    low, high, instruments = genre_profile(genre)

    key_text, bpm_range, prompt_words = parse_prompt_settings(prompt_text)
    texts = [_SPEAKER.sub("", line) for text in request.get("texts") or [] for line in text.split("\n")]
    names = {w.lower() for name in request.get("names") or [] for w in _WORD.findall(name)}
    material_words = [w for w in keywords(texts) if w not in names]
    asked_words = keywords([prompt_words, theme], limit=6)
    words = list(dict.fromkeys(asked_words + material_words))
    for image in mood["images"]:
        if len(words) >= 6:
            break
        words.append(image.split()[-1])
    quotes = snippets(request.get("texts") or [])

    title = request.get("title") or explicit_title(prompt_text)
    if not title:
        if theme:
            title = string.capwords(theme.strip())
        else:
            pattern = writer.pick(TITLE_PATTERNS)
            title = pattern.format(K=words[0].capitalize(), K2=words[1].capitalize() if len(words) > 1 else "Stars",
                                   Feel=string.capwords(mood["feel"][0]))

    rotation = {"i": 0, "q": 0}

    def next_word():
        word = words[rotation["i"] % len(words)]
        rotation["i"] += 1
        return word

    def fill(name):
        if name == "k":
            return next_word()
        if name == "feel":
            rotation["feel"] = writer.pick(mood["feel"])
            return rotation["feel"]
        if name == "feel2":
            return writer.pick([f for f in mood["feel"] if f != rotation.get("feel")])
        if name in ("img", "img2"):
            return writer.pick(mood["images"])
        if name == "snip":
            if not quotes:
                return next_word()
            rotation["q"] += 1
            return quotes[(rotation["q"] - 1) % len(quotes)]
        if name == "title":
            return title
        if name == "theme":
            return theme.lower() if theme else words[0]
        if name == "time":
            return TIMES.get(request.get("time"), TIMES[None]).lower()
        return next_word()

    def lines(pool, count, need_snippet=False):
        chosen = []
        candidates = [t for t in pool if quotes or "{snip}" not in t]
        if need_snippet and quotes:
            chosen.append(writer.pick([t for t in candidates if "{snip}" in t]))
        while len(chosen) < count:
            template = writer.pick(candidates)
            if template not in chosen:
                chosen.append(template)
        writer.rng.shuffle(chosen)
        return "\n".join(_fill(t, fill) for t in chosen)

    chorus = "\n".join(_fill(t, fill) for t in [CHORUS_LINES[0]] + writer.rng.sample(CHORUS_LINES[1:], 3))
    structure = [{"section": "verse_1", "lyrics": lines(VERSE_LINES, 4, need_snippet=True)}]
    if writer.rng.random() < 0.6:
        structure.append({"section": "pre_chorus", "lyrics": lines(PRE_LINES, 2)})
    structure.append({"section": "chorus", "lyrics": chorus})
    structure.append({"section": "verse_2", "lyrics": lines(VERSE_LINES, 4, need_snippet=len(quotes) > 1)})
    structure.append({"section": "chorus", "lyrics": chorus})
    structure.append({"section": "bridge", "lyrics": lines(BRIDGE_LINES, 3)})
    structure.append({"section": "chorus", "lyrics": chorus})
    structure.append({"section": "outro", "lyrics": "\n".join(_fill(t, fill) for t in OUTRO_LINES[:2])})

    key_text = request.get("key") or key_text
    if key_text:
        parsed = music.parse_key(key_text)
        key = parsed.display if parsed else key_text.strip()
    else:
        key = writer.pick(["A minor", "E minor", "D minor", "B minor"] if mood["minor"]
                          else ["C major", "G major", "D major", "A major", "E major", "F major"])
    bpm_range = request.get("bpm_range") or bpm_range
    if bpm_range:
        lo, hi = bpm_range
        both = (max(lo, low), min(hi, high))
        lo, hi = both if both[0] <= both[1] else (lo, hi)
        bpm = writer.rng.randint(lo, hi)
    else:
        bpm = writer.rng.randint(low, high)

    return {
        "title": title,
        "genre": genre,
        "mood": mood_label,
        "bpm": bpm,
        "key": key,
        "structure": structure,
        "instrumentation": instruments,
    }


# Refinement: tighter lines, no filler words, no doubled words, clean line ends.

FILLERS = re.compile(r"\b(?:just|really|very|actually|basically|literally|kind of|sort of|you know|totally)\b\s*",
                     re.IGNORECASE)


def _without_doubled_words(text):
    """A word repeated right after itself (ignoring case, only spaces between) kept once."""
    tokens = re.split(r"(\w+)", text)  # separator, word, separator, word, ..., separator
    kept = tokens[:1]
    for index in range(1, len(tokens), 2):
        separator, word = tokens[index - 1], tokens[index]
        if index > 1 and separator and separator.isspace() and word.lower() == tokens[index - 2].lower():
            kept.pop()  # the separator before the repeat
        else:
            kept.append(word)
        kept.append(tokens[index + 1])
    return "".join(kept)


def refine_line(line):
    original = line
    text = re.sub(r"\s+", " ", line).strip()
    if not text or re.match(r"^\[.*\]$", text):
        return text, text != original.strip()
    tightened = FILLERS.sub("", text).strip()
    if tightened:
        text = tightened
    text = _without_doubled_words(text)
    text = re.sub(r"\s+([,.;:!?])", r"\1", text)
    text = text.rstrip(",;:").rstrip()
    if text.endswith(".") and not text.endswith("..."):
        text = text[:-1]
    text = text[:1].upper() + text[1:]
    return text, text != original.strip()


def refine_structure(structure):
    """Returns the refined sections and the number of lines changed."""
    changed = 0
    refined = []
    for section in structure:
        new_lines = []
        for line in section["lyrics"].replace("\\n", "\n").split("\n"):
            text, was_changed = refine_line(line)
            changed += was_changed
            new_lines.append(text)
        copy = dict(section)
        copy["lyrics"] = "\n".join(new_lines).strip("\n")
        refined.append(copy)
    return refined, changed


def refine_notes(notes, changed):
    kept = [line for line in (notes or "").split("\n") if line and not line.startswith("Refined:")]
    if changed:
        kept.append("Refined: tightened %d line%s (filler words, repeats, line endings)." % (
            changed, "" if changed == 1 else "s"))
    else:
        kept.append("Refined: the lyrics already read cleanly; nothing changed.")
    return "\n".join(kept)
