"""Shapes of the song records, used to check songs that come from files or from the application.

Types: "text", "int" (whole number), "real", "flag", ("list", type) and record names.
"""

import math

RECORDS = {
    "Song": ({}, {
        "id": "text", "title": "text", "genre": "text", "mood": "text", "bpm": "int", "key": "text",
        "structure": ("list", "SongSection"), "notes": "text", "tags": ("list", "text"), "error": "text",
        "person": "text", "favorited": "flag", "instrumentation": ("list", "text"),
        "ecosystem": "EcosystemMetadata", "inspired_by": ("list", "text"), "created_at": "text",
        "updated_at": "text", "_meta": "SongMeta", "content_type": "text", "source_info": "SongSourceInfo",
        "music_theory": "MusicTheory", "guitar_tabs": "text", "midi_file": "text", "audio_file": "text",
        "audio_metadata": "AudioAnalysisResult",
    }),
    "SongSection": ({"section", "lyrics"}, {
        "section": "text", "lyrics": "text", "chords": "text", "dynamics": "text", "energy": "real",
        "guitar_tab": "text",
    }),
    "SongMeta": ({}, {"model": "text", "provider": "text", "mode": "text"}),
    "SongSourceInfo": ({}, {
        "content_type": "text", "participants": ("list", "text"), "date_range_start": "text",
        "date_range_end": "text", "chunks_explored": "int", "total_messages": "int",
        "articles_used": ("list", "ArticleSourceRef"),
    }),
    "ArticleSourceRef": ({}, {"title": "text", "source_name": "text", "published": "text", "category": "text"}),
    "MusicTheory": ({}, {
        "chord_progression": "text", "chord_progression_analysis": "text", "scale": "text",
        "time_signature": "text", "suggested_tempo_feel": "text",
    }),
    "EcosystemMetadata": ({}, {
        "visualizer_prompt": "text", "color_palette": ("list", "text"), "visual_mood": "text",
        "lighting_cues": ("list", "LightingCue"), "dsp_suggestions": "DSPSuggestions",
        "energy_map": ("list", "EnergyMapEntry"), "source": "text",
    }),
    "LightingCue": ({"section"}, {"section": "text", "description": "text", "color": "text", "intensity": "real"}),
    "EnergyMapEntry": ({"section"}, {"section": "text", "energy": "real", "dynamics": "text"}),
    "DSPSuggestions": ({}, {"reverb": "text", "compression": "text", "effects": ("list", "text"), "eq_notes": "text"}),
    "AudioAnalysisResult": ({}, {
        "bpm": "real", "key": "text", "duration": "real", "chords": ("list", "text"),
        "instruments": ("list", "text"), "energy_curve": ("list", "EnergyPoint"), "spectral_centroid": "real",
        "genre_tags": ("list", "text"), "mood_tags": ("list", "text"), "midi_path": "text",
        "backends_used": ("list", "text"),
    }),
    "EnergyPoint": ({"time", "energy"}, {"time": "real", "energy": "real"}),
}

INT64_MIN, INT64_MAX = -(2 ** 63), 2 ** 63 - 1


class ShapeError(ValueError):
    pass


def _clean_value(value, kind, path):
    if isinstance(kind, tuple):
        if not isinstance(value, list):
            raise ShapeError("%s must be a list" % path)
        return [_clean_value(item, kind[1], "%s[%d]" % (path, i)) for i, item in enumerate(value)]
    if kind == "text":
        if not isinstance(value, str):
            raise ShapeError("%s must be text" % path)
        return value
    if kind == "flag":
        if not isinstance(value, bool):
            raise ShapeError("%s must be true or false" % path)
        return value
    if kind in ("int", "real"):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ShapeError("%s must be a number" % path)
        if isinstance(value, float) and not math.isfinite(value):
            raise ShapeError("%s must be a finite number" % path)
        if kind == "int":
            if isinstance(value, float):
                if not value.is_integer():
                    raise ShapeError("%s must be a whole number" % path)
                value = int(value)
            if not INT64_MIN <= value <= INT64_MAX:
                raise ShapeError("%s is out of range" % path)
            return value
        return value
    return clean(value, kind, path)


def clean(value, record, path=None):
    """The record with its known members only, absent-or-null optional members dropped and whole
    numbers made integers; raises ShapeError when a member breaks the record's rules."""
    path = path or record
    required, members = RECORDS[record]
    if not isinstance(value, dict):
        raise ShapeError("%s must be an object" % path)
    result = {}
    for name, kind in members.items():
        item = value.get(name)
        if item is None:
            if name in required:
                raise ShapeError("%s.%s is missing" % (path, name))
            continue
        result[name] = _clean_value(item, kind, "%s.%s" % (path, name))
    return result
