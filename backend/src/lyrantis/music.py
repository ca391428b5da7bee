"""Keys, diatonic chords, chord symbols and guitar shapes."""

import re

SHARP_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
FLAT_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]
LETTER_PC = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

MAJOR_STEPS = [0, 2, 4, 5, 7, 9, 11]
MINOR_STEPS = [0, 2, 3, 5, 7, 8, 10]
MAJOR_QUALITIES = ["", "m", "m", "", "", "m", "dim"]
MINOR_QUALITIES = ["m", "dim", "", "m", "m", "", ""]
ROMAN = ["I", "II", "III", "IV", "V", "VI", "VII"]

# Degrees (1-based) of the progression each kind of section uses.
PROGRESSIONS = {
    "major": {"intro": [1, 4, 1, 5], "verse": [1, 6, 4, 5], "pre_chorus": [2, 3, 4, 5], "chorus": [1, 5, 6, 4],
              "bridge": [6, 3, 4, 5], "outro": [4, 5, 1, 1]},
    "minor": {"intro": [1, 7, 6, 7], "verse": [1, 6, 3, 7], "pre_chorus": [4, 5, 6, 7], "chorus": [6, 7, 1, 1],
              "bridge": [4, 1, 6, 7], "outro": [6, 7, 1, 1]},
}

# Matched against the text with its spaces squashed, so the optional parts cannot split a long run of spaces.
_KEY = re.compile(r"([A-Ga-g]) ?([#b]?) ?(major|maj|minor|min|m)?", re.IGNORECASE)


class Key:
    def __init__(self, tonic, mode):
        self.tonic = tonic % 12
        self.mode = mode

    @property
    def flats(self):
        major_tonic = self.tonic if self.mode == "major" else (self.tonic + 3) % 12
        return major_tonic in (5, 10, 3, 8, 1, 6)

    def name_of(self, pc):
        return (FLAT_NAMES if self.flats else SHARP_NAMES)[pc % 12]

    @property
    def display(self):
        return "%s %s" % (self.name_of(self.tonic), self.mode)

    @property
    def fifths(self):
        major_tonic = self.tonic if self.mode == "major" else (self.tonic + 3) % 12
        fifths = (major_tonic * 7) % 12
        if fifths > 6 or (fifths == 6 and self.flats):
            fifths -= 12
        return fifths

    def degree_chord(self, degree):
        steps = MAJOR_STEPS if self.mode == "major" else MINOR_STEPS
        qualities = MAJOR_QUALITIES if self.mode == "major" else MINOR_QUALITIES
        return self.name_of(self.tonic + steps[degree - 1]) + qualities[degree - 1]

    def roman(self, degree):
        qualities = MAJOR_QUALITIES if self.mode == "major" else MINOR_QUALITIES
        quality = qualities[degree - 1]
        numeral = ROMAN[degree - 1]
        if quality == "m":
            return numeral.lower()
        if quality == "dim":
            return numeral.lower() + "°"
        return numeral

    def scale(self):
        steps = MAJOR_STEPS if self.mode == "major" else MINOR_STEPS
        return [self.name_of(self.tonic + s) for s in steps]


def parse_key(text):
    if not isinstance(text, str):
        return None
    match = _KEY.fullmatch(" ".join(text.replace("♯", "#").replace("♭", "b").split()))
    if not match:
        return None
    letter, accidental, mode = match.groups()
    pc = LETTER_PC[letter.upper()] + (1 if accidental == "#" else -1 if accidental == "b" else 0)
    if mode is None:
        is_minor = False
    elif mode == "m":
        is_minor = True
    else:
        is_minor = mode.lower() in ("minor", "min")
    return Key(pc, "minor" if is_minor else "major")


def section_kind(label):
    base = label.lower().rstrip("0123456789_").strip("_")
    if base in ("chorus", "hook", "refrain", "final_chorus"):
        return "chorus"
    if base in ("pre_chorus", "prechorus", "pre", "build"):
        return "pre_chorus"
    if base in ("bridge", "middle_eight", "breakdown"):
        return "bridge"
    if base in ("intro",):
        return "intro"
    if base in ("outro", "coda", "ending", "tag"):
        return "outro"
    return "verse"


def section_progression(key, label):
    degrees = PROGRESSIONS[key.mode][section_kind(label)]
    return [key.degree_chord(d) for d in degrees], [key.roman(d) for d in degrees]


# Chord symbols

_CHORD = re.compile(r"^([A-G])([#b]?)(maj7|M7|m7b5|m7|min7|m6|min|m|dim7|dim|°|aug|\+|sus2|sus4|add9|7|6|9|5)?"
                    r"(?:/([A-G][#b]?))?$")
_INTERVALS = {
    None: [0, 4, 7], "m": [0, 3, 7], "min": [0, 3, 7], "dim": [0, 3, 6], "°": [0, 3, 6], "dim7": [0, 3, 6, 9],
    "aug": [0, 4, 8], "+": [0, 4, 8], "sus2": [0, 2, 7], "sus4": [0, 5, 7], "7": [0, 4, 7, 10],
    "maj7": [0, 4, 7, 11], "M7": [0, 4, 7, 11], "m7": [0, 3, 7, 10], "min7": [0, 3, 7, 10],
    "m7b5": [0, 3, 6, 10], "6": [0, 4, 7, 9], "m6": [0, 3, 7, 9], "add9": [0, 4, 7, 14], "9": [0, 4, 7, 10, 14],
    "5": [0, 7],
}


