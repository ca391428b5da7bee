"""Chords, tablature and production metadata derived from a song."""

import hashlib

from lyrantis import music, songwriter

DEFAULT_KEY = "C major"


def song_key(song):
    parsed = music.parse_key(song.get("key"))
    return parsed or music.parse_key(DEFAULT_KEY)


def add_chords(song):
    """Diatonic progressions in the song's key for every section, and the theory notes."""
    key = song_key(song)
    if not music.parse_key(song.get("key")):
        song["key"] = key.display
    analysis = []
    seen = set()
    for section in song.get("structure") or []:
        chords, numerals = music.section_progression(key, section["section"])
        section["chords"] = " - ".join(chords)
        kind = music.section_kind(section["section"])
        if kind not in seen:
            seen.add(kind)
            analysis.append("%s: %s" % (kind.replace("_", "-"), "–".join(numerals)))
    verse, _ = music.section_progression(key, "verse")
    chorus, _ = music.section_progression(key, "chorus")
    bpm = song.get("bpm")
    feel = "steady"
    if isinstance(bpm, int):
        feel = "laid-back, half-time" if bpm < 80 else "steady groove" if bpm < 110 else "driving, upbeat"
    song["music_theory"] = {
        "chord_progression": "Verse: %s | Chorus: %s" % (" - ".join(verse), " - ".join(chorus)),
        "chord_progression_analysis": "Diatonic in %s. %s." % (key.display, "; ".join(analysis) or "no sections"),
        "scale": "%s (%s)" % (key.display, " ".join(key.scale())),
        "time_signature": "4/4",
        "suggested_tempo_feel": feel,
    }
    return song


def has_chords(song):
    return any(music.chords_in(s.get("chords")) for s in song.get("structure") or [])


def chord_sequence(song):
    """(section label, chords) in song order; chords are added first when the song has none."""
    if not has_chords(song):
        add_chords(song)
    return [(s["section"], music.chords_in(s.get("chords"))) for s in song.get("structure") or []
            if music.chords_in(s.get("chords"))]


def add_tabs(song):
    sequence = chord_sequence(song)
    blocks = []
    for section in song.get("structure") or []:
        chords = music.chords_in(section.get("chords"))
        if chords:
            section["guitar_tab"] = music.tab_block(chords)
    labels_done = set()
    for label, chords in sequence:
        if label in labels_done:
            continue
        labels_done.add(label)
        blocks.append(music.tab_block(chords, title="[%s]" % label.upper()))
    all_chords = [c for _, chords in sequence for c in chords]
    header = "Standard tuning (E A D G B e), 4/4. Chord shapes:\n" + music.tab_block(all_chords)
    song["guitar_tabs"] = "\n\n".join([header] + blocks)
    return song


# Production metadata

PALETTES = {
    "reflective": ["#2E3A59", "#5B6C8F", "#A3B1C6", "#E8D8C3", "#C47F5A"],
    "happy": ["#FFB703", "#FB8500", "#8ECAE6", "#219EBC", "#FFF3B0"],
    "sad": ["#1B263B", "#415A77", "#778DA9", "#E0E1DD", "#0D1B2A"],
    "nostalgic": ["#D4A373", "#FAEDCD", "#CCD5AE", "#E9EDC9", "#8D6E63"],
    "romantic": ["#9D174D", "#F472B6", "#FBCFE8", "#7C3AED", "#FDE68A"],
    "hopeful": ["#F9C74F", "#90BE6D", "#43AA8B", "#577590", "#F8F9FA"],
    "angry": ["#9B2226", "#AE2012", "#CA6702", "#001219", "#EE9B00"],
    "melancholic": ["#3D405B", "#81B29A", "#F2CC8F", "#E07A5F", "#264653"],
    "calm": ["#CAF0F8", "#90E0EF", "#48CAE4", "#0077B6", "#F1FAEE"],
    "energetic": ["#FF006E", "#FB5607", "#FFBE0B", "#3A86FF", "#8338EC"],
    "bittersweet": ["#6D597A", "#B56576", "#E56B6F", "#EAAC8B", "#355070"],
}
SECTION_ENERGY = {"intro": 0.3, "verse": 0.45, "pre_chorus": 0.62, "chorus": 0.85, "bridge": 0.55, "outro": 0.3}
ECOSYSTEM_FEATURES = ("palette", "lighting", "energy", "dsp", "visualizer")


