"""Files made from a song or read for it: MIDI, MusicXML, audio analysis and audio generation."""

import io
import pathlib
import re
import threading
import uuid

from lyrantis import arrange, audio, midi, musicxml, wav
from lyrantis import params as p
from lyrantis.errors import NOT_FOUND, SERVER_ERROR, RpcError, invalid_params
from lyrantis.methods.generation import stage
from lyrantis.jsonstore import write_atomic
from lyrantis.songstore import new_id, now_iso, store_for

MODEL_QUALITIES = ("fast", "balanced", "high")
POLLS_BEFORE_DONE = 2
JOB_ID = re.compile(r"^job-[0-9a-f]{12}$")


def _bars(song):
    """One bar per chord, in song order; the section label on its first bar."""
    bars = []
    for label, chords in arrange.chord_sequence(song):
        for index, chord in enumerate(chords):
            bars.append((label if index == 0 else None, chord))
    if not bars:
        raise RpcError(SERVER_ERROR, "The song has no sections",
                       detail="There are no sections to take chords from.",
                       fix="Add lyrics with section markers such as [VERSE] and [CHORUS] first.")
    return bars


def generate_midi(params, ctx):
    song_id = p.song_id(params)
    store_for(ctx.data_dir).get(song_id)
    stage(ctx, "midi", 40.0, "Writing the MIDI file...")
    target = pathlib.Path(ctx.data_dir) / "exports" / (song_id + ".mid")

    def change(song):
        bars = _bars(song)  # adds chords to a song that has none
        write_atomic(target, midi.build(bars, song.get("bpm"), song.get("title")))
        song["midi_file"] = str(target)

    song = store_for(ctx.data_dir).update(song_id, change)
    ctx.progress("done", 100.0, "MIDI file ready")
    return {"song": song, "midi_path": str(target)}


def export_musicxml(params, ctx):
    song_id = p.song_id(params)
    song = store_for(ctx.data_dir).get(song_id)
    stage(ctx, "notation", 50.0, "Writing the lead sheet...")
    bars = _bars(song)  # works on this copy; the stored song is not changed
    content = musicxml.build(song.get("title"), musicxml.key_of(song), song.get("bpm"), bars)
    ctx.progress("done", 100.0, "Sheet music ready")
    return {"content": content}


def _analysis(measured):
    result = {"duration": measured["duration"], "energy_curve": measured["energy_curve"],
              "backends_used": ["libsndfile", "rms-energy", "onset-autocorrelation"]}
    if measured["bpm"]:
        result["bpm"] = measured["bpm"]
    energies = [point["energy"] for point in measured["energy_curve"]]
    if energies:
        mean = sum(energies) / len(energies)
        spread = max(energies) - min(energies)
        tags = []
        bpm = measured["bpm"] or 0
        tags.append("energetic" if bpm >= 120 or mean > 0.6 else "calm" if bpm and bpm < 85 else "steady")
        if spread > 0.6:
            tags.append("dynamic")
        result["mood_tags"] = tags
    return result


def analyze_audio(params, ctx):
    path_text = p.text(params, "path")
    create = p.flag(params, "create_song")
    p.flag(params, "generate_midi")  # no transcription here: accepted, and no midi_path is made
    stage(ctx, "loading", 10.0, "Reading the audio file...")
    path, measured = audio.analyse_user_file(path_text, "Audio analysis")
    stage(ctx, "analysing", 50.0, "Measuring energy and tempo...")
    analysis = _analysis(measured)
    result = {"analysis": analysis}
    if create:
        song = {"id": new_id(), "favorited": False, "content_type": "manual",
                "title": re.sub(r"[_\-]+", " ", path.stem).strip().title() or "Untitled",
                "structure": [], "audio_file": str(path.resolve()), "audio_metadata": analysis,
                "notes": "Imported from the audio file %s (%.1f s)." % (path.name, analysis["duration"])}
        if analysis.get("bpm"):
            song["bpm"] = int(round(analysis["bpm"]))
        song["created_at"] = song["updated_at"] = now_iso()
        result["song"] = store_for(ctx.data_dir).save(song)
    ctx.progress("done", 100.0, "Analysis complete")
    return result


# Audio generation jobs: rendered on a thread of their own, reported done after a few polls.

_jobs = {}
_jobs_lock = threading.Lock()


class _Job:
    def __init__(self, song_id, bars, bpm, targets):
        self.id = "job-" + uuid.uuid4().hex[:12]
        self.song_id = song_id
        self.bars = bars
        self.bpm = bpm
        self.targets = targets
        self.polls = 0
        self.state = "queued"
        self.error = None

    def run(self):
        self.state = "running"
        try:
            for variant, target in enumerate(self.targets):
                buffer = io.BytesIO()
                bars = self.bars if variant == 0 else self.bars[variant % len(self.bars):] + self.bars[
                    :variant % len(self.bars)]
                wav.render(bars, self.bpm, buffer)
                write_atomic(target, buffer.getvalue())
            self.state = "rendered"
        except Exception as error:  # reported through check_audio_job
            self.error = "Rendering failed (%s)." % type(error).__name__
            self.state = "failed"


def generate_audio(params, ctx):
    song_id = p.song_id(params, "song_id")
    quality = p.text(params, "model_quality")
    if quality not in MODEL_QUALITIES:
        raise invalid_params('Unknown model quality "%s".' % quality, "Use one of: %s." % ", ".join(MODEL_QUALITIES))
    variants = p.whole(params, "num_variants", 1, 4, required=True)
    song = store_for(ctx.data_dir).get(song_id)
    bars = _bars(song)
    folder = pathlib.Path(ctx.data_dir) / "audio"
    job = _Job(song_id, bars, song.get("bpm"), [])
    job.targets = [folder / ("%s-%s%s.wav" % (song_id, job.id[4:], "" if n == 0 else "-%d" % (n + 1)))
                   for n in range(variants)]
    with _jobs_lock:
        _jobs[job.id] = job
    ctx.progress("queued", 5.0, "Audio job queued")
    threading.Thread(target=job.run, name=job.id, daemon=True).start()
    return {"job_id": job.id, "status": "queued"}


def check_audio_job(params, ctx):
    job_id = p.text(params, "job_id")
    with _jobs_lock:
        job = _jobs.get(job_id) if JOB_ID.match(job_id) else None
        if job is None:
            raise RpcError(NOT_FOUND, "Unknown audio job", detail="There is no audio job %s." % job_id[:40],
                           fix="Start the audio generation again; jobs do not survive a backend restart.")
        job.polls += 1
        if job.state == "failed":
            return {"status": "failed", "error": job.error}
        if job.state == "rendered" and job.polls >= POLLS_BEFORE_DONE:
            result = {"status": "completed", "audio_file": str(job.targets[0])}
            if len(job.targets) > 1:
                result["audio_files"] = [str(t) for t in job.targets]
            return result
        return {"status": "running" if job.state != "queued" else "queued",
                "progress": min(90, 30 * job.polls)}


METHODS = {
    "generate_midi": generate_midi,
    "export_musicxml": export_musicxml,
    "analyze_audio": analyze_audio,
    "generate_audio": generate_audio,
    "check_audio_job": check_audio_job,
}
