"""Message archive: import into the index, analysis, contacts and previews."""

import collections
import datetime
import json
import re
import shutil

from lyrantis import archive_store, sample_archive
from lyrantis.errors import INVALID_PARAMS, SERVER_ERROR, RpcError
from lyrantis.methods import archive

from tests.archive_harness import BackendChild, DataDirTestCase
from tests.shapes_archive import assert_list_of, assert_record

HANDLE_RE = re.compile(r"^(\+1555010\d{4}|[a-z.]+@example\.(com|org))$")
ISO_RE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")


class SampleArchiveTest(DataDirTestCase):
    def test_archive_is_invented_deterministic_and_spans_months(self):
        messages = sample_archive.messages()
        self.assertGreaterEqual(len(messages), 200)
        contacts = {m["contact"] for m in messages}
        self.assertTrue(4 <= len(contacts) <= 10, contacts)
        for handle in contacts:
            self.assertRegex(handle, HANDLE_RE)
        self.assertTrue(any(h.startswith("+") for h in contacts) and any("@" in h for h in contacts))
        first = datetime.datetime.fromisoformat(messages[0]["date"])
        last = datetime.datetime.fromisoformat(messages[-1]["date"])
        self.assertGreater((last - first).days, 90)
        self.assertEqual([m["date"] for m in messages], sorted(m["date"] for m in messages))
        self.assertEqual(sample_archive._expand(json.loads(sample_archive.SEED_FILE.read_text())), messages)


