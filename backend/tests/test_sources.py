"""Article sources: the source list, fetching feeds and pages, pasted text."""

import json
import re
import urllib.parse

from lyrantis import feeds
from lyrantis.errors import INVALID_PARAMS, NOT_FOUND, SERVER_ERROR, RpcError
from lyrantis.methods import sources

from tests.archive_harness import BackendChild, DataDirTestCase, FEED_FIXTURES, FeedServer, closed_port_url
from tests.shapes_archive import assert_list_of, assert_record

STAMP_RE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
ARTICLE_FILE_KEYS = {"id", "title", "url", "author", "published", "summary", "category", "source_id",
                     "source_name", "fetched_at", "word_count", "text"}


def feed_params(url, name="Feed", category="world", refresh=60):
    return {"type": "rss", "name": name, "category": category, "refresh_interval": refresh, "url": url}


def stored_articles(data_dir):
    return json.loads((data_dir / "articles" / "articles.json").read_text())["articles"]


class SourceListTest(DataDirTestCase):
    def test_add_update_and_remove_a_source(self):
        self.assertEqual(sources.list_sources({}, self.ctx), [])
        added = sources.add_source(feed_params("https://feeds.example.com/a.xml", refresh=60.0), self.ctx)
        assert_record(added, "ContentSourceInfo")
        self.assertEqual((added["source_type"], added["refresh_interval"], added["enabled"], added["article_count"]),
                         ("rss", 60, True, 0))
        self.assertRegex(added["created_at"], STAMP_RE)
        self.assertNotIn("last_fetched", added)
        self.assertEqual(sources.list_sources({}, self.ctx), [added])

        paused = sources.update_source({"source_id": added["id"], "enabled": False}, self.ctx)
        self.assertEqual(paused, dict(added, enabled=False))
        edited = sources.update_source({"source_id": added["id"], "name": "  ", "category": "tech",
                                        "refresh_interval": 15, "enabled": True}, self.ctx)
        assert_record(edited, "ContentSourceInfo")
        self.assertEqual((edited["name"], edited["category"], edited["refresh_interval"], edited["enabled"]),
                         ("  ", "tech", 15, True))
        assert_list_of(sources.list_sources({}, self.ctx), "ContentSourceInfo")

        self.assertEqual(sources.remove_source({"source_id": added["id"]}, self.ctx)["status"], "ok")
        self.assertEqual(sources.list_sources({}, self.ctx), [])
        with self.assertRaises(RpcError) as caught:
            sources.remove_source({"source_id": added["id"]}, self.ctx)
        self.assertEqual(caught.exception.code, NOT_FOUND)

    def test_adding_the_same_feed_twice_keeps_one_source_per_category(self):
        url = "https://feeds.example.com/shared.xml"
        first = sources.add_source(feed_params(url, category="tech"), self.ctx)
        again = sources.add_source(feed_params(url, category="tech"), self.ctx)
        other = sources.add_source(feed_params(url, category="science"), self.ctx)
        self.assertEqual(first["id"], again["id"])
        self.assertNotEqual(first["id"], other["id"])
        self.assertEqual(len(sources.list_sources({}, self.ctx)), 2)

    def test_bad_parameters_are_refused(self):
        good = feed_params("https://feeds.example.com/a.xml")
        cases = [
            (sources.add_source, dict(good, type="podcast")),
            (sources.add_source, dict(good, url=None)),
            (sources.add_source, dict(good, url="file:///etc/passwd")),
            (sources.add_source, dict(good, url="javascript:alert(1)")),
            (sources.add_source, dict(good, url="feeds.example.com/a.xml")),
            (sources.add_source, dict(good, name="")),
            (sources.add_source, dict(good, category="")),
            (sources.add_source, dict(good, refresh_interval="60")),
            (sources.add_source, dict(good, refresh_interval=0)),
            (sources.add_source, dict(good, refresh_interval=7.5)),
            (sources.update_source, {"source_id": "../../config"}),
            (sources.update_source, {"source_id": "src-1", "enabled": "no"}),
            (sources.update_source, {"source_id": "src-1", "name": ""}),
            (sources.update_source, {"name": "x"}),
            (sources.remove_source, {"source_id": 7}),
            (sources.add_url_article, {"url": "ftp://example.com/x", "category": "tech"}),
            (sources.add_url_article, {"url": "", "category": "tech"}),
            (sources.add_url_article, {"url": "https://example.com/x"}),
            (sources.add_text_article, {"text": "   ", "title": "t", "category": "custom"}),
            (sources.add_text_article, {"title": "t", "category": "custom"}),
            (sources.add_text_article, {"text": "words", "title": 5, "category": "custom"}),
        ]
        for handler, params in cases:
            with self.subTest(handler=handler.__name__, params=params):
                with self.assertRaises(RpcError) as caught:
                    handler(params, self.ctx)
                self.assertEqual(caught.exception.code, INVALID_PARAMS)
        self.assertFalse((self.data_dir / "sources").exists(), "a refused call wrote data")

    def test_unknown_source_ids_are_not_found(self):
        with self.assertRaises(RpcError) as caught:
            sources.update_source({"source_id": "src-missing", "enabled": True}, self.ctx)
        self.assertEqual(caught.exception.code, NOT_FOUND)

    def test_default_feeds_are_categories_of_web_feeds(self):
        defaults = sources.get_default_feeds({}, self.ctx)
        self.assertTrue({"tech", "world", "science", "business", "culture"} <= set(defaults))
        for category, entries in defaults.items():
            self.assertTrue(entries, category)
            for entry in entries:
                self.assertEqual(set(entry), {"name", "url"})
                self.assertEqual(urllib.parse.urlsplit(entry["url"]).scheme, "https")
        defaults["tech"].clear()
        self.assertTrue(sources.get_default_feeds({}, self.ctx)["tech"], "the answer shares module state")


class FetchTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        self.server = FeedServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)

    def test_refresh_reads_rss_and_atom_and_adds_only_new_articles(self):
        rss = sources.add_source(feed_params(self.server.url("rss.xml"), name="Gazette"), self.ctx)
        atom = sources.add_source(feed_params(self.server.url("atom.xml"), name="Notes", category="science"),
                                  self.ctx)
        paused = sources.add_source(feed_params(self.server.url("rss.xml"), name="Paused", category="tech"),
                                    self.ctx)
        sources.update_source({"source_id": paused["id"], "enabled": False}, self.ctx)

        counts = sources.refresh_all_sources({}, self.ctx)
        self.assertEqual(counts, {rss["id"]: 3, atom["id"]: 2})
        self.assertProgressWellFormed(self.ctx.progress_updates())
        self.assertEqual(sources.refresh_all_sources({}, self.ctx), {rss["id"]: 0, atom["id"]: 0})

        listed = {s["id"]: s for s in sources.list_sources({}, self.ctx)}
        self.assertEqual(listed[rss["id"]]["article_count"], 3)
        self.assertRegex(listed[rss["id"]]["last_fetched"], STAMP_RE)
        self.assertNotIn("last_fetched", listed[paused["id"]])

        articles = stored_articles(self.data_dir)
        self.assertEqual(len(articles), 5)
        for article in articles:
            self.assertTrue(ARTICLE_FILE_KEYS <= set(article), article)
        by_title = {a["title"]: a for a in articles}
        keeper = by_title["Lighthouse keeper retires after forty years"]
        self.assertEqual(keeper["url"], self.server.url("news/lighthouse"))
        self.assertEqual(keeper["author"], "Ada Marlow")
        self.assertEqual(keeper["published"], "2024-03-05T08:30:00")
        self.assertEqual(keeper["text"], "The keeper climbed the stairs one last time.\n\n"
                                         "Her lamp & logbook go to the museum.")
        self.assertEqual((keeper["source_name"], keeper["category"]), ("Gazette", "world"))
        migration = by_title["Spring migration over the marsh"]
        self.assertEqual(migration["url"], "http://127.0.0.1/notes/migration")
        self.assertEqual(migration["published"], "2024-04-01T04:15:00")

        status = sources.get_source_status({}, self.ctx)
        assert_record(status, "SourceStatusInfo")
        self.assertEqual((status["total_sources"], status["total_articles"], status["categories"]),
                         (3, 5, ["science", "world"]))

        removed = sources.remove_source({"source_id": rss["id"]}, self.ctx)
        self.assertEqual(removed["removed_articles"], 3)
        self.assertEqual(len(stored_articles(self.data_dir)), 2)

    def test_failed_fetches_are_reported_not_faked(self):
        good = sources.add_source(feed_params(self.server.url("rss.xml")), self.ctx)
        missing = sources.add_source(feed_params(self.server.url("missing.xml"), category="tech"), self.ctx)
        broken = sources.add_source(feed_params(self.server.url("broken.xml"), category="science"), self.ctx)
        counts = sources.refresh_all_sources({}, self.ctx)
        self.assertEqual(counts[good["id"]], 3)
        self.assertEqual(set(counts["failed"]), {missing["id"], broken["id"]})
        self.assertIn("404", counts["failed"][missing["id"]])
        self.assertIn("not valid XML", counts["failed"][broken["id"]])
        self.assertNotIn(missing["id"], counts)
        self.assertEqual(len(self.ctx.logged), 2)
        listed = {s["id"]: s for s in sources.list_sources({}, self.ctx)}
        self.assertNotIn("last_fetched", listed[missing["id"]])

        sources.remove_source({"source_id": good["id"]}, self.ctx)
        with self.assertRaises(RpcError) as caught:
            sources.refresh_all_sources({}, self.ctx)
        self.assertEqual(caught.exception.code, SERVER_ERROR)
        self.assertIn("404", caught.exception.detail)
        self.assertIn("Feed: ", caught.exception.detail)  # each reason names its source
        self.assertTrue(caught.exception.fix)

    def test_refresh_with_no_feeds_counts_nothing(self):
        sources.add_text_article({"text": "a few words", "title": "t", "category": "custom"}, self.ctx)
        self.assertEqual(sources.refresh_all_sources({}, self.ctx), {})
        self.assertEqual(self.server.hits, [])

    def test_adding_a_web_page_stores_its_text_under_a_source_of_its_own(self):
        url = self.server.url("page.html")
        article = sources.add_url_article({"url": url, "category": "culture"}, self.ctx)
        assert_record(article, "ArticleInfo")
        self.assertEqual((article["title"], article["author"], article["published"], article["url"]),
                         ("The Quiet Workshop", "Mira Solberg", "2024-02-10T08:00:00", url))
        self.assertEqual(article["summary"], "A violin maker on patience and wood.")
        self.assertProgressWellFormed(self.ctx.progress_updates())
        text = stored_articles(self.data_dir)[0]["text"]
        self.assertEqual(text, "Every violin begins with a plank of spruce that has dried for ten years.\n\n"
                               "The maker taps the wood & listens before she cuts.")
        self.assertEqual(article["word_count"], len(text.split()))
        (source,) = sources.list_sources({}, self.ctx)
        self.assertEqual((source["id"], source["source_type"], source["url"], source["article_count"]),
                         (article["source_id"], "url", url, 1))

        again = sources.add_url_article({"url": url, "category": "culture"}, self.ctx)
        self.assertEqual(again["id"], article["id"])
        self.assertEqual(len(stored_articles(self.data_dir)), 1)

    def test_adding_a_feed_address_adds_the_feed(self):
        article = sources.add_url_article({"url": self.server.url("atom.xml"), "category": "science"}, self.ctx)
        assert_record(article, "ArticleInfo")
        self.assertEqual(article["title"], "Spring migration over the marsh")
        (source,) = sources.list_sources({}, self.ctx)
        self.assertEqual((source["source_type"], source["name"], source["article_count"]), ("rss", "Field Notes", 2))

    def test_addresses_that_cannot_be_read_are_errors(self):
        cases = {
            "missing page": self.server.url("missing.html"),
            "redirect to a local file": self.server.url("redirect-to-file"),
            "nothing listening": closed_port_url(),
            "broken feed": self.server.url("broken.xml"),
        }
        for label, url in cases.items():
            with self.subTest(label):
                with self.assertRaises(RpcError) as caught:
                    sources.add_url_article({"url": url, "category": "tech"}, self.ctx)
                self.assertEqual(caught.exception.code, SERVER_ERROR)
                self.assertIn(url, caught.exception.detail)
        self.assertEqual(sources.list_sources({}, self.ctx), [])

    def test_pasted_text_becomes_an_article(self):
        article = sources.add_text_article({"text": "  The tide came in early.\nGulls everywhere.  ",
                                            "title": "", "category": "custom"}, self.ctx)
        assert_record(article, "ArticleInfo")
        self.assertEqual((article["title"], article["source_name"], article["word_count"], article["category"]),
                         ("Pasted Text", "Pasted Text", 7, "custom"))
        self.assertNotIn("url", article)
        (source,) = sources.list_sources({}, self.ctx)
        self.assertEqual((source["source_type"], source["article_count"]), ("text", 1))
        self.assertNotIn("url", source)


