import json
import os
import re
import shutil
import unittest

from tests import FILES, BackendProcess, check_record

LYRICS = "[VERSE]\nRain on the roof\nKettle on\n\n[PRE-CHORUS]\nWait\n\n[CHORUS]\nStay, stay"


class SongTestCase(unittest.TestCase):
    def setUp(self):
        self.backend = BackendProcess()
        self.addCleanup(self.backend.close)

    def create(self, **fields):
        fields.setdefault("title", "Rain")
        song = self.backend.result("create_song", fields)
        check_record(self, song, "Song")
        return song

    def assert_invalid(self, method, params, code=-32602):
        error = self.backend.error(method, params)
        self.assertEqual(code, error["code"], error)
        self.assertTrue(error["data"]["detail"], error)
        return error

    def song_files(self):
        return sorted(os.listdir(self.backend.data_dir / "songs"))


class LibraryRoundTripTest(SongTestCase):
    def test_create_read_list_update_favourite_copy_delete(self):
        song = self.create(title="  Rain  ", genre="folk", mood="calm", bpm=96, key="G", lyrics=LYRICS,
                           notes="first take", tags=["demo", "rain"])
        self.assertEqual("Rain", song["title"])
        self.assertEqual(["verse", "pre_chorus", "chorus"], [s["section"] for s in song["structure"]])
        self.assertEqual("Rain on the roof\nKettle on", song["structure"][0]["lyrics"])
        self.assertEqual(("manual", False, 96), (song["content_type"], song["favorited"], song["bpm"]))
        self.assertEqual(song, self.backend.result("get_song", {"id": song["id"]}))

        library = self.backend.result("list_songs")
        self.assertEqual(1, len(library))
        check_record(self, library[0], "SongSummary")
        self.assertEqual({"id": song["id"], "title": "Rain", "genre": "folk", "mood": "calm", "favorited": False,
                          "tags": ["demo", "rain"], "created_at": song["created_at"], "content_type": "manual"},
                         library[0])

        updated = self.backend.result("update_song", {"id": song["id"], "fields": {
            "title": "Rain (edit)", "genre": None, "mood": "  ", "key": None, "notes": None, "bpm": 100,
            "tags": [], "lyrics": "[VERSE_1]\nRain again\n\n[CHORUS]\nStay"}})
        check_record(self, updated, "Song")
        self.assertEqual(("Rain (edit)", "  ", 100, []),
                         (updated["title"], updated["mood"], updated["bpm"], updated["tags"]))
        for removed in ("genre", "key", "notes"):
            self.assertNotIn(removed, updated)
        self.assertEqual([{"section": "verse_1", "lyrics": "Rain again"}, {"section": "chorus", "lyrics": "Stay"}],
                         updated["structure"])
        self.assertEqual(updated, self.backend.result("get_song", {"id": song["id"]}))

        self.assertEqual(True, self.backend.result("toggle_favorite", {"id": song["id"]})["favorited"])
        self.assertTrue(self.backend.result("list_songs")[0]["favorited"])
        self.assertEqual(False, self.backend.result("toggle_favorite", {"id": song["id"]})["favorited"])

        copy = self.backend.result("duplicate_song", {"id": song["id"]})
        check_record(self, copy, "Song")
        self.assertNotEqual(song["id"], copy["id"])
        self.assertEqual("Rain (edit) (v2)", copy["title"])
        self.assertEqual(updated["structure"], copy["structure"])
        third = self.backend.result("duplicate_song", {"id": copy["id"]})
        self.assertEqual("Rain (edit) (v3)", third["title"])
        self.assertEqual(3, len(self.backend.result("list_songs")))

        self.backend.result("delete_song", {"id": song["id"]})
        self.assertEqual(-32004, self.backend.error("get_song", {"id": song["id"]})["code"])
        self.assertEqual(-32004, self.backend.error("delete_song", {"id": song["id"]})["code"])
        self.assertEqual({copy["id"], third["id"]}, {s["id"] for s in self.backend.result("list_songs")})
        self.assertEqual(sorted([copy["id"] + ".json", third["id"] + ".json"]), self.song_files())

    def test_list_is_newest_first_and_skips_damaged_files(self):
        # Older files carry a zone; they are read, ordered by the moment and answered in UTC without it.
        stamps = [("Old", "2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00"),
                  ("Late evening east", "2024-06-01T01:30:00.250+02:00", "2024-05-31T23:30:00.250"),
                  ("New", "2024-06-01T00:00:00Z", "2024-06-01T00:00:00"),
                  ("Zone-less", "2024-03-01T12:00:00.5", "2024-03-01T12:00:00.5")]
        for title, stamp, _ in stamps:
            song = self.create(title=title)
            path = self.backend.data_dir / "songs" / (song["id"] + ".json")
            data = json.loads(path.read_text())
            data["created_at"] = data["updated_at"] = stamp
            path.write_text(json.dumps(data))
        (self.backend.data_dir / "songs" / "broken.json").write_text("{not json")
        (self.backend.data_dir / "songs" / "wrong.json").write_text('{"title": 5}')
        library = self.backend.result("list_songs")
        self.assertEqual(["New", "Late evening east", "Zone-less", "Old"], [s["title"] for s in library])
        expected = {title: utc for title, _, utc in stamps}
        for entry in library:
            self.assertEqual(expected[entry["title"]], entry["created_at"])
            song = self.backend.result("get_song", {"id": entry["id"]})
            self.assertEqual((expected[entry["title"]],) * 2, (song["created_at"], song["updated_at"]))
        error = self.backend.error("get_song", {"id": "broken"})
        self.assertEqual(-32000, error["code"])
        self.assertIn("fix", error["data"])

    def test_updating_lyrics_keeps_the_chords_of_sections_with_the_same_label(self):
        song = self.create(lyrics="[VERSE]\na\n\n[CHORUS]\nb")
        song = self.backend.result("generate_chords", {"id": song["id"]})
        verse_chords = song["structure"][0]["chords"]
        updated = self.backend.result("update_song", {"id": song["id"], "fields": {
            "lyrics": "[VERSE]\nnew a\n\n[BRIDGE]\nc"}})
        self.assertEqual(verse_chords, updated["structure"][0]["chords"])
        self.assertNotIn("chords", updated["structure"][1])

    def test_audio_fields_can_be_set_and_cleared(self):
        song = self.create()
        analysis = {"bpm": 120.5, "duration": 3, "energy_curve": [{"time": 0, "energy": 0.5}],
                    "backends_used": ["x"]}
        updated = self.backend.result("update_song", {"id": song["id"], "fields": {
            "audio_file": "/tmp/a.wav", "audio_metadata": analysis}})
        self.assertEqual(analysis, updated["audio_metadata"])
        self.assertEqual("/tmp/a.wav", self.backend.result("list_songs")[0]["audio_file"])
        cleared = self.backend.result("update_song", {"id": song["id"], "fields": {
            "audio_file": None, "audio_metadata": None}})
        self.assertNotIn("audio_file", cleared)
        self.assertNotIn("audio_metadata", cleared)

    def test_search_is_case_insensitive_over_title_lyrics_tags_and_person(self):
        rain = self.create(title="Rain Dance", lyrics="[VERSE]\nUmbrellas everywhere", tags=["Storm"])
        self.backend.result("update_song", {"id": rain["id"], "fields": {"person": "+15550100101"}})
        self.create(title="Sunny", lyrics="[VERSE]\nBlue sky")
        cases = {"rAIN": ["Rain Dance"], "umbrellas": ["Rain Dance"], "storm": ["Rain Dance"],
                 "5550100": ["Rain Dance"], "BLUE SKY": ["Sunny"], "": ["Rain Dance", "Sunny"],
                 "dance umbrellas": ["Rain Dance"], "nothing-like-this": []}
        for query, titles in cases.items():
            with self.subTest(query=query):
                found = self.backend.result("search_songs", {"query": query})
                for entry in found:
                    check_record(self, entry, "SongSummary")
                self.assertEqual(sorted(titles), sorted(e["title"] for e in found))


