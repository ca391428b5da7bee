"""The readers of real-world input: feeds (feedparser), article pages (readability and a
block-aware HTML to text) and audio (libsndfile in blocks)."""

import base64
import http.server
import json
import math
import struct
import os
import threading
import unittest
from unittest import mock

from lyrantis.errors import SERVER_ERROR, RpcError
from lyrantis.methods import files, sources

from tests.archive_harness import DataDirTestCase


class DocumentServer:
    """Serves {path: (content type, body)} on 127.0.0.1; documents can be replaced between requests."""

    def __init__(self, documents):
        self.documents = documents
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                content_type, body = owner.documents.get(self.path, ("text/plain", b"not found"))
                self.send_response(200 if self.path in owner.documents else 404)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.httpd.server_address[1], path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def rss(items, head='<?xml version="1.0" encoding="utf-8"?>', extra_ns=""):
    return ('%s<rss version="2.0"%s><channel><title>Feed</title><link>http://example.com/</link>%s</channel></rss>'
            % (head, extra_ns, "".join("<item>%s</item>" % item for item in items)))


ATOM_SHARED_LINK = ('<?xml version="1.0" encoding="utf-8"?><feed xmlns="http://www.w3.org/2005/Atom"><title>A</title>'
                    + "".join('<entry><title>Part %d</title><id>urn:part:%d</id><link href="http://example.com/live"/>'
                              '<summary>Update %d</summary></entry>' % (n, n, n) for n in range(4)) + "</feed>")

FEEDS = {
    # name: (content type, body bytes, [(title, url, text)] expected)
    "EUC-KR declared in the document": (
        "application/rss+xml",
        rss(["<title>서울의 봄</title><guid>k1</guid><link>http://example.com/k1</link>"
             "<description>봄이 왔다</description>"], head='<?xml version="1.0" encoding="euc-kr"?>').encode("euc-kr"),
        [("서울의 봄", "http://example.com/k1", "봄이 왔다")]),
    "windows-1252 named only in the HTTP header": (
        "application/rss+xml; charset=windows-1252",
        rss(["<title>\u201cQuoted\u201d caf\u00e9</title><guid>w1</guid><link>http://example.com/w1</link>"],
            head='<?xml version="1.0"?>').encode("cp1252"),
        [("\u201cQuoted\u201d caf\u00e9", "http://example.com/w1", "\u201cQuoted\u201d caf\u00e9")]),
    "Atom 0.3 base64 title": (
        "application/atom+xml",
        ('<?xml version="1.0"?><feed version="0.3" xmlns="http://purl.org/atom/ns#"><title>F</title>'
         '<entry><title mode="base64" type="text/plain">%s</title><id>tag:b64</id>'
         '<link rel="alternate" type="text/html" href="http://example.com/b"/></entry></feed>'
         % base64.b64encode("Decoded title".encode()).decode()).encode(),
        [("Decoded title", "http://example.com/b", "Decoded title")]),
    "relative link under xml:base, HTML title": (
        "application/atom+xml",
        b'<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom" xml:base="http://example.com/blog/">'
        b'<title>F</title><entry><title type="html">Example &lt;b&gt;Atom&lt;/b&gt;</title><id>tag:x</id>'
        b'<link href="posts/one"/><content type="html">&lt;p&gt;Body&lt;/p&gt;</content></entry></feed>',
        [("Example Atom", "http://example.com/blog/posts/one", "Body")]),
    "comment and blank line before the declaration": (
        "text/xml",
        ("\n<!-- written by a generator -->\n" + rss(["<title>One</title><link>http://example.com/1</link>"],
                                                      head='<?xml version="1.0"?>')).encode(),
        [("One", "http://example.com/1", "One")]),
    "table and definition list cells": (
        "application/rss+xml",
        rss(["<title>Quake</title><guid>q1</guid><description><![CDATA[<table><tr><th>Time</th>"
             "<td>2019-07-31</td></tr><tr><th>Location</th><td>Coast</td></tr></table>"
             "<dl><dt>Depth</dt><dd>10 km</dd></dl>]]></description>"]).encode(),
        [("Quake", None, "Time | 2019-07-31\nLocation | Coast\n\nDepth\n10 km")]),
    "items with only a link, an enclosure or an image": (
        "application/rss+xml",
        rss(['<link>http://example.com/only-link</link>',
             '<enclosure url="http://example.com/ep1.mp3" length="1" type="audio/mpeg"/>',
             '<media:thumbnail url="http://example.com/pic.jpg"/>'],
            extra_ns=' xmlns:media="http://search.yahoo.com/mrss/"').encode(),
        [("only-link", "http://example.com/only-link", "http://example.com/only-link"),
         ("ep1.mp3", None, "http://example.com/ep1.mp3"), ("pic.jpg", None, "http://example.com/pic.jpg")]),
}


