"""WAV files: reading PCM and float data, a simple analysis, and rendering a chord progression."""

import array
import math
import struct
import sys
import wave

WAVE_FORMAT_PCM = 1
WAVE_FORMAT_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


class WavError(ValueError):
    pass


class Audio:
    def __init__(self, rate, channels, samples, duration):
        self.rate = rate          # frames per second
        self.channels = channels
        self.samples = samples    # first channel, floats in -1..1 (possibly decimated)
        self.duration = duration  # seconds


def read(data, max_rate=11025):
    """Decodes a RIFF/WAVE file held in bytes; keeps the first channel, decimated to about max_rate."""
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise WavError("The file is not a RIFF/WAVE file.")
    pos = 12
    fmt = None
    payload = None
    while pos + 8 <= len(data):
        chunk_id = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            if len(body) < 16:
                raise WavError("The format chunk is too short.")
            tag, channels, rate, _, block_align, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == WAVE_FORMAT_EXTENSIBLE and len(body) >= 26:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, block_align, bits)
        elif chunk_id == b"data":
            payload = body
        pos += 8 + size + (size & 1)
    if fmt is None or payload is None:
        raise WavError("The file has no format or no data chunk.")
    tag, channels, rate, block_align, bits = fmt
    if channels < 1 or rate < 1 or block_align < 1:
        raise WavError("The format chunk holds impossible values.")
    width = block_align // channels
    if tag == WAVE_FORMAT_PCM and bits in (8, 16, 24, 32) and width * 8 >= bits:
        kind = "pcm"
    elif tag == WAVE_FORMAT_FLOAT and bits in (32, 64):
        kind = "float"
    else:
        raise WavError("Only PCM (8, 16, 24, 32 bit) and float WAV data can be read; this file uses format %d "
                       "with %d bits." % (tag, bits))
    frames = len(payload) // block_align
    step = max(1, rate // max_rate)
    samples = _first_channel(payload, frames, block_align, width, kind, bits, step)
    return Audio(rate / step, channels, samples, frames / rate)


def _first_channel(payload, frames, block_align, width, kind, bits, step):
    view = payload[:frames * block_align]
    if (kind == "pcm" and width in (2, 4)) or kind == "float":
        code = {("pcm", 2): "h", ("pcm", 4): "i", ("float", 4): "f", ("float", 8): "d"}[(kind, width)]
        values = array.array(code)
        values.frombytes(view)
        if sys.byteorder == "big":
            values.byteswap()
        channels = block_align // width
        picked = values[0::channels * step]
        if kind == "float":
            return [max(-1.0, min(1.0, v)) for v in picked]
        scale = float(1 << (8 * width - 1))
        return [v / scale for v in picked]
    out = []
    for frame in range(0, frames, step):
        start = frame * block_align
        raw = view[start:start + width]
        if width == 1:
            out.append((raw[0] - 128) / 128.0)
        else:
            value = int.from_bytes(raw, "little", signed=True) >> (8 * width - bits)
            out.append(value / float(1 << (bits - 1)))
    return out


def analyse(audio, points=64):
    """Duration, an energy curve of about `points` points (0 to 1) and a tempo estimate."""
    samples = audio.samples
    rate = audio.rate
    if not samples:
        return {"duration": round(audio.duration, 3), "energy_curve": [], "bpm": None}
    hop = max(1, int(rate * 0.05))  # 50 ms frames
    energies = []
    for start in range(0, len(samples), hop):
        frame = samples[start:start + hop]
        energies.append(math.sqrt(sum(v * v for v in frame) / len(frame)))
    peak = max(energies) or 1.0
    group = max(1, math.ceil(len(energies) / points))
    curve = []
    for index in range(0, len(energies), group):
        values = energies[index:index + group]
        curve.append({"time": round(index * hop / rate, 3), "energy": round(sum(values) / len(values) / peak, 4)})
    return {"duration": round(audio.duration, 3), "energy_curve": curve,
            "bpm": estimate_tempo(samples, rate)}


def estimate_tempo(samples, rate, low=60, high=180):
    """Autocorrelation of the onset strength (rises in short-time energy) over the first minute."""
    hop = max(1, int(rate * 0.01))  # 10 ms
    limit = min(len(samples), int(rate * 60))
    env = []
    for start in range(0, limit - hop, hop):
        frame = samples[start:start + hop]
        env.append(sum(v * v for v in frame))
    if len(env) < 200:
        return None
    onset = [max(0.0, env[i] - env[i - 1]) for i in range(1, len(env))]
    mean = sum(onset) / len(onset)
    onset = [v - mean for v in onset]
    frames_per_second = rate / hop
    scores = {}
    for bpm in range(low, high + 1):
        lag = int(round(frames_per_second * 60.0 / bpm))
        if 1 <= lag < len(onset) and lag not in scores:
            scores[lag] = sum(onset[i] * onset[i - lag] for i in range(lag, len(onset))) / (len(onset) - lag)
    best = max(scores.values(), default=0.0)
    if best <= 0:
        return None
    # A beat also correlates at two and three beats; the shortest lag that scores nearly as well wins.
    lag = min(lag for lag, score in scores.items() if score >= 0.85 * best)
    return round(frames_per_second * 60.0 / lag, 1)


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