class FeedParsingTest(DataDirTestCase):
    def test_documents_read_as_articles(self):
        rss = feeds.read_feed((FEED_FIXTURES / "rss.xml").read_bytes(), "http://host/feed")
        self.assertEqual(rss["title"], "Harbor Town Gazette")
        self.assertEqual([i["guid"] for i in rss["items"]], ["gazette-1", "gazette-2", "http://127.0.0.1/news/choir"])
        self.assertEqual(rss["items"][0]["url"], "http://host/news/lighthouse")
        self.assertNotIn("alert", rss["items"][0]["text"])
        self.assertNotIn("published", rss["items"][2])
        cases = {
            "rdf": (b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"'
                    b' xmlns="http://purl.org/rss/1.0/">'
                    b'<channel><title>R</title></channel><item><title>One</title><link>http://h/1</link>'
                    b'<description>Body</description></item></rdf:RDF>', "One"),
            "entities": (b"<rss><channel><title>T</title><item><title>Fish &amp; chips</title>"
                         b"<description>&lt;p&gt;Hot&lt;/p&gt;</description></item></channel></rss>", "Fish & chips"),
        }
        for label, (body, title) in cases.items():
            with self.subTest(label):
                self.assertEqual(feeds.read_feed(body, "http://h/")["items"][0]["title"], title)
        with self.assertRaises(feeds.FetchError):
            feeds.read_feed(b"<html><body>not a feed</body></html>", "http://h/")

    def test_only_web_links_are_kept(self):
        cases = {
            "file": ("file:///etc/passwd", None),
            "javascript": ("javascript:alert(1)", None),
            "data": ("data:text/html,<b>x</b>", None),
            "ftp": ("ftp://h/notes.txt", None),
            "relative": ("/news/a", "http://h/news/a"),
            "http": ("http://h/b", "http://h/b"),
            "https": ("https://h/c", "https://h/c"),
        }
        for label, (link, kept) in cases.items():
            with self.subTest(label):
                body = (f"<rss><channel><title>T</title><item><title>Item</title><link>{link}</link>"
                        f"<description>Body</description></item></channel></rss>").encode()
                item = feeds.read_feed(body, "http://h/feed")["items"][0]
                self.assertEqual(item.get("url"), kept)
                if kept is None:
                    self.assertNotIn(link, json.dumps(item))

    def test_feeds_are_told_from_pages(self):
        cases = [
            (b"<rss version='2.0'/>", "application/rss+xml", True),
            (b"<?xml version='1.0'?><feed/>", "text/xml", True),
            (b"<?xml version='1.0'?><feed/>", "", True),
            (b"<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'/>", "application/xhtml+xml", False),
            (b"<!DOCTYPE html><html></html>", "text/html", False),
        ]
        for body, content_type, expected in cases:
            with self.subTest(body=body, content_type=content_type):
                self.assertIs(feeds.looks_like_feed(body, content_type), expected)

    def test_dates_are_normalised_to_utc(self):
        cases = {
            "Tue, 05 Mar 2024 09:30:00 +0100": "2024-03-05T08:30:00",
            "2024-04-01T06:15:00+02:00": "2024-04-01T04:15:00",
            "2024-04-02T07:00:00Z": "2024-04-02T07:00:00",
            "someday": None,
            "": None,
        }
        for raw, expected in cases.items():
            with self.subTest(raw):
                self.assertEqual(feeds._normalise_date(raw), expected)


