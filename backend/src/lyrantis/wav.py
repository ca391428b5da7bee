"""Rendering a chord progression as a WAV file (reading audio is audio.py's)."""

import array
import math
import sys
import wave


def render(bars, bpm, path_or_file, rate=16000, max_seconds=32.0):
    """Writes a mono 16-bit WAV of the chords, one chord per 4/4 bar, with a short attack and decay."""
    bpm = max(40, min(240, int(bpm or 100)))
    bar_seconds = 240.0 / bpm
    bars = bars[:max(1, int(max_seconds // bar_seconds))]
    bar_frames = int(bar_seconds * rate)
    frames = array.array("h")
    for _, chord in bars:
        freqs = [440.0 * 2 ** ((n - 69) / 12.0) for n in chord.pitches(base=48)]
        freqs.append(440.0 * 2 ** ((36 + chord.root + 12 - 69) / 12.0) / 2)
        steps = [2 * math.pi * f / rate for f in freqs]
        amp = 0.55 / len(freqs)
        for i in range(bar_frames):
            beat_pos = (i % (bar_frames // 4)) / (bar_frames / 4)
            envelope = min(1.0, i / (rate * 0.02)) * (0.55 + 0.45 * math.exp(-3.0 * beat_pos)) * min(
                1.0, (bar_frames - i) / (rate * 0.05))
            value = sum(math.sin(s * i) for s in steps) * amp * envelope
            frames.append(int(max(-1.0, min(1.0, value)) * 32000))
    if sys.byteorder == "big":
        frames.byteswap()
    with wave.open(path_or_file, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames.tobytes())
    return len(frames) / rate