class FeedReadingTest(DataDirTestCase):
    def setUp(self):
        super().setUp()
        self.server = DocumentServer({})
        self.addCleanup(self.server.close)

    def stored(self):
        return json.loads((self.data_dir / "articles" / "articles.json").read_text())["articles"]

    def add_feed(self, path):
        return sources.add_source({"type": "rss", "name": path, "category": "news", "refresh_interval": 60,
                                   "url": self.server.url(path)}, self.ctx)

    def test_feeds_written_by_other_software_read_right(self):
        for number, (name, (content_type, body, expected)) in enumerate(FEEDS.items()):
            with self.subTest(name):
                path = "/feed%d" % number
                self.server.documents[path] = (content_type, body)
                source = self.add_feed(path)
                counts = sources.refresh_all_sources({}, self.ctx)
                self.assertEqual(counts.get(source["id"]), len(expected), counts)
                articles = [a for a in self.stored() if a["source_id"] == source["id"]]
                self.assertEqual([(a["title"], a["url"] or None, a["text"]) for a in articles], expected)

    def test_refresh_is_idempotent_and_items_are_never_merged_or_lost(self):
        untitled = rss(["<description>First note without title, guid or link</description>",
                        "<description>Second note without title, guid or link</description>"])
        same_guid = rss(["<guid>dup</guid><title>Morning edition</title>",
                         "<guid>dup</guid><title>Evening edition</title>",
                         "<guid>dup</guid><title>Evening edition</title>"])
        cases = [
            ("items without title, guid or link", untitled, 2),
            ("entries with distinct ids sharing a link", ATOM_SHARED_LINK, 4),
            ("same guid, different items; an exact repeat", same_guid, 2),
        ]
        for number, (name, document, expected) in enumerate(cases):
            with self.subTest(name):
                path = "/idem%d" % number
                self.server.documents[path] = ("application/xml", document.encode())
                source = self.add_feed(path)
                self.assertEqual(sources.refresh_all_sources({}, self.ctx)[source["id"]], expected)
                self.assertEqual(sources.refresh_all_sources({}, self.ctx)[source["id"]], 0)
                guids = [a["guid"] for a in self.stored() if a["source_id"] == source["id"]]
                self.assertEqual(len(guids), expected)
                self.assertTrue(all(guids), guids)

        added = sources.add_url_article({"url": self.server.url("/idem0"), "category": "news"}, self.ctx)
        self.assertEqual(added["title"], "First note without title, guid or link")

    def test_a_document_that_is_no_feed_or_a_broken_one_fails(self):
        self.server.documents["/broken"] = ("application/rss+xml", b'<?xml version="1.0"?><rss version="2.0">'
                                                                    b"<channel><title>B</title><item><title>")
        self.server.documents["/plain"] = ("application/xml", b"<?xml version='1.0'?><catalog><book/></catalog>")
        for path, reason in (("/broken", "not valid XML"), ("/plain", "not an RSS or Atom feed")):
            with self.subTest(path):
                source = self.add_feed(path)
                with self.assertRaises(RpcError):
                    sources.refresh_all_sources({}, self.ctx)
                listed = {s["id"]: s for s in sources.list_sources({}, self.ctx)}
                self.assertNotIn("last_fetched", listed[source["id"]])
                sources.remove_source({"source_id": source["id"]}, self.ctx)
                self.assertIn(reason, self.ctx.logged[-1])


ARTICLE = ("<p>The harbour wall was finished in the spring, after four years of work by the town.</p>"
           "<p>Fishermen say the boats now ride out storms that used to break their moorings.</p>"
           "<p>The council plans a second wall on the north side of the bay next year.</p>")

