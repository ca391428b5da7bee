import http.server
import json
import re
import socket
import threading
import unittest

from tests import BackendProcess, check_record

PARTNER = "+15550100101"
DIATONIC = {
    "G major": {"G", "Am", "Bm", "C", "D", "Em", "F#dim"},
    "A minor": {"Am", "Bdim", "C", "Dm", "Em", "F", "G"},
    "Bb major": {"Bb", "Cm", "Dm", "Eb", "F", "Gm", "Adim"},
    "F# minor": {"F#m", "G#dim", "A", "Bm", "C#m", "D", "E"},
}


def all_lyrics(song):
    return "\n".join(s["lyrics"] for s in song["structure"])


class GenerationTestCase(unittest.TestCase):
    sample_data = True

    def setUp(self):
        self.backend = BackendProcess(sample_data=self.sample_data)
        self.addCleanup(self.backend.close)

    def explore(self, **params):
        song = self.backend.result("explore", params)
        check_record(self, song, "Song")
        return song

    def assert_error(self, method, params, code=-32000):
        error = self.backend.error(method, params)
        self.assertEqual(code, error["code"], error)
        self.assertTrue(error["data"]["detail"], error)
        return error


class ExploreTest(GenerationTestCase):
    def test_song_from_one_persons_conversations(self):
        song = self.explore(person=PARTNER, genre="folk", mood="nostalgic", inspired_by=["theme:home"])
        self.assertEqual((PARTNER, "conversation", "folk", "nostalgic", ["theme:home"]),
                         (song["person"], song["content_type"], song["genre"], song["mood"], song["inspired_by"]))
        self.assertEqual({"model", "provider", "mode"}, set(song["_meta"]))
        self.assertEqual("ollama", song["_meta"]["provider"])
        source = song["source_info"]
        self.assertEqual(("conversation", [PARTNER], 3, 8), (source["content_type"], source["participants"],
                                                             source["chunks_explored"], source["total_messages"]))
        self.assertEqual(("2024-03-02T18:00:00+00:00", "2024-05-20T21:05:00+00:00"),
                         (source["date_range_start"], source["date_range_end"]))
        self.assertIn("chorus", [s["section"] for s in song["structure"]])
        self.assertTrue(all(s["lyrics"].strip() for s in song["structure"]))
        words = {"lake", "canoe", "fireflies", "thermos", "garden", "sunrise", "summer", "morning", "paddles"}
        self.assertTrue(words & set(re.findall(r"[a-z]+", all_lyrics(song).lower())))
        self.assertNotIn("5550100101", all_lyrics(song))
        self.assertEqual(song, self.backend.result("get_song", {"id": song["id"]}))
        summary = self.backend.result("list_songs")[0]
        check_record(self, summary, "SongSummary")
        self.assertEqual(("ollama", PARTNER), (summary["provider"], summary["person"]))

    def test_the_same_material_writes_the_same_song(self):
        other = BackendProcess(sample_data=True)
        self.addCleanup(other.close)
        params = {"person": PARTNER, "prompt": "about the lake", "mood": "calm"}
        first, second = self.explore(**params), other.result("explore", params)
        for key in ("title", "structure", "bpm", "key", "genre", "mood"):
            self.assertEqual(first[key], second[key], key)
        self.assertNotEqual(first["id"], second["id"])

    def test_full_control_key_and_tempo_lines(self):
        song = self.explore(prompt="a song about the harbour\nKey: D minor\nBPM range: 90-100", theme="Harbour Lights")
        self.assertEqual("D minor", song["key"])
        self.assertTrue(90 <= song["bpm"] <= 100)
        self.assertEqual("Harbour Lights", song["title"])
        self.assertNotIn("range", all_lyrics(song).lower())

    def test_song_from_articles(self):
        song = self.explore(content_type="article", prompt="coral reef")
        self.assertEqual("article", song["content_type"])
        self.assertNotIn("person", song)
        self.assertEqual([{"title": "Coral gardens recover after the heatwave", "source_name": "Science Daily Example",
                           "published": "2024-05-01T08:00:00+00:00", "category": "science"}],
                         song["source_info"]["articles_used"])
        summary = self.backend.result("list_songs")[0]
        self.assertEqual({"source_name": "Science Daily Example", "article_title":
                          "Coral gardens recover after the heatwave", "category": "science"}, summary["source_info"])

    def test_article_strategy_from_the_queue_writes_from_articles(self):
        song = self.explore(strategy="article_spotlight")
        self.assertEqual(("article", "article_spotlight"), (song["content_type"], song["_meta"]["mode"]))
        mashup = self.explore(strategy="headline_mashup")
        self.assertEqual(2, len(mashup["source_info"]["articles_used"]))

    def test_auto_refine_and_period_fallback(self):
        song = self.explore(person="sam@example.com", time="this_week", refine=True)
        self.assertIn("Refined:", song["notes"])
        self.assertIn("most recent", song["notes"])

    def test_refusals(self):
        self.assertIn("Pick another person", self.assert_error("explore", {"person": "nobody@example.com"})["data"]["fix"])
        cases = {"time": {"time": "yesterday"}, "content type": {"content_type": "video"},
                 "inspired_by": {"inspired_by": "theme:home"}, "refine": {"refine": "yes"},
                 "prompt": {"prompt": 5}, "person": {"person": ["a"]}}
        for name, params in cases.items():
            with self.subTest(name):
                self.assert_error("explore", params, code=-32602)
        self.assertEqual([], self.backend.result("list_songs"))