def dynamics_for(energy):
    if energy < 0.35:
        return "pp"
    if energy < 0.5:
        return "mp"
    if energy < 0.7:
        return "mf"
    if energy < 0.85:
        return "f"
    return "ff"


def _distinct_sections(song):
    labels = []
    for section in song.get("structure") or []:
        if section["section"] not in labels:
            labels.append(section["section"])
    return labels


def _audio_energy(song, audio):
    """Average energy of the stretch of the audio that each section occupies, by label."""
    curve = audio.get("energy_curve") or []
    sections = song.get("structure") or []
    if not curve or not sections:
        return {}
    times = [p["time"] for p in curve]
    start, end = min(times), max(times)
    span = (end - start) or 1.0
    step = span / len(sections)
    totals = {}
    for index, section in enumerate(sections):
        lo, hi = start + index * step, start + (index + 1) * step
        values = [p["energy"] for p in curve if lo <= p["time"] <= hi] or [curve[min(len(curve) - 1, index)]["energy"]]
        totals.setdefault(section["section"], []).append(sum(values) / len(values))
    peak = max(max(v) for v in totals.values()) or 1.0
    return {label: round(min(1.0, max(0.0, (sum(v) / len(v)) / peak)), 3) for label, v in totals.items()}


def add_ecosystem(song, features=None, audio=None):
    features = set(features or ECOSYSTEM_FEATURES)
    mood_name, _ = songwriter.mood_profile(song.get("mood"))
    palette = PALETTES[mood_name]
    genre = (song.get("genre") or songwriter.DEFAULT_GENRE).lower()
    title = song.get("title") or "Untitled"
    ecosystem = dict(song.get("ecosystem") or {})
    ecosystem["visual_mood"] = "%s %s" % (mood_name, "late-night glow" if "minor" in (song.get("key") or "") else "daylight")
    audio_energy = _audio_energy(song, audio) if audio else {}
    energies = {}
    for label in _distinct_sections(song):
        base = SECTION_ENERGY[music.section_kind(label)]
        wobble = int(hashlib.sha256((title + label).encode()).hexdigest()[:4], 16) / 0xFFFF * 0.08 - 0.04
        energies[label] = audio_energy.get(label, round(min(1.0, max(0.0, base + wobble)), 3))
    if "palette" in features:
        ecosystem["color_palette"] = list(palette)
    if "visualizer" in features:
        ecosystem["visualizer_prompt"] = (
            "Abstract %s visuals for \"%s\": slow-moving shapes in %s, pulsing gently at %s BPM, "
            "building to bursts of light on every chorus." % (
                mood_name, title, ", ".join(palette[:3]), song.get("bpm") or "a relaxed"))
    if "lighting" in features:
        cues = []
        for index, label in enumerate(energies):
            energy = energies[label]
            kind = music.section_kind(label)
            description = {
                "intro": "Single soft spot, haze, slow fade up",
                "verse": "Warm side light, low haze, still",
                "pre_chorus": "Slow build from the back, colours start to move",
                "chorus": "Full wash, beams open, pulses on the downbeat",
                "bridge": "Colour shift, silhouettes, sparse movement",
                "outro": "Fade to a single colour, then blackout",
            }[kind]
            cues.append({"section": label, "description": description,
                         "color": palette[index % len(palette)], "intensity": energy})
        ecosystem["lighting_cues"] = cues
    if "energy" in features:
        ecosystem["energy_map"] = [{"section": label, "energy": energy, "dynamics": dynamics_for(energy)}
                                   for label, energy in energies.items()]
        for section in song.get("structure") or []:
            energy = energies.get(section["section"])
            if energy is not None:
                section["energy"] = energy
                section["dynamics"] = dynamics_for(energy)
    if "dsp" in features:
        heavy = any(word in genre for word in ("rock", "punk", "electronic", "hip hop"))
        ecosystem["dsp_suggestions"] = {
            "reverb": "Short plate (0.8 s) on vocals" if heavy else "Medium hall (1.8 s), 20 ms pre-delay on vocals",
            "compression": "4:1 on the drum bus, fast attack" if heavy else "Gentle 2:1 on the mix bus, slow attack",
            "effects": ["tape saturation", "stereo widener on choruses"] if heavy
            else ["light chorus on guitars", "slap delay on vocals"],
            "eq_notes": "High-pass everything but kick and bass at 80 Hz; add presence around 3 kHz on vocals.",
        }
    ecosystem["source"] = "post-production" if audio else "pre-production"
    song["ecosystem"] = ecosystem
    return song
