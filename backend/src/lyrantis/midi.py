"""Standard MIDI File (format 1) of a chord progression: tempo track, chords, bass."""

import struct

DIVISION = 480  # ticks per quarter note
BAR = DIVISION * 4


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def _track(events):
    """events: (absolute tick, order, bytes); written as delta-timed track data with an end marker."""
    data = bytearray()
    now = 0
    for tick, _, payload in sorted(events, key=lambda e: (e[0], e[1])):
        data += _vlq(tick - now) + payload
        now = tick
    data += _vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def _meta_text(kind, text):
    raw = text.encode("utf-8")[:120]
    return bytes([0xFF, kind]) + _vlq(len(raw)) + raw


def build(bars, bpm, title):
    """bars: list of (section label or None, Chord); one chord per 4/4 bar."""
    bpm = max(20, min(300, int(bpm or 100)))
    tempo = round(60_000_000 / bpm)
    conductor = [
        (0, 0, _meta_text(0x03, title or "Untitled")),
        (0, 1, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
        (0, 2, b"\xff\x58\x04\x04\x02\x18\x08"),
    ]
    chords = [(0, 0, _meta_text(0x03, "Chords")), (0, 1, bytes([0xC0, 0]))]
    bass = [(0, 0, _meta_text(0x03, "Bass")), (0, 1, bytes([0xC1, 33]))]
    for index, (label, chord) in enumerate(bars):
        start = index * BAR
        if label:
            conductor.append((start, 3, _meta_text(0x06, label.upper())))
        for note in chord.pitches(base=48):
            note = max(0, min(127, note))
            chords.append((start, 3, bytes([0x90, note, 80])))
            chords.append((start + BAR - 10, 2, bytes([0x80, note, 0])))
        root = 36 + chord.root if chord.bass is None else 36 + chord.bass
        for beat in (0, 2):
            on = start + beat * DIVISION
            bass.append((on, 3, bytes([0x91, root, 96])))
            bass.append((on + 2 * DIVISION - 10, 2, bytes([0x81, root, 0])))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 3, DIVISION)
    return header + _track(conductor) + _track(chords) + _track(bass)
