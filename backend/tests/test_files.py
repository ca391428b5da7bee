import array
import math
import os
import struct
import time
import unittest
import wave
import xml.etree.ElementTree as ET

from tests import BackendProcess, check_record

LYRICS = "[VERSE]\nline one\n\n[CHORUS]\nhook\n\n[VERSE]\nline two\n\n[CHORUS]\nhook"


def click_track(path, bpm=120.0, seconds=12.0, rate=22050, channels=2, width=2, fmt="pcm"):
    """Short clicks on every beat, written as a WAV of the given sample format."""
    frames = int(rate * seconds)
    period = 60.0 / bpm
    values = []
    for i in range(frames):
        t = i / rate
        phase = t % period
        values.append(0.7 * math.exp(-phase * 80) * math.sin(2 * math.pi * 900 * t) if phase < 0.05 else 0.0)
    if fmt == "float":
        data = array.array("f", [v for v in values for _ in range(channels)]).tobytes()
        tag, bits = 3, 32
    else:
        bits = width * 8
        scale = (1 << (bits - 1)) - 1
        out = bytearray()
        for v in values:
            sample = int(v * scale)
            raw = (sample + 128).to_bytes(1, "little") if width == 1 else sample.to_bytes(width, "little", signed=True)
            out += raw * channels
        data = bytes(out)
        tag = 1
    block = channels * (bits // 8)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, tag, channels, rate,
                         rate * block, block, bits, b"data", len(data))
    path.write_bytes(header + data)
    return path


def read_smf(data):
    """(format, division, tracks) of a Standard MIDI File; each track a list of (delta, status, bytes)."""
    assert data[:4] == b"MThd"
    length, fmt, count, division = struct.unpack(">IHHH", data[4:14])
    assert length == 6
    pos = 14
    tracks = []
    for _ in range(count):
        assert data[pos:pos + 4] == b"MTrk"
        size = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        assert len(body) == size
        pos += 8 + size
        events, i = [], 0
        while i < len(body):
            delta = 0
            while True:
                byte = body[i]
                i += 1
                delta = (delta << 7) | (byte & 0x7F)
                if byte < 0x80:
                    break
            status = body[i]
            if status == 0xFF:
                kind, n = body[i + 1], body[i + 2]
                events.append((delta, status, bytes([kind]) + body[i + 3:i + 3 + n]))
                i += 3 + n
            elif status & 0xF0 in (0xC0, 0xD0):
                events.append((delta, status, body[i + 1:i + 2]))
                i += 2
            else:
                events.append((delta, status, body[i + 1:i + 3]))
                i += 3
        tracks.append(events)
    assert pos == len(data)
    return fmt, division, tracks


class FileTestCase(unittest.TestCase):
    def setUp(self):
        self.backend = BackendProcess()
        self.addCleanup(self.backend.close)

    def song(self, **fields):
        fields.setdefault("title", "Files")
        fields.setdefault("lyrics", LYRICS)
        return self.backend.result("create_song", fields)

    def assert_error(self, method, params, code=-32000):
        error = self.backend.error(method, params)
        self.assertEqual(code, error["code"], error)
        self.assertTrue(error["data"]["detail"], error)
        return error


class MidiTest(FileTestCase):
    def test_a_standard_midi_file_of_the_progression(self):
        song = self.song(bpm=100, key="G major")
        result = self.backend.result("generate_midi", {"id": song["id"]})
        check_record(self, result["song"], "Song")
        path = result["midi_path"]
        self.assertEqual(str(self.backend.data_dir / "exports" / (song["id"] + ".mid")), path)
        self.assertEqual(path, result["song"]["midi_file"])
        self.assertTrue(all("chords" in s for s in result["song"]["structure"]))
        self.assertEqual(result["song"], self.backend.result("get_song", {"id": song["id"]}))

        with open(path, "rb") as f:
            fmt, division, tracks = read_smf(f.read())
        self.assertEqual((1, 480, 3), (fmt, division, len(tracks)))
        for track in tracks:
            self.assertEqual((0xFF, b"\x2f"), track[-1][1:])
        tempo = [e for e in tracks[0] if e[1] == 0xFF and e[2][0] == 0x51][0]
        self.assertEqual(600000, int.from_bytes(tempo[2][1:], "big"))
        markers = [e[2][1:].decode() for e in tracks[0] if e[1] == 0xFF and e[2][0] == 0x06]
        self.assertEqual(["VERSE", "CHORUS", "VERSE", "CHORUS"], markers)
        on = [e for e in tracks[1] if e[1] & 0xF0 == 0x90 and e[2][1] > 0]
        off = [e for e in tracks[1] if e[1] & 0xF0 == 0x80]
        self.assertEqual(16 * 3, len(on))
        self.assertEqual(len(on), len(off))
        first_chord = sorted(e[2][0] % 12 for e in on[:3])
        self.assertEqual([2, 7, 11], first_chord)  # G major: G B D

    def test_unknown_song_and_song_without_sections(self):
        self.assertEqual(-32004, self.backend.error("generate_midi", {"id": "nope"})["code"])
        empty = self.song(lyrics="")
        for method, params in (("generate_midi", {"id": empty["id"]}), ("export_musicxml", {"id": empty["id"]}),
                               ("generate_audio", {"song_id": empty["id"], "model_quality": "fast",
                                                   "num_variants": 1})):
            with self.subTest(method):
                self.assertIn("[VERSE]", self.assert_error(method, params)["data"]["fix"])
        self.assertFalse((self.backend.data_dir / "exports").exists())
        self.assertEqual(empty, self.backend.result("get_song", {"id": empty["id"]}))


