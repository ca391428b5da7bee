"""Generation strategies and their availability."""

from lyrantis.methods import archive, sources, strategies

from tests.archive_harness import BackendChild, DataDirTestCase
from tests.shapes_archive import assert_list_of


def availability(result):
    return {s["name"]: s["available"] for s in result}


class StrategiesTest(DataDirTestCase):
    def test_strategies_become_available_as_material_arrives(self):
        listed = strategies.list_strategies({}, self.ctx)
        assert_list_of(listed, "StrategyInfo")
        names = [s["name"] for s in listed]
        self.assertEqual(len(names), len(set(names)))
        kinds = {s["name"]: (s.get("content_type") == "article", s["requires_graph"]) for s in listed}
        conversation = {n for n, (article, _) in kinds.items() if not article}
        articles = {n for n, (article, _) in kinds.items() if article}
        graph = {n for n, (_, needs_graph) in kinds.items() if needs_graph}
        self.assertTrue(conversation and articles and graph)
        self.assertFalse(graph & articles, "an article strategy never needs the graph")
        self.assertFalse(any(availability(listed).values()))

        archive.auto_ingest({}, self.ctx)
        available = availability(strategies.list_strategies({}, self.ctx))
        self.assertEqual({n for n, ok in available.items() if ok}, conversation - graph)

        archive.analyze({}, self.ctx)
        available = availability(strategies.list_strategies({}, self.ctx))
        self.assertEqual({n for n, ok in available.items() if ok}, conversation)

        sources.add_text_article({"text": "A short story.", "title": "Story", "category": "custom"}, self.ctx)
        self.assertTrue(all(availability(strategies.list_strategies({}, self.ctx)).values()))


class StrategiesRoundTripTest(DataDirTestCase):
    def test_strategies_through_the_real_server(self):
        child = BackendChild(self.data_dir)
        self.addCleanup(child.close)
        listed = child.result("list_strategies")
        assert_list_of(listed, "StrategyInfo")
        self.assertFalse(any(s["available"] for s in listed))
        child.result("auto_ingest")
        self.assertTrue(any(s["available"] for s in child.result("list_strategies")))