class ExploreWithoutDataTest(GenerationTestCase):
    sample_data = False

    def test_no_material_is_reported_with_a_fix(self):
        for params in ({}, {"person": PARTNER}, {"content_type": "article"}):
            with self.subTest(params):
                error = self.assert_error("explore", params)
                self.assertTrue(error["data"]["fix"])


class ChatTest(GenerationTestCase):
    def chat(self, message, history=None):
        before = len(self.backend.notifications)
        result = self.backend.result("chat_lyrantis", {"message": message, "history": history or []})
        streamed = "".join(p["text"] for m, p in self.backend.notifications[before:] if m == "stream_text")
        return result, streamed

    def test_plain_message_streams_a_reply_without_a_song(self):
        result, streamed = self.chat("I keep thinking about the harbour and the ferries",
                                     [{"role": "user", "content": "hi"}, {"role": "assistant", "content": "hello"}])
        self.assertEqual({"text"}, set(result))
        self.assertEqual(result["text"], streamed)
        self.assertIn("harbour", result["text"])
        self.assertEqual([], self.backend.result("list_songs"))

    def test_asking_for_a_song_saves_one(self):
        result, streamed = self.chat("Write a sad folk song about the lighthouse")
        self.assertEqual(result["text"], streamed)
        check_record(self, result["song"], "Song")
        self.assertEqual(("folk", "sad"), (result["song"]["genre"], result["song"]["mood"]))
        self.assertIn(result["song"]["title"], result["text"])
        self.assertEqual([result["song"]["id"]], [s["id"] for s in self.backend.result("list_songs")])

    def test_refine_hand_off_saves_a_refined_copy(self):
        message = ('I\'d like to refine the song "Rain". Here are the current lyrics:\n\n'
                   "[VERSE_1]\nI just really love the the rain.\n\n[CHORUS]\nstay, stay,")
        result, _ = self.chat(message)
        song = result["song"]
        self.assertEqual("Rain (refined)", song["title"])
        self.assertEqual([("verse_1", "I love the rain"), ("chorus", "Stay, stay")],
                         [(s["section"], s["lyrics"]) for s in song["structure"]])

    def test_bad_parameters(self):
        cases = {"no message": {}, "blank message": {"message": "  "},
                 "history not a list": {"message": "hi", "history": {"role": "user"}},
                 "history values not text": {"message": "hi", "history": [{"role": "user", "content": 3}]}}
        for name, params in cases.items():
            with self.subTest(name):
                self.assert_error("chat_lyrantis", params, code=-32602)