PAGES = {
    # name: (html, text expected, texts that must not be stored)
    "blog body of divs and line breaks": (
        "<html><head><title>Notes</title></head><body><div class='post'><div>First line of the post, long enough "
        "to count as prose for a reader.<br>Second line after a break, also long enough to be kept.<br><br>"
        "A new thought after two breaks, which closes the post.</div></div></body></html>",
        "First line of the post, long enough to count as prose for a reader.\n"
        "Second line after a break, also long enough to be kept.\n"
        "A new thought after two breaks, which closes the post.", []),
    "article among navigation, comments and related links": (
        "<html><head><title>Wall</title></head><body>"
        "<div id='menu'><ul><li><a href='/'>Home</a></li><li><a href='/news'>News</a></li>"
        "<li><a href='/sport'>Sport</a></li></ul></div>"
        "<div class='article-body'><h1>The new wall</h1>" + ARTICLE + "</div>"
        "<div class='related'><h3>Related</h3><ul><li><a href='/a'>Another story about walls and the sea</a></li>"
        "<li><a href='/b'>Ten harbours to visit this summer on the coast</a></li></ul></div>"
        "<div id='comments' class='comments'><div class='comment'><p>Great news for the town, finally done!</p>"
        "</div><div class='comment'><p>I remember when the old wall fell down in the winter storm.</p></div></div>"
        "</body></html>",
        ARTICLE.replace("</p><p>", "\n\n").replace("<p>", "").replace("</p>", ""),
        ["Home", "Related", "Great news", "Ten harbours"]),
}


class PageReadingTest(DataDirTestCase):
    def test_pages_keep_the_article_and_only_the_article(self):
        server = DocumentServer({})
        self.addCleanup(server.close)
        for number, (name, (page, expected, absent)) in enumerate(PAGES.items()):
            with self.subTest(name):
                path = "/page%d" % number
                server.documents[path] = ("text/html; charset=utf-8", page.encode())
                article = sources.add_url_article({"url": server.url(path), "category": "news"}, self.ctx)
                stored = json.loads((self.data_dir / "articles" / "articles.json").read_text())["articles"]
                text = next(a["text"] for a in stored if a["id"] == article["id"])
                self.assertEqual(text, expected)
                for words in absent:
                    self.assertNotIn(words, text)

        server.documents["/empty"] = ("text/html", b"<html><body><nav><a href='/'>Home</a></nav></body></html>")
        with self.assertRaises(RpcError) as caught:
            sources.add_url_article({"url": server.url("/empty"), "category": "news"}, self.ctx)
        self.assertIn("No readable text found", caught.exception.detail)


class PageCorpusTest(unittest.TestCase):
    def test_real_pages_are_read_right(self):
        from tests import page_corpus
        with mock.patch.dict(os.environ, {"LYRANTIS_TEST_FAST": "1"}):
            results = page_corpus.read_corpus()
        self.assertGreaterEqual(len(results), 8)
        for name, problems in results.items():
            with self.subTest(name):
                self.assertEqual(problems, [])


RUSSIAN = "Вчера в Москве шёл снег, а сегодня тепло. "
FRENCH = ("<p>Le caf\u00e9 de la gare a rouvert ses portes apr\u00e8s trois mois de travaux. Les habitu\u00e9s \u00e9taient "
          "l\u00e0 d\u00e8s l'ouverture.</p><p>\u00ab C'est comme avant, en mieux \u00bb, dit H\u00e9l\u00e8ne, qui y prend son "
          "cr\u00e8me depuis vingt ans.</p>")