class MusicXmlTest(FileTestCase):
    def test_valid_partwise_score_of_the_chords(self):
        song = self.song(title="Score & <Co>", bpm=90, key="Bb major")
        content = self.backend.result("export_musicxml", {"id": song["id"]})["content"]
        root = ET.fromstring(content.encode("utf-8"))
        self.assertEqual(("score-partwise", "4.0"), (root.tag, root.get("version")))
        self.assertEqual("Score & <Co>", root.find("work/work-title").text)
        self.assertEqual("P1", root.find("part-list/score-part").get("id"))
        measures = root.findall("part/measure")
        self.assertEqual(list(range(1, 18)), [int(m.get("number")) for m in measures])
        self.assertEqual(("-2", "major"), (measures[0].find("attributes/key/fifths").text,
                                           measures[0].find("attributes/key/mode").text))
        harmonies = root.findall("part/measure/harmony")
        self.assertEqual(16, len(harmonies))
        first = harmonies[0]
        self.assertEqual(("B", "-1", "major"), (first.find("root/root-step").text, first.find("root/root-alter").text,
                                                first.find("kind").text))
        for measure in measures:
            notes = measure.findall("note")
            self.assertTrue(notes)
            self.assertIsNone(notes[0].find("chord"))
            self.assertTrue(all(n.find("chord") is not None for n in notes[1:]))
            for note in notes:
                self.assertEqual("4", note.find("duration").text)
        self.assertNotIn("chords", self.backend.result("get_song", {"id": song["id"]})["structure"][0])


class AnalyzeAudioTest(FileTestCase):
    def test_wav_formats_give_duration_energy_and_tempo(self):
        cases = {"16-bit stereo": {}, "24-bit mono": {"channels": 1, "width": 3},
                 "8-bit": {"channels": 1, "width": 1, "rate": 11025}, "32-bit float": {"fmt": "float"},
                 "32-bit int": {"width": 4, "channels": 1}}
        for name, options in cases.items():
            with self.subTest(name):
                path = click_track(self.backend.temp_dir / "clicks.wav", **options)
                result = self.backend.result("analyze_audio", {"path": str(path)}, timeout=30)
                self.assertEqual({"analysis"}, set(result))
                analysis = result["analysis"]
                check_record(self, analysis, "AudioAnalysisResult")
                self.assertAlmostEqual(12.0, analysis["duration"], places=2)
                self.assertAlmostEqual(120.0, analysis["bpm"], delta=3)
                curve = analysis["energy_curve"]
                self.assertTrue(20 <= len(curve) <= 70)
                self.assertTrue(all(0 <= p["energy"] <= 1 for p in curve))
                self.assertEqual(sorted(p["time"] for p in curve), [p["time"] for p in curve])
        self.assertEqual([], self.backend.result("list_songs"))

    def test_create_song_from_audio(self):
        path = click_track(self.backend.temp_dir / "my_demo-take.wav", bpm=90, seconds=8, channels=1)
        result = self.backend.result("analyze_audio", {"path": str(path), "create_song": True,
                                                       "generate_midi": True}, timeout=30)
        song = result["song"]
        check_record(self, song, "Song")
        self.assertEqual(("My Demo Take", 90, str(path), "manual"),
                         (song["title"], song["bpm"], song["audio_file"], song["content_type"]))
        self.assertEqual(result["analysis"], song["audio_metadata"])
        self.assertNotIn("midi_path", result["analysis"])
        self.assertEqual([song["id"]], [s["id"] for s in self.backend.result("list_songs")])

    def test_other_files_are_refused_clearly(self):
        temp = self.backend.temp_dir
        (temp / "song.mp3").write_bytes(b"ID3" + b"\0" * 100)
        (temp / "song.m4a").write_bytes(b"\0\0\0\x20ftypM4A " + b"\0" * 100)
        (temp / "noise.wav").write_bytes(os.urandom(200))
        (temp / "adpcm.wav").write_bytes(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 40, b"WAVE", b"fmt ", 16, 2, 1,
                                                     8000, 8000, 1, 4, b"data", 4) + b"\0" * 4)
        (temp / "folder.wav").mkdir()
        (temp / "notes.txt").write_text("hi")
        os.mkfifo(temp / "pipe.wav")
        cases = {"song.mp3": "Cannot read", "song.m4a": "This audio format", "noise.wav": "Cannot read",
                 "adpcm.wav": "Cannot read",
                 "folder.wav": "Not a regular file", "missing.wav": "File not found",
                 "notes.txt": "Unsupported file type", "pipe.wav": "Not a regular file"}
        for name, message in cases.items():
            with self.subTest(name):
                error = self.assert_error("analyze_audio", {"path": str(temp / name), "create_song": True})
                self.assertTrue(error["message"].startswith(message), error)
        for name in ("song.mp3", "song.m4a"):
            self.assertIn("WAV", self.assert_error("analyze_audio", {"path": str(temp / name)})["data"]["fix"])
        self.assertIn("not recognised", self.assert_error("analyze_audio", {"path": str(temp / "noise.wav")})["data"]
                      ["detail"])
        self.assert_error("analyze_audio", {}, code=-32602)
        self.assert_error("analyze_audio", {"path": str(temp / "x.wav"), "create_song": "yes"}, code=-32602)
        self.assertEqual([], self.backend.result("list_songs"))


