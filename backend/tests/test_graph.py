"""Knowledge graph: totals, lists, drawing data and node detail texts."""

import json

from lyrantis import knowledge
from lyrantis.errors import INVALID_PARAMS, RpcError
from lyrantis.methods import archive, graph

from tests.archive_harness import BackendChild, DataDirTestCase
from tests.shapes_archive import assert_list_of, assert_record

TYPE_MEMBERS = {"Person": {"role", "chunk_count"}, "Theme": {"frequency"},
                "Emotion": {"occurrences", "avg_intensity"}}


class EmptyGraphTest(DataDirTestCase):
    def test_every_read_answers_an_empty_graph_before_analysis(self):
        stats = graph.graph_stats({}, self.ctx)
        assert_record(stats, "GraphStats")
        self.assertEqual(stats, {"total_nodes": 0, "total_edges": 0, "node_types": {}, "edge_types": {}})
        for handler in (graph.list_people, graph.list_themes, graph.list_emotions):
            self.assertEqual(handler({}, self.ctx), [])
        self.assertEqual(graph.graph_visualization_data({"limit": 500}, self.ctx), {"nodes": [], "links": []})
        for handler, key in ((graph.search_person, "name"), (graph.search_theme, "theme"),
                             (graph.search_emotion, "emotion")):
            self.assertIn("Analyze & Build Graph", handler({key: "love"}, self.ctx)["text"])


class BuiltGraphTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        archive.auto_ingest({}, self.ctx)
        self.analysis = archive.analyze({}, self.ctx)

    def test_graph_file_follows_the_shared_layout(self):
        stored = json.loads((self.data_dir / "graph" / "graph.json").read_text())
        self.assertEqual(set(stored), {"nodes", "edges"})
        ids = {n["id"] for n in stored["nodes"]}
        self.assertEqual(len(ids), len(stored["nodes"]))
        per_type = {"person": {"role", "chunk_count"}, "theme": {"frequency"},
                    "emotion": {"occurrences", "avg_intensity"}}
        for node in stored["nodes"]:
            self.assertIn(node["type"], per_type)
            self.assertEqual(set(node), {"id", "name", "type"} | per_type[node["type"]])
        for edge in stored["edges"]:
            self.assertEqual(set(edge), {"source", "target", "type", "weight"})
            self.assertIn(edge["source"], ids)
            self.assertIn(edge["target"], ids)
            self.assertIsInstance(edge["weight"], float)
        self.assertEqual((len(stored["nodes"]), len(stored["edges"])),
                         (self.analysis["graph_nodes"], self.analysis["graph_edges"]))

    def test_stats_and_lists_agree_with_the_graph(self):
        stats = graph.graph_stats({}, self.ctx)
        assert_record(stats, "GraphStats")
        self.assertEqual(stats["total_nodes"], self.analysis["graph_nodes"])
        self.assertEqual(stats["total_edges"], self.analysis["graph_edges"])
        self.assertEqual(sum(stats["node_types"].values()), stats["total_nodes"])
        self.assertEqual(sum(stats["edge_types"].values()), stats["total_edges"])
        self.assertEqual(set(stats["node_types"]), {"Person", "Theme", "Emotion"})

        people = graph.list_people({}, self.ctx)
        themes = graph.list_themes({}, self.ctx)
        emotions = graph.list_emotions({}, self.ctx)
        assert_list_of(people, "PersonSummary")
        assert_list_of(themes, "ThemeSummary")
        assert_list_of(emotions, "EmotionSummary")
        self.assertEqual(len(people), stats["node_types"]["Person"])
        self.assertEqual(len(themes), stats["node_types"]["Theme"])
        self.assertEqual(len(emotions), stats["node_types"]["Emotion"])
        self.assertEqual({p["name"] for p in people},
                         {c["name"] for c in archive.list_contacts({}, self.ctx)})
        for emotion in emotions:
            self.assertTrue(0.0 < emotion["avg_intensity"] <= 1.0)
        self.assertEqual([t["frequency"] for t in themes], sorted((t["frequency"] for t in themes), reverse=True))

    def test_roles_follow_the_conversations(self):
        roles = {p["name"]: p["role"] for p in graph.list_people({}, self.ctx)}
        self.assertEqual(roles["+15550100101"], "partner")
        self.assertEqual(roles["+15550100104"], "colleague")
        self.assertEqual(roles["+15550100106"], "family")
        self.assertEqual(roles["lena.quill@example.com"], "friend")

    def test_visualization_respects_the_limit_and_keeps_links_inside(self):
        total = self.analysis["graph_nodes"]
        for limit in (1, 5, total - 1, total, 2000):
            with self.subTest(limit=limit):
                data = graph.graph_visualization_data({"limit": limit}, self.ctx)
                assert_record(data, "ForceGraphData")
                self.assertEqual(len(data["nodes"]), min(limit, total))
                ids = {n["id"] for n in data["nodes"]}
                for link in data["links"]:
                    self.assertIn(link["source"], ids)
                    self.assertIn(link["target"], ids)
                for node in data["nodes"]:
                    self.assertIn(node["type"], TYPE_MEMBERS)
                    self.assertEqual(set(node) - {"id", "name", "type", "val"}, TYPE_MEMBERS[node["type"]])
                    self.assertGreaterEqual(node["val"], 1)
                vals = [n["val"] for n in data["nodes"]]
                self.assertEqual(vals, sorted(vals, reverse=True), "the weightiest nodes come first")
        full = graph.graph_visualization_data({"limit": 2000}, self.ctx)
        self.assertEqual(len(full["links"]), self.analysis["graph_edges"])

    def test_detail_texts_name_their_node_and_its_neighbours(self):
        person = graph.search_person({"name": "+15550100101"}, self.ctx)["text"]
        self.assertTrue(person.startswith("+15550100101\nRole: partner"))
        self.assertIn("Themes: ", person)
        self.assertEqual(graph.search_person({"name": "LENA.QUILL@example.com"}, self.ctx)["text"].split("\n")[0],
                         "lena.quill@example.com")
        theme = graph.search_theme({"theme": "work"}, self.ctx)["text"]
        self.assertTrue(theme.startswith("Theme: work"))
        self.assertIn("+15550100104", theme)
        emotion = graph.search_emotion({"emotion": "Joy"}, self.ctx)["text"]
        self.assertTrue(emotion.startswith("Emotion: joy"))
        self.assertIn("average intensity", emotion)
        self.assertIn('No person named "nobody"', graph.search_person({"name": "nobody"}, self.ctx)["text"])
        self.assertIn('No theme "tax law"', graph.search_theme({"theme": "tax law"}, self.ctx)["text"])

    def test_bad_parameters_are_refused(self):
        cases = [
            (graph.graph_visualization_data, {}),
            (graph.graph_visualization_data, {"limit": 0}),
            (graph.graph_visualization_data, {"limit": -5}),
            (graph.graph_visualization_data, {"limit": 2.5}),
            (graph.graph_visualization_data, {"limit": "500"}),
            (graph.search_person, {}),
            (graph.search_person, {"name": ""}),
            (graph.search_person, {"name": None}),
            (graph.search_theme, {"name": "love"}),
            (graph.search_emotion, {"emotion": 3}),
        ]
        for handler, params in cases:
            with self.subTest(handler=handler.__name__, params=params):
                with self.assertRaises(RpcError) as caught:
                    handler(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)

    def test_a_hand_edited_graph_file_does_not_break_the_reads(self):
        path = self.data_dir / "graph" / "graph.json"
        stored = json.loads(path.read_text())
        stored["nodes"].append({"id": "x", "name": "stray", "type": "planet"})
        stored["nodes"].append("not a node")
        stored["nodes"][0].pop("chunk_count")
        path.write_text(json.dumps(stored))
        assert_list_of(graph.list_people({}, self.ctx), "PersonSummary")
        data = graph.graph_visualization_data({"limit": 2000}, self.ctx)
        assert_record(data, "ForceGraphData")
        self.assertNotIn("x", {n["id"] for n in data["nodes"]})
        self.assertEqual(graph.graph_stats({}, self.ctx)["total_nodes"], len(stored["nodes"]) - 2)