class BadInputTest(SongTestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = BackendProcess()

    @classmethod
    def tearDownClass(cls):
        cls.shared.close()

    def setUp(self):
        self.backend = self.shared

    def test_ids_that_could_leave_the_songs_folder_are_refused(self):
        outside = self.backend.temp_dir / "x.json"
        outside.write_text('{"title": "outside"}')
        methods = [("get_song", "id"), ("delete_song", "id"), ("toggle_favorite", "id"), ("duplicate_song", "id"),
                   ("refine_song", "id"), ("generate_chords", "id"), ("generate_tabs", "id"),
                   ("generate_ecosystem", "id"), ("generate_midi", "id"), ("export_musicxml", "id"),
                   ("align_lyrics", "song_id"), ("send_to_studio", "song_id")]
        for method, key in methods:
            for bad in ("../x", "/etc/passwd", "a/b", "", "x" * 65, ".", "..", "a b"):
                with self.subTest(method=method, id=bad):
                    self.assert_invalid(method, {key: bad})
        self.assert_invalid("export_song", {"id": "../x", "format": "text"})
        self.assert_invalid("update_song", {"id": "../x", "fields": {"title": "t"}})
        self.assertEqual('{"title": "outside"}', outside.read_text())
        self.assertEqual([], [n for n in self.backend.temp_dir.iterdir() if n.name not in ("data", "x.json")])

    def test_create_song_parameters_are_checked(self):
        cases = {
            "no title": {"genre": "pop"},
            "blank title": {"title": "  \t"},
            "title not text": {"title": 5},
            "bpm with fraction": {"title": "t", "bpm": 12.5},
            "bpm as text": {"title": "t", "bpm": "96"},
            "bpm negative": {"title": "t", "bpm": -5},
            "bpm as flag": {"title": "t", "bpm": True},
            "tags not a list": {"title": "t", "tags": "a,b"},
            "tag not text": {"title": "t", "tags": ["a", 1]},
            "lyrics not text": {"title": "t", "lyrics": ["a"]},
        }
        for name, params in cases.items():
            with self.subTest(name):
                before = self.backend.result("list_songs")
                self.assert_invalid("create_song", params)
                self.assertEqual(before, self.backend.result("list_songs"))

    def test_update_song_fields_are_checked(self):
        song = self.create()
        cases = {
            "fields missing": {"id": song["id"]},
            "fields not an object": {"id": song["id"], "fields": ["title"]},
            "unknown field": {"id": song["id"], "fields": {"id": "other"}},
            "title null": {"id": song["id"], "fields": {"title": None}},
            "bpm zero": {"id": song["id"], "fields": {"bpm": 0}},
            "bpm fraction": {"id": song["id"], "fields": {"bpm": 90.5}},
            "genre number": {"id": song["id"], "fields": {"genre": 3}},
            "tags of numbers": {"id": song["id"], "fields": {"tags": [1]}},
            "analysis with a text tempo": {"id": song["id"], "fields": {"audio_metadata": {"bpm": "fast"}}},
            "energy point without time": {"id": song["id"], "fields": {
                "audio_metadata": {"energy_curve": [{"energy": 1}]}}},
        }
        for name, params in cases.items():
            with self.subTest(name):
                self.assert_invalid("update_song", params)
        self.assertEqual(song, self.backend.result("get_song", {"id": song["id"]}))

    def test_missing_ids_and_wrong_types(self):
        for method in ("get_song", "delete_song", "toggle_favorite", "duplicate_song", "export_song"):
            with self.subTest(method):
                self.assert_invalid(method, {})
                self.assert_invalid(method, {"id": 7})
        self.assert_invalid("search_songs", {})
        self.assert_invalid("search_songs", {"query": None})
        self.assertEqual(-32004, self.backend.error("toggle_favorite", {"id": "no-such-song"})["code"])


class ExportTest(SongTestCase):
    def test_each_format(self):
        song = self.create(title="Rain", genre="folk", bpm=90, lyrics=LYRICS, notes="note", tags=["a", "b"])
        text = self.backend.result("export_song", {"id": song["id"], "format": "text"})["content"]
        self.assertTrue(text.startswith("Rain\nGenre: folk · BPM: 90\n\n[VERSE]\nRain on the roof\nKettle on\n"))
        self.assertIn("[PRE_CHORUS]\nWait\n", text)
        self.assertIn("Tags: a, b", text)
        markdown = self.backend.result("export_song", {"id": song["id"], "format": "markdown"})["content"]
        self.assertTrue(markdown.startswith("# Rain\n"))
        self.assertIn("## Pre Chorus", markdown)
        self.assertIn("Rain on the roof  \nKettle on\n", markdown)
        as_json = self.backend.result("export_song", {"id": song["id"], "format": "json"})["content"]
        self.assertEqual(song, json.loads(as_json))
        studio = json.loads(self.backend.result("export_song", {"id": song["id"], "format": "rozididiz"})["content"])
        self.assertEqual(("rozididiz", "Rain", 90), (studio["format"], studio["title"], studio["bpm"]))
        self.assertEqual(["verse", "pre_chorus", "chorus"], [s["name"] for s in studio["sections"]])
        error = self.assert_invalid("export_song", {"id": song["id"], "format": "pdf"})
        self.assertIn("markdown", error["data"]["fix"])

    def test_exported_text_and_markdown_import_back(self):
        song = self.create(title="Round Trip", genre="folk", mood="calm", bpm=90, key="D major", lyrics=LYRICS,
                           notes="a note", tags=["x", "y"])
        song = self.backend.result("generate_chords", {"id": song["id"]})
        for fmt, ext in (("text", "txt"), ("markdown", "md"), ("json", "json")):
            with self.subTest(fmt):
                content = self.backend.result("export_song", {"id": song["id"], "format": fmt})["content"]
                path = self.backend.temp_dir / ("export." + ext)
                path.write_text(content)
                imported = self.backend.result("import_song_file", {"path": str(path)})
                check_record(self, imported, "Song")
                self.assertNotEqual(song["id"], imported["id"])
                for key in ("title", "genre", "mood", "bpm", "tags", "notes"):
                    self.assertEqual(song[key], imported.get(key), key)
                self.assertEqual([(s["section"], s["lyrics"]) for s in song["structure"]],
                                 [(s["section"], s["lyrics"]) for s in imported["structure"]])
                if fmt != "text":
                    self.assertEqual([s["chords"] for s in song["structure"]],
                                     [s.get("chords") for s in imported["structure"]])


class ImportTest(SongTestCase):
    def test_song_files(self):
        harbour = self.backend.result("import_song_file", {"path": str(FILES / "harbour.txt")})
        check_record(self, harbour, "Song")
        self.assertEqual(("Harbour Lights", "folk", "nostalgic", 92, ["sea", "demo"], "Written on the pier."),
                         tuple(harbour.get(k) for k in ("title", "genre", "mood", "bpm", "tags", "notes")))
        self.assertEqual(["verse_1", "chorus"], [s["section"] for s in harbour["structure"]])

        plain = self.backend.result("import_song_file", {"path": str(FILES / "plain-lyrics.txt")})
        self.assertEqual("Plain Lyrics", plain["title"])
        self.assertEqual(["verse_1", "verse_2"], [s["section"] for s in plain["structure"]])

        city = self.backend.result("import_song_file", {"path": str(FILES / "city.md")})
        check_record(self, city, "Song")
        self.assertEqual(("City Nights", "synth pop", "A minor", 118, ["neon", "night"], "Needs a key change."),
                         tuple(city.get(k) for k in ("title", "genre", "key", "bpm", "tags", "notes")))
        self.assertEqual([("verse_1", "Neon on the wet street\nTaxi lights in my eyes", "Am - F - C - G"),
                          ("pre_chorus", "Hold on", None), ("chorus", "City nights, city nights", None)],
                         [(s["section"], s["lyrics"], s.get("chords")) for s in city["structure"]])

        paper = self.backend.result("import_song_file", {"path": str(FILES / "song.json")})
        check_record(self, paper, "Song")
        self.assertNotEqual("kept-out", paper["id"])
        self.assertEqual((84, False), (paper["bpm"], paper["favorited"]))
        self.assertEqual(4, len(self.backend.result("list_songs")))

    def test_song_file_refusals(self):
        temp = self.backend.temp_dir
        (temp / "empty.txt").write_text("  \n")
        (temp / "list.json").write_text(json.dumps({"songs": []}))
        (temp / "bad.json").write_text('{"title": 1}')
        (temp / "notjson.json").write_text("{")
        (temp / "folder.txt").mkdir()
        (temp / "lyrics.pdf").write_text("%PDF")
        os.mkfifo(temp / "pipe.txt")
        cases = ["empty.txt", "list.json", "bad.json", "notjson.json", "folder.txt", "lyrics.pdf", "pipe.txt",
                 "missing.txt"]
        for name in cases:
            with self.subTest(name):
                error = self.backend.error("import_song_file", {"path": str(temp / name)}, timeout=5)
                self.assertEqual(-32000, error["code"])
                self.assertTrue(error["data"]["detail"])
        self.assert_invalid("import_song_file", {})
        self.assert_invalid("import_song_file", {"path": "bad\x00.txt"})
        self.assertEqual([], self.backend.result("list_songs"))

    def test_library_import_counts_duplicates_and_export_round_trips(self):
        counts = self.backend.result("import_library", {"path": str(FILES / "library.json")})
        self.assertEqual({"imported": 3, "skipped_duplicates": 1, "failed": 3}, counts)
        self.assertEqual({"imported": 0, "skipped_duplicates": 4, "failed": 3},
                         self.backend.result("import_library", {"path": str(FILES / "library.json")}))
        library = self.backend.result("list_songs")
        self.assertEqual({"First Snow", "Second Wind", "No Id Yet"}, {s["title"] for s in library})
        for entry in library:
            check_record(self, entry, "SongSummary")

        exported = self.backend.result("export_library")
        self.assertEqual(3, exported["count"])
        document = json.loads(exported["content"])
        self.assertEqual(3, len(document["songs"]))
        other = BackendProcess()
        self.addCleanup(other.close)
        path = other.temp_dir / "export.json"
        path.write_text(exported["content"])
        self.assertEqual({"imported": 3, "skipped_duplicates": 0, "failed": 0},
                         other.result("import_library", {"path": str(path)}))
        self.assertEqual(sorted(s["id"] for s in library), sorted(s["id"] for s in other.result("list_songs")))

    def test_library_file_refusals(self):
        temp = self.backend.temp_dir
        shutil.copy(FILES / "library.json", temp / "library.txt")
        (temp / "object.json").write_text('{"format": "x"}')
        (temp / "broken.json").write_text("[")
        os.mkfifo(temp / "pipe.json")
        for name in ("library.txt", "object.json", "broken.json", "pipe.json", "missing.json"):
            with self.subTest(name):
                self.assertEqual(-32000, self.backend.error("import_library", {"path": str(temp / name)})["code"])
        self.assertEqual([], self.backend.result("list_songs"))

    def test_every_song_time_is_written_in_utc_without_a_zone(self):
        written = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?$")
        library = self.backend.temp_dir / "zoned.json"
        library.write_text(json.dumps([{"id": "zoned", "title": "Zoned", "created_at": "2024-05-01T10:00:00-05:00",
                                        "updated_at": "2024-05-02T10:00:00.120Z"}]))
        self.backend.result("import_library", {"path": str(library)})
        imported = self.backend.result("get_song", {"id": "zoned"})
        self.assertEqual(("2024-05-01T15:00:00", "2024-05-02T10:00:00.120"),
                         (imported["created_at"], imported["updated_at"]))
        self.assertEqual(("2024-05-01T15:00:00", "2024-05-02T10:00:00.120"), tuple(
            json.loads((self.backend.data_dir / "songs" / "zoned.json").read_text())[k]
            for k in ("created_at", "updated_at")))

        song = self.create(lyrics=LYRICS)
        results = {
            "create_song": song,
            "update_song": self.backend.result("update_song", {"id": song["id"], "fields": {"title": "Again"}}),
            "duplicate_song": self.backend.result("duplicate_song", {"id": song["id"]}),
            "generate_chords": self.backend.result("generate_chords", {"id": song["id"]}),
            "import_song_file": self.backend.result("import_song_file", {"path": str(FILES / "harbour.txt")}),
            "import_song_file json": self.backend.result("import_song_file", {"path": str(FILES / "song.json")}),
        }
        self.backend.result("toggle_favorite", {"id": "zoned"})
        results["toggle_favorite"] = self.backend.result("get_song", {"id": "zoned"})
        for name, result in results.items():
            with self.subTest(name):
                self.assertRegex(result["created_at"], written)
                self.assertRegex(result["updated_at"], written)
        for entry in self.backend.result("list_songs"):
            self.assertRegex(entry["created_at"], written)
        exported = json.loads(self.backend.result("export_library")["content"])
        self.assertRegex(exported["exported_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")

    def test_writes_leave_no_temporary_files(self):
        song = self.create()
        for _ in range(5):
            self.backend.result("toggle_favorite", {"id": song["id"]})
        self.assertEqual([song["id"] + ".json"], self.song_files())


if __name__ == "__main__":
    unittest.main()