GBK_ONLY = "\u6731\u9555\u57fa"  # the last two are in GBK, not in GB2312
DECODING = [
    # name, body, HTTP charset, encoding expected, text expected in it
    ("a byte order mark wins over the header", b"\xef\xbb\xbf<p>caf\xc3\xa9</p>", "iso-8859-1", "utf-8", "caf\u00e9"),
    ("ISO-8859-1 is read as windows-1252", "<p>\u201cfive \u20ac\u201d</p>".encode("cp1252"), "ISO-8859-1",
     "windows-1252", "\u201cfive \u20ac\u201d"),
    ("GB2312 is read as GBK", ("<p>%s</p>" % GBK_ONLY).encode("gbk"), "gb2312", "gbk", GBK_ONLY),
    ("EUC-KR is read as windows-949", "<p>\ub620 \uc11c\uc6b8</p>".encode("cp949"), "euc-kr", "euc-kr",
     "\ub620 \uc11c\uc6b8"),
    ("Shift_JIS is read as windows-31J", "<p>\u2460 \u6771\u4eac</p>".encode("cp932"), "Shift_JIS", "shift_jis",
     "\u2460 \u6771\u4eac"),
    ("an unknown header label leaves the <meta>",
     '<meta charset="windows-1251"><p>\u041c\u043e\u0441\u043a\u0432\u0430</p>'.encode("cp1251"), "x-nonsense",
     "windows-1251", "\u041c\u043e\u0441\u043a\u0432\u0430"),
    ("the header wins over the <meta>", '<meta charset="utf-8"><p>\u00e9t\u00e9</p>'.encode("latin-1"), "latin1",
     "windows-1252", "\u00e9t\u00e9"),
    ("<meta http-equiv> after a long script in the head",
     ('<html><head><script>%s</script><meta http-equiv="Content-Type" content="text/html; charset=gbk">'
      '</head><body><p>%s</p>' % ("var x = 1;\n" * 400, GBK_ONLY)).encode("gbk"), None, "gbk", GBK_ONLY),
    ("a content charset without http-equiv is no declaration",
     '<meta content="text/html; charset=koi8-r"><p>caf\u00e9</p>'.encode("utf-8"), None, "utf-8", "caf\u00e9"),
    ("a <meta> in a comment or in the body is no declaration",
     ('<!-- <meta charset="koi8-r"> --><body><p>%s</p><meta charset="koi8-r">' % ("x" * 1100)).encode(),
     None, "utf-8", "x" * 50),
    ("UTF-16 in a <meta> means UTF-8", '<meta charset="utf-16"><p>\u00fcber</p>'.encode(), None, "utf-8",
     "\u00fcber"),
    ("undeclared UTF-8", "<p>\u65e5\u672c\u8a9e</p>".encode(), None, "utf-8", "\u65e5\u672c\u8a9e"),
    ("undeclared Cyrillic is guessed", ("<p>%s</p>" % (RUSSIAN * 8)).encode("cp1251"), None, "windows-1251",
     RUSSIAN),
    # Declarations the bytes contradict: a page re-saved without its head changed, a server's default charset.
    ("valid UTF-8 under a GB2312 <meta> is UTF-8",
     ('<meta http-equiv="Content-Type" content="text/html; charset=gb2312"><p>%s</p>' % GBK_ONLY).encode(), None,
     "utf-8", GBK_ONLY),
    ("valid UTF-8 under an ISO-8859-1 header is UTF-8", "<p>caf\u00e9 cr\u00e8me</p>".encode(), "ISO-8859-1", "utf-8",
     "caf\u00e9 cr\u00e8me"),
    ("ISO-8859-1 bytes served as UTF-8 are guessed", FRENCH.encode("latin-1"), "utf-8", "windows-1252", "H\u00e9l\u00e8ne"),
    ("Cyrillic bytes under a UTF-8 <meta> are guessed",
     ('<meta charset="utf-8"><p>%s</p>' % (RUSSIAN * 8)).encode("cp1251"), None, "windows-1251", RUSSIAN),
    ("ASCII keeps its declaration", b"<p>plain words</p>", "koi8-r", "koi8-r", "plain words"),
]


class PageDecodingTest(unittest.TestCase):
    def test_pages_are_decoded_by_declaration_checked_against_the_bytes(self):
        from lyrantis import charsets
        for name, body, header, encoding, expected in DECODING:
            with self.subTest(name):
                text, found = charsets.document_text(body, header)
                self.assertEqual(found, encoding)
                self.assertIn(expected, text)
                self.assertNotIn("\ufffd", text)

        # A UTF-8 page with a damaged byte stays UTF-8: one replacement character, the rest read.
        damaged = ("<p>%s</p>" % ("\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3002" * 10)).encode() + b"\xff<p>end</p>"
        text, found = charsets.document_text(damaged, "utf-8")
        self.assertEqual(found, "utf-8")
        self.assertEqual(text.count("\ufffd"), 1)


LINES = ["The ferry was late again.", "Nobody minded.", "The sun was out", "and the gulls were loud.",
         "A boy sold lemonade", "from a crate by the pier,", "fifty cents a cup.", "By noon he was rich."]
CJK_LINES = ["渡轮又晚点了。", "没有人在意。", "阳光很好，海鸥很吵。", "大家还是欢呼。"]
PAGE_FRAME = ("<html><head><title>%s</title></head><body>"
              "<div id='nav'><a href='/'>Home</a> <a href='/n'>News</a></div>%s"
              "<div class='sidebar'><h3>Most read</h3><ul>"
              + "".join("<li><a href='/x%d'>Another story about the town, number %d</a></li>" % (i, i) for i in range(6))
              + "</ul></div></body></html>")
LONG = ("The harbour wall was finished in the spring, after four years of work by the town, and the council, "
        "which paid for it, says so. ")