class AudioJobTest(FileTestCase):
    def test_job_completes_after_a_few_polls_with_a_wav_of_the_song(self):
        song = self.song(bpm=240)
        started = self.backend.result("generate_audio", {"song_id": song["id"], "model_quality": "balanced",
                                                         "num_variants": 2})
        job = started["job_id"]
        statuses = []
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            status = self.backend.result("check_audio_job", {"job_id": job})
            statuses.append(status["status"])
            if status["status"] in ("completed", "failed"):
                break
            time.sleep(0.2)
        self.assertEqual("completed", statuses[-1], statuses)
        self.assertGreaterEqual(len(statuses), 2)
        self.assertTrue(set(statuses[:-1]) <= {"queued", "running"})
        path = status["audio_file"]
        self.assertTrue(path.startswith(str(self.backend.data_dir)))
        self.assertEqual(2, len(status["audio_files"]))
        with wave.open(path) as audio:
            self.assertEqual((1, 2), (audio.getnchannels(), audio.getsampwidth()))
            self.assertAlmostEqual(16 * 1.0, audio.getnframes() / audio.getframerate(), delta=0.5)
        updated = self.backend.result("update_song", {"id": song["id"], "fields": {"audio_file": path}})
        aligned = self.backend.result("align_lyrics", {"song_id": song["id"]}, timeout=30)
        check_record(self, aligned, "Song")
        self.assertIn("Lyric timing", aligned["notes"])
        timed = [l for l in aligned["notes"].split("\n") if l[:1] == "[" and l[3:4] == ":"]
        self.assertEqual(8, len(timed))
        self.assertEqual(["[VERSE]", "line one", "[CHORUS]", "hook"], [l.split("] ", 1)[1] for l in timed[:4]])
        times = [float(l[1:3]) * 60 + float(l[4:8]) for l in timed]
        self.assertEqual(sorted(times), times)
        self.assertLess(times[-1], 16)
        again = self.backend.result("align_lyrics", {"song_id": updated["id"]}, timeout=30)
        self.assertEqual(1, again["notes"].count("Lyric timing"))

    def test_bad_parameters_and_unknown_jobs(self):
        song = self.song()
        cases = {"no quality": {"song_id": song["id"], "num_variants": 1},
                 "unknown quality": {"song_id": song["id"], "model_quality": "ultra", "num_variants": 1},
                 "no variants": {"song_id": song["id"], "model_quality": "fast"},
                 "zero variants": {"song_id": song["id"], "model_quality": "fast", "num_variants": 0},
                 "fraction": {"song_id": song["id"], "model_quality": "fast", "num_variants": 1.5},
                 "id key": {"id": song["id"], "model_quality": "fast", "num_variants": 1}}
        for name, params in cases.items():
            with self.subTest(name):
                self.assert_error("generate_audio", params, code=-32602)
        self.assertEqual(-32004, self.backend.error("generate_audio", {
            "song_id": "missing", "model_quality": "fast", "num_variants": 1})["code"])
        for job in ("job-000000000000", "../../etc/passwd", "x"):
            self.assertEqual(-32004, self.backend.error("check_audio_job", {"job_id": job})["code"])
        self.assert_error("check_audio_job", {}, code=-32602)
        self.assertFalse((self.backend.data_dir / "audio").exists())


if __name__ == "__main__":
    unittest.main()