class SongWorkTest(GenerationTestCase):
    sample_data = False

    def song(self, **fields):
        fields.setdefault("title", "Work")
        fields.setdefault("lyrics", "[INTRO]\nooh\n\n[VERSE]\nline one\n\n[PRE-CHORUS]\nrise\n\n[CHORUS]\nhook\n\n[BRIDGE]\nturn\n\n[OUTRO]\nend")
        return self.backend.result("create_song", fields)

    def test_refine_tightens_lines(self):
        song = self.song(lyrics="[VERSE]\nI just really love the the rain.\nwe  were   kind of there,\n\n[CHORUS]\nHome")
        refined = self.backend.result("refine_song", {"id": song["id"]})
        check_record(self, refined, "Song")
        self.assertEqual("I love the rain\nWe were there", refined["structure"][0]["lyrics"])
        self.assertEqual("Home", refined["structure"][1]["lyrics"])
        self.assertIn("Refined: tightened 2 lines", refined["notes"])
        self.assertEqual(refined, self.backend.result("get_song", {"id": song["id"]}))

    def test_chords_are_diatonic_in_the_songs_key(self):
        for key, allowed in DIATONIC.items():
            with self.subTest(key):
                song = self.backend.result("generate_chords", {"id": self.song(key=key)["id"]})
                check_record(self, song, "Song")
                for section in song["structure"]:
                    chords = section["chords"].split(" - ")
                    self.assertEqual(4, len(chords))
                    self.assertLessEqual(set(chords), allowed, section)
                self.assertEqual(("4/4", True), (song["music_theory"]["time_signature"],
                                                 song["music_theory"]["scale"].startswith(key)))
        keyless = self.backend.result("generate_chords", {"id": self.song()["id"]})
        self.assertEqual("C major", keyless["key"])

    def test_tabs_show_six_strings_per_chord_block(self):
        song = self.backend.result("generate_tabs", {"id": self.song(key="E minor")["id"]})
        check_record(self, song, "Song")
        for section in song["structure"]:
            lines = section["guitar_tab"].split("\n")
            self.assertEqual(["e|", "B|", "G|", "D|", "A|", "E|"], [l[:2] for l in lines[1:]])
            self.assertEqual(section["chords"].split(" - ")[0], lines[0].split()[0])
        self.assertIn("[VERSE]", song["guitar_tabs"])

    def test_ecosystem_before_and_after_audio(self):
        song = self.song(mood="happy")
        made = self.backend.result("generate_ecosystem", {"id": song["id"]})
        check_record(self, made, "Song")
        ecosystem = made["ecosystem"]
        self.assertEqual("pre-production", ecosystem["source"])
        self.assertEqual(5, len(ecosystem["color_palette"]))
        for color in ecosystem["color_palette"] + [c["color"] for c in ecosystem["lighting_cues"]]:
            self.assertRegex(color, r"^#[0-9A-F]{6}$")
        labels = ["intro", "verse", "pre_chorus", "chorus", "bridge", "outro"]
        self.assertEqual(labels, [c["section"] for c in ecosystem["lighting_cues"]])
        self.assertEqual(labels, [e["section"] for e in ecosystem["energy_map"]])
        energy = {e["section"]: e["energy"] for e in ecosystem["energy_map"]}
        self.assertTrue(all(0 <= v <= 1 for v in energy.values()))
        self.assertGreater(energy["chorus"], energy["verse"])
        self.assertEqual({"reverb", "compression", "effects", "eq_notes"}, set(ecosystem["dsp_suggestions"]))

        audio = {"duration": 10.0, "energy_curve": [{"time": t, "energy": e} for t, e in
                                                    [(0, 0.9), (2, 0.9), (4, 0.1), (6, 0.1), (8, 0.5), (10, 0.5)]]}
        post = self.backend.result("generate_ecosystem", {"id": song["id"], "audio_metadata": audio})
        check_record(self, post, "Song")
        self.assertEqual("post-production", post["ecosystem"]["source"])
        energy = {e["section"]: e["energy"] for e in post["ecosystem"]["energy_map"]}
        self.assertGreater(energy["intro"], energy["chorus"])

        partial = self.backend.result("generate_ecosystem", {"id": self.song()["id"], "features": ["palette"]})
        self.assertEqual({"color_palette", "visual_mood", "source"}, set(partial["ecosystem"]))
        self.assert_error("generate_ecosystem", {"id": song["id"], "features": ["fireworks"]}, code=-32602)
        self.assert_error("generate_ecosystem", {"id": song["id"], "audio_metadata": {"bpm": "x"}}, code=-32602)

    def test_enrich_runs_the_chosen_steps(self):
        everything = self.backend.result("enrich_song", {"id": self.song()["id"], "features": []})
        check_record(self, everything, "Song")
        for key in ("music_theory", "guitar_tabs", "ecosystem"):
            self.assertIn(key, everything)
        chords_only = self.backend.result("enrich_song", {"id": self.song()["id"], "features": ["chords"]})
        self.assertIn("music_theory", chords_only)
        self.assertNotIn("guitar_tabs", chords_only)
        self.assertNotIn("ecosystem", chords_only)
        self.assert_error("enrich_song", {"id": self.song()["id"]}, code=-32602)
        self.assert_error("enrich_song", {"id": self.song()["id"], "features": ["video"]}, code=-32602)

    def test_align_needs_audio(self):
        song = self.song()
        self.assertIn("audio", self.assert_error("align_lyrics", {"song_id": song["id"]})["data"]["fix"].lower())
        self.backend.result("update_song", {"id": song["id"], "fields": {"audio_file": "/no/such/file.wav"}})
        self.assert_error("align_lyrics", {"song_id": song["id"]})
        self.backend.result("update_song", {"id": song["id"], "fields": {"audio_file": "/etc/hostname"}})
        self.assertIn(".wav", self.assert_error("align_lyrics", {"song_id": song["id"]})["data"]["fix"])
        self.assert_error("align_lyrics", {"id": song["id"]}, code=-32602)