LEAD = "The town's new harbour wall held its first winter storm on Tuesday, the council said, with no damage to the quay."
AD = "<div class='ad-slot'><p>Advertisement</p></div>"
SHAPES = [
    # name, article markup, lines expected
    ("a div per paragraph", "<div class='text'>%s</div>" % "".join(
        "<div class='para'><p>%s</p></div>" % line for line in LINES), LINES),
    ("a section per line", "<article>%s</article>" % "".join("<section>%s</section>" % line for line in LINES),
     LINES),
    ("short CJK paragraphs", "<div class='article'>%s</div>" % "".join("<p>%s</p>" % line for line in CJK_LINES),
     CJK_LINES),
    ("short sentences after the article's block", "<div class='story'><p>%s</p></div>%s" % (
        "The harbour wall was finished in the spring, after four years of work by the town, and the council, "
        "which paid for it, says so. " * 2, "".join("<p>%s</p>" % line for line in LINES[:2])),
     LINES[:2]),
    # Articles spread over many blocks: each step, feature or part of the story in a block of its own.
    ("a how-to's steps, a block each between ads", "<div class='main'>%s%s</div>" % (
        "<div class='step'><div class='content lead'><p>%s</p></div></div>" % (LONG * 3), AD.join(
            "<div class='step'><div class='content'><span>Step %d</span><p>%s</p></div>"
            "<figure><img src='s%d.jpg'></figure></div>" % (i, line, i) for i, line in enumerate(LINES))), LINES),
    ("a product's features in sibling sections", "<div class='product'>%s</div>" % "".join(
        "<section class='feature feature-%d'><h3>Feature %d</h3><div class='copy'><p>%s</p></div></section>"
        % (i, i, line) for i, line in enumerate([LONG * 2] + LINES)), LINES),
    ("a story split by an ad and a pull quote", "<article>%s%s%s</article>" % (
        "<div class='story-part'><div class='text'><p>%s</p><p>%s</p></div></div>" % (LONG * 2, LONG), AD,
        "".join("<div class='story-part'><div class='text'><p>%s</p></div></div>" % line for line in LINES)), LINES),
    ("steps each inside inline wrappers, a box of links among them", "<div class='main'>%s%s</div>" % (
        "<div class='step'><div class='content lead'><p>%s</p></div></div>" % (LONG * 3), "".join(
            "<span><span><div class='step'><div class='content'><p>%s</p></div></div>%s</span></span>" % (line, (
                "<div class='more'><h3>Most read</h3><ul><li><a href='/r1'>Another story about the pier</a></li>"
                "<li><a href='/r2'>Another story about the ferry</a></li></ul></div>" if i == 3 else ""))
            for i, line in enumerate(LINES))), LINES),
    ("product sections told apart by their ids, each holding a container", "<main>%s%s<div id='panels'>%s</div>%s</main>" % (
        "<section id='intro'><div class='container'><h1>Ferry</h1><p>%s</p></div></section>" % LINES[0],
        "<section id='designed' class='band'><div class='container'><div id='copy'><h2>Designed</h2><p>%s</p></div>"
        "<div class='animation'><img src='a.png'></div></div></section>" % (LONG * 2),
        "".join("<section class='panel' id='p%d'><div class='container'><h3>Panel</h3><p>%s</p> "
                "<a href='/more%d'>Learn more</a></div></section>" % (i, line, i) for i, line in enumerate(LINES[1:7])),
        "<section id='sync' class='band'><div class='container'><h2>Sync</h2><p>%s</p> <a href='/s'>Learn more</a> "
        "<a href='/h'>Get help</a></div></section>" % LINES[7]), LINES),
    ("a lead paragraph in a box of its own above the story", "<div class='wrap'><div class='standfirst'><p>%s</p></div>"
     "<div class='byline'>By A. Writer</div><div class='story'><div class='body'><p>%s</p><p>%s</p></div></div></div>"
     % (LEAD, LONG * 2, LONG), [LEAD]),
]