class SourcesRoundTripTest(DataDirTestCase):
    def test_source_methods_through_the_real_server(self):
        child = BackendChild(self.data_dir)
        self.addCleanup(child.close)
        with FeedServer() as server:
            added = child.result("add_source", feed_params(server.url("rss.xml")))
            assert_record(added, "ContentSourceInfo")
            counts = child.result("refresh_all_sources")
            self.assertEqual(counts, {added["id"]: 3})
            stages = [n["params"]["stage"] for n in child.notifications if n.get("method") == "progress"]
            self.assertEqual(stages[-1], "complete")
            article = child.result("add_url_article", {"url": server.url("page.html"), "category": "culture"})
            assert_record(article, "ArticleInfo")
        assert_list_of(child.result("list_sources"), "ContentSourceInfo")
        assert_record(child.result("get_source_status"), "SourceStatusInfo")
        assert_record(child.result("add_text_article", {"text": "words", "title": "T", "category": "custom"}),
                      "ArticleInfo")
        assert_record(child.result("update_source", {"source_id": added["id"], "enabled": False}),
                      "ContentSourceInfo")
        self.assertIsInstance(child.result("get_default_feeds"), dict)
        self.assertEqual(child.result("remove_source", {"source_id": added["id"]})["status"], "ok")
        refused = child.call("add_url_article", {"url": "file:///etc/passwd", "category": "tech"})
        self.assertEqual(refused["error"]["code"], INVALID_PARAMS)