class IngestTest(DataDirTestCase):
    def test_first_import_builds_the_index_and_the_second_finds_nothing_new(self):
        self.assertFalse((self.data_dir / "index" / "chunks.json").exists())
        self.assertEqual(archive.list_contacts({}, self.ctx), [])
        self.assertEqual(archive.preview_conversations({"limit": 10}, self.ctx), [])

        first = archive.auto_ingest({}, self.ctx)
        assert_record(first, "IngestResult")
        self.assertEqual(first["messages_found"], len(sample_archive.messages()))
        self.assertGreater(first["chunks_created"], 20)
        self.assertEqual(first["total_chunks"], first["chunks_created"])
        self.assertProgressWellFormed(self.ctx.progress_updates())

        second = archive.auto_ingest({}, self.ctx)
        self.assertEqual(second, {"messages_found": 0, "chunks_created": 0,
                                  "total_chunks": first["total_chunks"]})

    def test_chunks_file_follows_the_shared_layout(self):
        archive.auto_ingest({}, self.ctx)
        stored = json.loads((self.data_dir / "index" / "chunks.json").read_text())
        self.assertEqual(set(stored), {"chunks"})
        chunks = stored["chunks"]
        ids = [c["id"] for c in chunks]
        self.assertEqual(len(ids), len(set(ids)), "chunk ids repeat")
        for chunk in chunks:
            self.assertEqual(set(chunk), {"id", "contact", "text", "start_date", "end_date",
                                          "participants", "message_count"})
            self.assertRegex(chunk["start_date"], ISO_RE)
            self.assertLessEqual(chunk["start_date"], chunk["end_date"])
            self.assertEqual(chunk["participants"], [chunk["contact"]])
            self.assertEqual(len(chunk["text"].split("\n")), chunk["message_count"])
            self.assertLessEqual(chunk["message_count"], archive_store.MAX_CHUNK_MESSAGES)
        self.assertEqual(sum(c["message_count"] for c in chunks), len(sample_archive.messages()))

    def test_filtered_imports_add_only_their_chunks_and_later_imports_complete_the_index(self):
        full = archive_store.segment(sample_archive.messages())[0]
        contact = "+15550100104"
        cases = [
            ({"contact": contact}, lambda c: c["contact"] == contact),
            ({"since": "2024-05-01"}, lambda c: c["end_date"] >= "2024-05-01"),
            ({"contact": contact, "since": "2024-05-01T00:00:00Z"},
             lambda c: c["contact"] == contact and c["end_date"] >= "2024-05-01"),
        ]
        for params, belongs in cases:
            with self.subTest(params=params):
                shutil.rmtree(self.data_dir / "index", ignore_errors=True)
                result = archive.ingest(params, self.ctx)
                stored = archive_store.load_chunks(self.data_dir)
                self.assertEqual({c["id"] for c in stored}, {c["id"] for c in full if belongs(c)})
                self.assertEqual(result["chunks_created"], len(stored))
                rest = archive.auto_ingest({}, self.ctx)
                self.assertEqual(rest["total_chunks"], len(full))
                self.assertEqual(rest["chunks_created"], len(full) - len(stored))
                self.assertEqual(rest["messages_found"] + sum(c["message_count"] for c in stored),
                                 len(sample_archive.messages()))

    def test_limit_takes_the_newest_messages(self):
        result = archive.ingest({"limit": 5}, self.ctx)
        self.assertEqual(result["messages_found"], 5)
        newest = sample_archive.messages()[-1]
        stored = archive_store.load_chunks(self.data_dir)
        self.assertTrue(any(c["end_date"] == newest["date"] for c in stored))
        self.assertEqual(archive.ingest({"limit": 5.0}, self.ctx)["chunks_created"], 0)

    def test_an_empty_contact_means_every_contact(self):
        result = archive.ingest({"contact": ""}, self.ctx)
        self.assertEqual(result["messages_found"], len(sample_archive.messages()))
        self.assertEqual(archive.ingest({"contact": "nobody@example.net"}, self.ctx)["messages_found"], 0)

    def test_bad_parameters_are_refused(self):
        cases = [
            (archive.ingest, {"limit": 0}),
            (archive.ingest, {"limit": 2.5}),
            (archive.ingest, {"limit": "10"}),
            (archive.ingest, {"limit": True}),
            (archive.ingest, {"since": "last tuesday"}),
            (archive.ingest, {"contact": 42}),
            (archive.ingest, ["contact"]),
            (archive.analyze, {"force": "yes"}),
            (archive.analyze, {"force": 1}),
            (archive.analyze, {"since": 20240101}),
            (archive.preview_conversations, {}),
            (archive.preview_conversations, {"limit": 0}),
            (archive.preview_conversations, {"limit": 10, "person": ["a"]}),
        ]
        for handler, params in cases:
            with self.subTest(handler=handler.__name__, params=params):
                with self.assertRaises(RpcError) as caught:
                    handler(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
                self.assertTrue(caught.exception.detail)
        self.assertFalse((self.data_dir / "index").exists(), "a refused call wrote data")

    def test_a_damaged_index_is_reported_not_replaced(self):
        (self.data_dir / "index").mkdir()
        damaged = self.data_dir / "index" / "chunks.json"
        damaged.write_text("{not json")
        for call in (lambda: archive.auto_ingest({}, self.ctx), lambda: archive.list_contacts({}, self.ctx)):
            with self.assertRaises(RpcError) as caught:
                call()
            self.assertEqual(caught.exception.code, SERVER_ERROR)
            self.assertIn("chunks.json", caught.exception.detail)
            self.assertTrue(caught.exception.fix)
        self.assertEqual(damaged.read_text(), "{not json")


class AnalyzeTest(DataDirTestCase):
    def test_analysis_needs_imported_messages(self):
        with self.assertRaises(RpcError) as caught:
            archive.analyze({}, self.ctx)
        self.assertIn("Ingest Messages", caught.exception.fix)
        self.assertFalse((self.data_dir / "graph").exists())

    def test_analysis_reads_new_chunks_only_unless_forced(self):
        archive.ingest({"since": "2024-04-01"}, self.ctx)
        first_total = len(archive_store.load_chunks(self.data_dir))
        self.ctx.notifications.clear()
        first = archive.analyze({}, self.ctx)
        assert_record(first, "AnalyzeResult")
        self.assertEqual(first["chunks_analyzed"], first_total)
        self.assertGreater(first["graph_nodes"], 0)
        self.assertGreater(first["graph_edges"], 0)
        self.assertProgressWellFormed(self.ctx.progress_updates())

        again = archive.analyze({}, self.ctx)
        self.assertEqual(again["chunks_analyzed"], 0)
        self.assertEqual((again["graph_nodes"], again["graph_edges"]), (first["graph_nodes"], first["graph_edges"]))

        added = archive.auto_ingest({}, self.ctx)["chunks_created"]
        self.assertEqual(archive.analyze({}, self.ctx)["chunks_analyzed"], added)
        total = len(archive_store.load_chunks(self.data_dir))
        self.assertEqual(archive.analyze({"force": True}, self.ctx)["chunks_analyzed"], total)
        recent = [c for c in archive_store.load_chunks(self.data_dir) if c["end_date"] >= "2024-06-01"]
        self.assertEqual(archive.analyze({"force": True, "since": "2024-06-01"}, self.ctx)["chunks_analyzed"],
                         len(recent))


class ContactsAndPreviewsTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        archive.auto_ingest({}, self.ctx)

    def test_contacts_list_every_handle_with_counts_and_dates(self):
        contacts = archive.list_contacts({}, self.ctx)
        assert_list_of(contacts, "VectorContact")
        counts = collections.Counter(c["contact"] for c in archive_store.load_chunks(self.data_dir))
        self.assertEqual({c["name"]: c["chunk_count"] for c in contacts}, dict(counts))
        self.assertEqual([c["chunk_count"] for c in contacts], sorted(counts.values(), reverse=True))
        for contact in contacts:
            self.assertRegex(contact["first_date"], ISO_RE)
            self.assertLessEqual(contact["first_date"], contact["last_date"])

    def test_previews_are_newest_first_cut_to_the_limit_and_filtered_by_person(self):
        person = "lena.quill@example.com"
        for limit in (1, 3, 1000):
            with self.subTest(limit=limit):
                previews = archive.preview_conversations({"limit": limit, "person": person}, self.ctx)
                assert_list_of(previews, "ConversationPreview")
                expected = sum(1 for c in archive_store.load_chunks(self.data_dir) if c["contact"] == person)
                self.assertEqual(len(previews), min(limit, expected))
                starts = [p["date_start"] for p in previews]
                self.assertEqual(starts, sorted(starts, reverse=True))
                self.assertTrue(all(p["participants"] == [person] for p in previews))
                self.assertTrue(all(person in p["preview"] for p in previews))
        self.assertEqual(len(archive.preview_conversations({"limit": 7}, self.ctx)), 7)
        self.assertEqual(archive.preview_conversations({"limit": 5, "person": "someone@else"}, self.ctx), [])


class ArchiveRoundTripTest(DataDirTestCase):
    def test_first_import_path_through_the_real_server(self):
        child = BackendChild(self.data_dir)
        self.addCleanup(child.close)
        before = child.result("status")
        self.assertFalse(before["has_data"])
        self.assertEqual(child.result("list_contacts"), [])

        imported = child.result("auto_ingest")
        assert_record(imported, "IngestResult")
        stages = [n["params"]["stage"] for n in child.notifications if n.get("method") == "progress"]
        self.assertIn("chunking", stages)
        self.assertEqual(child.result("auto_ingest")["chunks_created"], 0)
        after = child.result("status")
        self.assertTrue(after["has_data"])
        self.assertEqual(after["chunk_count"], imported["total_chunks"])

        analyzed = child.result("analyze", {})
        assert_record(analyzed, "AnalyzeResult")
        self.assertEqual(child.result("status")["graph_node_count"], analyzed["graph_nodes"])
        contacts = child.result("list_contacts")
        assert_list_of(contacts, "VectorContact")
        previews = child.result("preview_conversations", {"limit": 10, "person": contacts[0]["name"]})
        assert_list_of(previews, "ConversationPreview")
        self.assertEqual(len(previews), 10)

        refused = child.call("ingest", {"limit": "ten"})
        self.assertEqual(refused["error"]["code"], INVALID_PARAMS)
        self.assertIn("limit", refused["error"]["data"]["detail"])
        self.assertNotIn("Traceback", child.stderr_text)