class ShapeCheckerTest(DataDirTestCase):
    def test_the_checker_refuses_what_the_application_cannot_read(self):
        good = {"id": "a", "name": "A", "type": "Person", "val": 3}
        assert_record(good, "ForceGraphNode")
        bad = [
            dict(good, val=2.5),
            dict(good, val=True),
            dict(good, role=None),
            {k: v for k, v in good.items() if k != "val"},
            dict(good, avg_intensity=float("nan")),
        ]
        for value in bad:
            with self.subTest(value=value):
                with self.assertRaises(AssertionError):
                    assert_record(value, "ForceGraphNode")
        with self.assertRaises(AssertionError):
            assert_record({"total_nodes": 1, "total_edges": 0, "node_types": {"Person": 2.5}, "edge_types": {}},
                          "GraphStats")


class LexiconTest(DataDirTestCase):
    def test_keywords_match_whole_words_and_intensity_grows_with_emphasis(self):
        calm = knowledge.analyze_chunk({"contact": "a", "text": "Me: I am happy"})
        loud = knowledge.analyze_chunk({"contact": "a", "text": "Me: happy happy, amazing!!!"})
        self.assertIn("joy", calm["emotions"])
        self.assertGreater(loud["emotions"]["joy"], calm["emotions"]["joy"])
        self.assertLessEqual(loud["emotions"]["joy"], 1.0)
        unrelated = knowledge.analyze_chunk({"contact": "a", "text": "Me: unhappy bestseller in a rental"})
        self.assertNotIn("joy", unrelated["emotions"])
        self.assertNotIn("home", unrelated["themes"])


class GraphRoundTripTest(DataDirTestCase):
    def test_graph_methods_through_the_real_server(self):
        child = BackendChild(self.data_dir)
        self.addCleanup(child.close)
        self.assertEqual(child.result("graph_stats")["total_nodes"], 0)
        child.result("auto_ingest")
        child.result("analyze", {"force": True})
        assert_record(child.result("graph_stats"), "GraphStats")
        assert_list_of(child.result("list_people"), "PersonSummary")
        assert_list_of(child.result("list_themes"), "ThemeSummary")
        assert_list_of(child.result("list_emotions"), "EmotionSummary")
        data = child.result("graph_visualization_data", {"limit": 10})
        assert_record(data, "ForceGraphData")
        self.assertEqual(len(data["nodes"]), 10)
        self.assertIsInstance(child.result("search_theme", {"theme": "music"})["text"], str)
        refused = child.call("graph_visualization_data", {"limit": 0.5})
        self.assertEqual(refused["error"]["code"], INVALID_PARAMS)
