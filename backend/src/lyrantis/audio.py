"""Audio analysis: decoded with libsndfile (soundfile) in blocks of bounded size whatever the
file's length, measured with NumPy: duration, an energy curve (the mean power of each window)
and a tempo estimate (autocorrelation of onset strength over the first minute)."""

import math
import os
import pathlib
import warnings

from lyrantis.errors import SERVER_ERROR, RpcError
from lyrantis.songstore import open_user_file_object

FILE_LIMIT = 500 * 1024 * 1024
POINTS = 64
BLOCK_SAMPLES = 1 << 20  # samples of all channels read at a time
RATE_RANGE = (1000, 1_000_000)
MAX_CHANNELS = 64
TEMPO_SECONDS = 60
TEMPO_HOP_SECONDS = 0.01
TEMPO_RANGE = (60, 180)

# Formats libsndfile does not read, refused before the file is opened.
UNREADABLE = ("m4a", "aac", "mp4", "wma")
# Suffixes of the formats libsndfile reads.
EXTENSIONS = ("wav", "wave", "rf64", "w64", "bwf", "aif", "aiff", "aifc", "flac", "ogg", "oga", "opus", "mp3",
              "caf", "au", "snd")


class AudioError(ValueError):
    pass


def _modules():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import numpy
        import soundfile
    return numpy, soundfile


def analyse_user_file(path_text, what):
    """(path, analysis) of an audio file the application names; raises RpcError."""
    suffix = pathlib.Path(path_text).suffix.lower().lstrip(".") if isinstance(path_text, str) else ""
    if suffix in UNREADABLE:
        raise RpcError(SERVER_ERROR, "This audio format cannot be analysed",
                       detail="%s is %s audio, which libsndfile does not read." % (
                           pathlib.Path(path_text).name, suffix.upper()),
                       fix="Convert the file to WAV, FLAC, Ogg or MP3 and import it again.")
    path, f = open_user_file_object(path_text, EXTENSIONS, FILE_LIMIT, what)
    with f:
        try:
            return path, analyse(f.fileno())
        except AudioError as error:
            raise RpcError(SERVER_ERROR, "Cannot read the audio file", detail="%s: %s" % (path.name, error),
                           fix="Use a WAV, AIFF, FLAC, Ogg or MP3 file.")


def analyse(source, points=POINTS):
    """source: a path or an open file descriptor. Returns {duration, energy_curve, bpm}; raises
    AudioError with libsndfile's reason when the file cannot be decoded or its header is out of range."""
    np, sf = _modules()
    try:
        # libsndfile takes its own copy of a descriptor (it closes the one it is given, even on failure).
        audio = sf.SoundFile(os.dup(source)) if isinstance(source, int) else sf.SoundFile(source)
    except (RuntimeError, TypeError, ValueError) as error:  # soundfile.LibsndfileError is a RuntimeError
        raise AudioError(_reason(error)) from None
    with audio:
        rate, channels, frames = audio.samplerate, audio.channels, audio.frames
        if not RATE_RANGE[0] <= rate <= RATE_RANGE[1]:
            raise AudioError("The sample rate %d Hz is outside %d to %d Hz." % (rate, *RATE_RANGE))
        if not 1 <= channels <= MAX_CHANNELS:
            raise AudioError("%d channels is outside 1 to %d." % (channels, MAX_CHANNELS))
        window = max(1, math.ceil(frames / points)) if frames > 0 else max(1, rate // 20)
        hop = max(1, int(round(rate * TEMPO_HOP_SECONDS)))
        tempo_frames = rate * TEMPO_SECONDS
        power = np.zeros(points + 1)
        counts = np.zeros(points + 1)
        onset_power = np.zeros(tempo_frames // hop + 1)
        position = 0
        block = max(1024, BLOCK_SAMPLES // channels)
        try:
            while True:
                data = audio.read(block, dtype="float32", always_2d=True)
                if not len(data):
                    break
                mono = data.mean(axis=1, dtype=np.float64)
                squares = mono * mono
                index = np.arange(position, position + len(mono)) // window
                if index[-1] >= len(power):  # more frames than the header said
                    grow = index[-1] + 1 - len(power)
                    power = np.concatenate((power, np.zeros(grow)))
                    counts = np.concatenate((counts, np.zeros(grow)))
                power += np.bincount(index, weights=squares, minlength=len(power))[:len(power)]
                counts += np.bincount(index, minlength=len(counts))[:len(counts)]
                if position < tempo_frames:
                    take = min(len(mono), tempo_frames - position)
                    slots = np.arange(position, position + take) // hop
                    onset_power += np.bincount(slots, weights=squares[:take],
                                               minlength=len(onset_power))[:len(onset_power)]
                position += len(mono)
        except (RuntimeError, ValueError) as error:
            if not position:
                raise AudioError(_reason(error)) from None
            # A truncated or damaged tail: what was decoded is analysed.
    if not position:
        return {"duration": round(frames / rate, 3), "energy_curve": [], "bpm": None}
    if len(power) > 2 * points:  # the header did not know the length: windows of 50 ms, merged now
        group = math.ceil(len(power) / points)
        padded = group * math.ceil(len(power) / group)
        power = np.pad(power, (0, padded - len(power))).reshape(-1, group).sum(axis=1)
        counts = np.pad(counts, (0, padded - len(counts))).reshape(-1, group).sum(axis=1)
        window *= group
    used = counts > 0
    rms = np.sqrt(power[used] / counts[used])
    peak = float(rms.max()) or 1.0
    starts = np.nonzero(used)[0] * window
    curve = [{"time": round(float(start) / rate, 3), "energy": round(float(value) / peak, 4)}
             for start, value in zip(starts, rms)]
    envelope = onset_power[:max(0, min(position, tempo_frames) // hop)]
    return {"duration": round(position / rate, 3), "energy_curve": curve,
            "bpm": _tempo(np, envelope, rate / hop)}


def _reason(error):
    """libsndfile's reason (soundfile words its errors "Error opening <file>: <reason>")."""
    reason = getattr(error, "error_string", None)
    if isinstance(reason, str) and reason.strip():
        return reason.strip()
    text = str(error).strip()
    if text.startswith("Error opening") and ": " in text:
        text = text.split(": ", 1)[1].strip()
    return text or "libsndfile cannot read this file."


def _tempo(np, envelope, frames_per_second):
    """Autocorrelation of the onset strength (rises in short-time energy) within the tempo range."""
    if len(envelope) < 200:
        return None
    onset = np.maximum(0.0, np.diff(envelope))
    onset -= onset.mean()
    scores = {}
    for bpm in range(TEMPO_RANGE[0], TEMPO_RANGE[1] + 1):
        lag = int(round(frames_per_second * 60.0 / bpm))
        if 1 <= lag < len(onset) and lag not in scores:
            scores[lag] = float(np.dot(onset[lag:], onset[:-lag])) / (len(onset) - lag)
    best = max(scores.values(), default=0.0)
    if best <= 0:
        return None
    # A beat also correlates at two and three beats; the shortest lag that scores nearly as well wins.
    lag = min(lag for lag, score in scores.items() if score >= 0.85 * best)
    return round(frames_per_second * 60.0 / lag, 1)