class StudioTest(GenerationTestCase):
    sample_data = False

    def test_not_configured_is_said_plainly(self):
        song = self.backend.result("create_song", {"title": "To the studio"})
        error = self.assert_error("send_to_studio", {"song_id": song["id"]})
        self.assertEqual("No studio connected", error["message"])
        self.assertIn("Settings", error["data"]["fix"])
        error = self.assert_error("send_to_studio", {"song_id": song["id"], "studio_url": "ftp://studio"})
        self.assertIn("http", error["data"]["detail"])

    def test_configured_studio_receives_the_song(self):
        received = []

        class Studio(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                received.append(json.loads(self.rfile.read(int(self.headers["Content-Length"]))))
                body = json.dumps({"track_id": "trk-1", "url": "http://studio/trk-1"}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Studio)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        url = "http://127.0.0.1:%d/api/songs" % server.server_port
        (self.backend.data_dir / "config.json").write_text(json.dumps({"studio_bridge_url": url}))
        song = self.backend.result("create_song", {"title": "Demo", "lyrics": "[VERSE]\nla"})
        self.assertEqual({"sent": True, "track_id": "trk-1", "url": "http://studio/trk-1"},
                         self.backend.result("send_to_studio", {"song_id": song["id"]}))
        self.assertEqual(("rozididiz", "Demo"), (received[0]["format"], received[0]["title"]))

        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        port = closed.getsockname()[1]
        closed.close()
        error = self.assert_error("send_to_studio", {"song_id": song["id"],
                                                     "studio_url": "http://127.0.0.1:%d/" % port})
        self.assertEqual("Studio not reachable", error["message"])


if __name__ == "__main__":
    unittest.main()