class ArticleShapesTest(unittest.TestCase):
    def test_articles_in_short_paragraphs_and_plain_containers_are_kept_whole(self):
        from lyrantis import feeds
        for name, markup, expected in SHAPES:
            with self.subTest(name):
                article = feeds.read_page((PAGE_FRAME % ("Ferry", markup)).encode(), "utf-8", "http://127.0.0.1/p")
                for line in expected:
                    self.assertIn(line, article["text"])
                for chrome in ("Home", "Most read", "Another story", "Advertisement"):
                    self.assertNotIn(chrome, article["text"])

    def test_a_page_without_a_title_takes_its_first_heading(self):
        from lyrantis import feeds
        cases = [
            ("empty title, heading in the article", "", "<div class='post'><h2>Ferry late again</h2><p>%s</p></div>"
             % " ".join(LINES), "Ferry late again"),
            ("no title element", None, "<div><h3>Gulls</h3><p>%s</p></div>" % " ".join(LINES), "Gulls"),
            ("title kept when there is one", "Harbour news", "<div><h2>Ferry</h2><p>%s</p></div>" % " ".join(LINES),
             "Harbour news"),
        ]
        for name, title, markup, expected in cases:
            with self.subTest(name):
                page = PAGE_FRAME % ("" if title is None else title, markup)
                if title is None:
                    page = page.replace("<title></title>", "")
                article = feeds.read_page(page.encode(), "utf-8", "http://127.0.0.1/p")
                self.assertEqual(article["title"], expected)
                self.assertIn(LINES[0], article["text"])


# --- Audio ------------------------------------------------------------------------

def _chunk(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def _fmt(tag, channels, rate, bits, block_align):
    return _chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * block_align, block_align, bits))


def _riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def _tone(frames, rate=8000):
    return [0.5 * math.sin(2 * math.pi * 440 * i / rate) for i in range(frames)]


def rf64_file():
    data = b"".join(struct.pack("<h", int(v * 32767)) for v in _tone(8000))
    fmt = _fmt(1, 1, 8000, 16, 2)
    ds64 = _chunk(b"ds64", struct.pack("<QQQI", 4 + 36 + len(fmt) + 8 + len(data), len(data), len(data) // 2, 0))
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + b"data"
            + struct.pack("<I", 0xFFFFFFFF) + data)


def pcm12_file():
    return _riff(_fmt(1, 1, 8000, 12, 2),
                 _chunk(b"data", b"".join(struct.pack("<h", int(v * 2047) << 4) for v in _tone(8000))))


def wrong_frame_size_file(tag):
    if tag == 3:
        frames = b"".join(struct.pack("<f", v) * 3 for v in _tone(8000))
        return _riff(_fmt(3, 3, 8000, 32, 8), _chunk(b"data", frames))
    frames = b"".join(int(v * 8388607).to_bytes(3, "little", signed=True) * 3 for v in _tone(8000))
    return _riff(_fmt(1, 3, 8000, 24, 8), _chunk(b"data", frames))


def full_scale_file(frames):
    return _riff(_fmt(1, 1, 8000, 16, 2),
                 _chunk(b"data", b"".join(struct.pack("<h", 32767 if (i // 4) % 2 else -32768)
                                          for i in range(frames))))


class AudioReadingTest(DataDirTestCase):
    def analyse(self, name, data):
        path = self.data_dir / name
        path.write_bytes(data)
        return files.analyze_audio({"path": str(path)}, self.ctx)["analysis"]

    def test_files_a_standard_reader_decodes_are_analysed(self):
        cases = [
            ("RF64", "long.wav", rf64_file(), 1.0),
            ("12-bit plain PCM", "twelve.wav", pcm12_file(), 1.0),
            ("24-bit, three channels, wrong frame size", "odd24.wav", wrong_frame_size_file(1), 1.0),
            ("float, three channels, wrong frame size", "oddfloat.wav", wrong_frame_size_file(3), 1.0),
        ]
        for name, file_name, data, duration in cases:
            with self.subTest(name):
                analysis = self.analyse(file_name, data)
                self.assertAlmostEqual(analysis["duration"], duration, places=3)
                energies = [point["energy"] for point in analysis["energy_curve"]]
                self.assertTrue(50 <= len(energies) <= 70, len(energies))
                self.assertGreater(min(energies), 0.9)  # a steady tone
                self.assertEqual(analysis["backends_used"][0], "libsndfile")

    def test_short_full_scale_files_have_full_energy(self):
        for frames in (2, 40):
            with self.subTest(frames=frames):
                curve = self.analyse("full%d.wav" % frames, full_scale_file(frames))["energy_curve"]
                self.assertEqual(len(curve), frames)
                self.assertEqual({point["energy"] for point in curve}, {1.0})

    def test_headers_out_of_range_are_refused_with_a_reason(self):
        tiny_rate = _riff(_fmt(1, 1, 3, 16, 2), _chunk(b"data", b"\0\1" * 4000))
        with self.assertRaises(RpcError) as caught:
            self.analyse("tiny.wav", tiny_rate)
        self.assertEqual(caught.exception.code, SERVER_ERROR)
        self.assertIn("sample rate", caught.exception.detail)
