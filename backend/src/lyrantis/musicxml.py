"""MusicXML (partwise, 4.0) lead sheet of a song's chord progression: one chord per bar."""

import re
from xml.sax.saxutils import escape

from lyrantis import music

KINDS = {
    None: "major", "m": "minor", "min": "minor", "dim": "diminished", "°": "diminished", "dim7": "diminished-seventh",
    "aug": "augmented", "+": "augmented", "sus2": "suspended-second", "sus4": "suspended-fourth", "7": "dominant",
    "maj7": "major-seventh", "M7": "major-seventh", "m7": "minor-seventh", "min7": "minor-seventh",
    "m7b5": "half-diminished", "6": "major-sixth", "m6": "minor-sixth", "add9": "major", "9": "dominant-ninth",
    "5": "power",
}


def _spell(pc, key):
    name = key.name_of(pc)
    alter = 1 if name.endswith("#") else -1 if name.endswith("b") else 0
    return name[0], alter


def _pitch(midi_note, key):
    step, alter = _spell(midi_note % 12, key)
    octave = midi_note // 12 - 1
    parts = ["<step>%s</step>" % step]
    if alter:
        parts.append("<alter>%d</alter>" % alter)
    parts.append("<octave>%d</octave>" % octave)
    return "<pitch>%s</pitch>" % "".join(parts)


def build(title, key, bpm, bars, composer="Lyrantis"):
    """bars: list of (section label or None, Chord), at least one."""
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="no"?>',
           '<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN" '
           '"http://www.musicxml.org/dtds/partwise.dtd">',
           '<score-partwise version="4.0">',
           "  <work><work-title>%s</work-title></work>" % escape(title or "Untitled"),
           '  <identification><creator type="composer">%s</creator>'
           "<encoding><software>Lyrantis</software></encoding></identification>" % escape(composer),
           '  <part-list><score-part id="P1"><part-name>Chords</part-name></score-part></part-list>',
           '  <part id="P1">']
    bpm = max(20, min(300, int(bpm or 100)))
    for number, (label, chord) in enumerate(bars, start=1):
        out.append('    <measure number="%d">' % number)
        if number == 1:
            out.append("      <attributes><divisions>1</divisions><key><fifths>%d</fifths><mode>%s</mode></key>"
                       "<time><beats>4</beats><beat-type>4</beat-type></time>"
                       "<clef><sign>G</sign><line>2</line></clef></attributes>" % (key.fifths, key.mode))
            out.append('      <direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit>'
                       "<per-minute>%d</per-minute></metronome></direction-type><sound tempo=\"%d\"/></direction>"
                       % (bpm, bpm))
        if label:
            out.append('      <direction placement="above"><direction-type><rehearsal>%s</rehearsal>'
                       "</direction-type></direction>" % escape(label.replace("_", " ").upper()))
        step, alter = _spell(chord.root, key)
        root = "<root-step>%s</root-step>%s" % (step, "<root-alter>%d</root-alter>" % alter if alter else "")
        bass = ""
        if chord.bass is not None:
            bstep, balter = _spell(chord.bass, key)
            bass = "<bass><bass-step>%s</bass-step>%s</bass>" % (
                bstep, "<bass-alter>%d</bass-alter>" % balter if balter else "")
        out.append('      <harmony><root>%s</root><kind text="%s">%s</kind>%s</harmony>' % (
            root, escape(re.sub(r"^[A-G][#b]?", "", chord.symbol).split("/")[0], {'"': "&quot;"}),
            KINDS.get(chord.quality, "major"), bass))
        pitches = chord.pitches(base=60)
        for index, note in enumerate(pitches[1:5] if chord.bass is not None else pitches[:4]):
            out.append("      <note>%s%s<duration>4</duration><voice>1</voice><type>whole</type></note>" % (
                "<chord/>" if index else "", _pitch(note, key)))
        out.append("    </measure>")
    out.append('    <measure number="%d"><note><rest/><duration>4</duration><voice>1</voice><type>whole</type></note>'
               '<barline location="right"><bar-style>light-heavy</bar-style></barline></measure>' % (len(bars) + 1))
    out.append("  </part>")
    out.append("</score-partwise>")
    return "\n".join(out) + "\n"


def key_of(song):
    return music.parse_key(song.get("key")) or music.parse_key("C major")