class Chord:
    def __init__(self, symbol, root, quality, bass):
        self.symbol = symbol
        self.root = root
        self.quality = quality
        self.bass = bass

    @property
    def intervals(self):
        return _INTERVALS[self.quality]

    def pitches(self, base=48):
        """MIDI note numbers: the chord in close position from the root at or above base."""
        root = base + (self.root - base) % 12
        notes = [root + i for i in self.intervals]
        if self.bass is not None:
            notes.insert(0, root - 12 + (self.bass - self.root) % 12)
        return notes


def _pc(letter, accidental):
    return (LETTER_PC[letter] + (1 if accidental == "#" else -1 if accidental == "b" else 0)) % 12


def parse_chord(token):
    token = token.strip().replace("♯", "#").replace("♭", "b")
    match = _CHORD.match(token)
    if not match:
        return None
    letter, accidental, quality, bass = match.groups()
    bass_pc = _pc(bass[0], bass[1:]) if bass else None
    return Chord(token, _pc(letter, accidental), quality, bass_pc)


def chords_in(text):
    chords = []
    for token in re.split(r"[\s,|\-–—()]+", text or ""):
        chord = parse_chord(token)
        if chord:
            chords.append(chord)
    return chords


# Guitar shapes, low E string first; None is a muted string.

OPEN_SHAPES = {
    "C": [None, 3, 2, 0, 1, 0], "D": [None, None, 0, 2, 3, 2], "E": [0, 2, 2, 1, 0, 0], "G": [3, 2, 0, 0, 0, 3],
    "A": [None, 0, 2, 2, 2, 0], "Am": [None, 0, 2, 2, 1, 0], "Em": [0, 2, 2, 0, 0, 0], "Dm": [None, None, 0, 2, 3, 1],
    "E7": [0, 2, 0, 1, 0, 0], "A7": [None, 0, 2, 0, 2, 0], "D7": [None, None, 0, 2, 1, 2], "G7": [3, 2, 0, 0, 0, 1],
    "C7": [None, 3, 2, 3, 1, 0], "B7": [None, 2, 1, 2, 0, 2], "Cmaj7": [None, 3, 2, 0, 0, 0],
    "Fmaj7": [None, None, 3, 2, 1, 0], "Am7": [None, 0, 2, 0, 1, 0], "Em7": [0, 2, 0, 0, 0, 0],
    "Dm7": [None, None, 0, 2, 1, 1], "Asus2": [None, 0, 2, 2, 0, 0], "Asus4": [None, 0, 2, 2, 3, 0],
    "Dsus2": [None, None, 0, 2, 3, 0], "Dsus4": [None, None, 0, 2, 3, 3], "E5": [0, 2, 2, None, None, None],
    "A5": [None, 0, 2, 2, None, None],
}

_E_SHAPES = {None: [0, 2, 2, 1, 0, 0], "m": [0, 2, 2, 0, 0, 0], "7": [0, 2, 0, 1, 0, 0], "m7": [0, 2, 0, 0, 0, 0],
             "sus4": [0, 2, 2, 2, 0, 0], "5": [0, 2, 2, None, None, None], "maj7": [0, None, 1, 1, 0, None]}
_A_SHAPES = {None: [None, 0, 2, 2, 2, 0], "m": [None, 0, 2, 2, 1, 0], "7": [None, 0, 2, 0, 2, 0],
             "m7": [None, 0, 2, 0, 1, 0], "maj7": [None, 0, 2, 1, 2, 0], "sus2": [None, 0, 2, 2, 0, 0],
             "sus4": [None, 0, 2, 2, 3, 0], "dim": [None, 0, 1, 2, 1, None], "m7b5": [None, 0, 1, 0, 1, None],
             "5": [None, 0, 2, 2, None, None], "6": [None, 0, 2, 2, 2, 2], "m6": [None, 0, 2, 2, 1, 2],
             "aug": [None, 0, 3, 2, 2, 1], "dim7": [None, 0, 1, 2, 1, 2], "add9": [None, 0, 2, 4, 2, 0],
             "9": [None, 0, 2, 4, 2, 3]}
_ALIASES = {"min": "m", "min7": "m7", "M7": "maj7", "°": "dim", "+": "aug"}


def guitar_shape(chord):
    if chord.symbol in OPEN_SHAPES:
        return OPEN_SHAPES[chord.symbol]
    quality = _ALIASES.get(chord.quality, chord.quality)
    e_fret = (chord.root - 4) % 12
    a_fret = (chord.root - 9) % 12
    use_e = quality in _E_SHAPES and (e_fret <= a_fret or quality not in _A_SHAPES) and e_fret > 0
    if use_e:
        shape, fret = _E_SHAPES[quality], e_fret
    else:
        shape = _A_SHAPES.get(quality, _A_SHAPES[None])
        fret = a_fret or 12
    return [None if f is None else f + fret for f in shape]


STRINGS = ["E", "A", "D", "G", "B", "e"]


def tab_block(chords, title=None):
    """A tab of the chords side by side, high e string on top."""
    unique = []
    for chord in chords:
        if chord.symbol not in [c.symbol for c in unique]:
            unique.append(chord)
    if not unique:
        return ""
    width = max(6, max(len(c.symbol) for c in unique) + 2)
    shapes = [guitar_shape(c) for c in unique]
    lines = []
    if title:
        lines.append(title)
    lines.append("  " + "".join(c.symbol.ljust(width) for c in unique).rstrip())
    for string in range(5, -1, -1):
        cells = []
        for shape in shapes:
            fret = shape[string]
            cells.append(("x" if fret is None else str(fret)).center(width - 1, "-") + "|")
        lines.append(STRINGS[string] + "|" + "".join(cells))
    return "\n".join(lines)
