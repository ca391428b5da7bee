"""Fetching web pages and feeds over HTTP(S), and reading RSS 2.0, RSS 1.0, Atom and
plain HTML into article records."""

import email.utils
import datetime
import html
import html.parser
import re
import urllib.parse
import xml.etree.ElementTree as ET

from lyrantis import webfetch

MAX_BYTES = webfetch.MAX_BYTES
USER_AGENT = "Lyrantis/1.0 (article fetcher)"
SUMMARY_CHARS = 280

FetchError = webfetch.FetchError


def fetch(url, timeout=None):
    """GETs the address within the time limit as a whole; returns (body bytes, content type, charset, final url)."""
    response = webfetch.request(url, headers={
        "User-Agent": USER_AGENT,
        "Accept": "application/rss+xml, application/atom+xml, application/xml, text/xml, text/html;q=0.9, */*;q=0.5",
    }, timeout=timeout, max_bytes=MAX_BYTES)
    return response.body, response.content_type, response.charset, response.url


# --- HTML to text ----------------------------------------------------------------

_SKIP_TAGS = {"script", "style", "noscript", "template", "svg", "nav", "footer", "header", "form", "aside"}
_BLOCK_TAGS = {"p", "h1", "h2", "h3", "h4", "li", "blockquote", "pre"}


class _PageReader(html.parser.HTMLParser):
    def __init__(self, loose=False):
        super().__init__(convert_charrefs=True)
        self.loose = loose
        self.title = ""
        self.h1 = ""
        self.meta = {}
        self.blocks = []
        self._skip = 0
        self._in_title = False
        self._block = None
        self._block_tag = None

    def handle_starttag(self, tag, attrs):
        attrs = {k.lower(): (v or "") for k, v in attrs}
        if tag in _SKIP_TAGS:
            self._skip += 1
        elif tag == "title":
            self._in_title = True
        elif tag == "meta":
            key = (attrs.get("property") or attrs.get("name") or "").lower()
            if key and "content" in attrs and key not in self.meta:
                self.meta[key] = attrs["content"].strip()
        elif tag in _BLOCK_TAGS and not self._skip:
            self._flush()
            self._block, self._block_tag = [], tag
        elif tag == "br" and self._block is not None:
            self._block.append(" ")

    def handle_endtag(self, tag):
        if tag in _SKIP_TAGS and self._skip:
            self._skip -= 1
        elif tag == "title":
            self._in_title = False
        elif tag == self._block_tag:
            self._flush()

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        elif not self._skip and self._block is not None:
            self._block.append(data)

    def _flush(self):
        if self._block is not None:
            text = _squash("".join(self._block))
            if text:
                if self._block_tag == "h1" and not self.h1:
                    self.h1 = text
                elif self._block_tag != "h1":
                    self.blocks.append(text)
        # A feed description is a fragment whose text may stand outside any block.
        self._block, self._block_tag = ([], "div") if self.loose else (None, None)

    def close(self):
        super().close()
        self._flush()


def _squash(text):
    return re.sub(r"\s+", " ", text).strip()


def html_to_text(fragment):
    """Visible text of an HTML fragment (feed descriptions), one paragraph per line."""
    if not fragment:
        return ""
    if "<" not in fragment:
        return _squash(html.unescape(fragment))
    reader = _PageReader(loose=True)
    reader._block, reader._block_tag = [], "div"
    reader.feed(fragment)
    reader.close()
    parts = ([reader.h1] if reader.h1 else []) + reader.blocks
    return "\n\n".join(parts)


def summarize(text):
    flat = _squash(text)
    if len(flat) <= SUMMARY_CHARS:
        return flat
    cut = flat[:SUMMARY_CHARS].rsplit(" ", 1)[0]
    return cut.rstrip(",.;:") + "…"


def decode_body(body, charset):
    """A document's text in its declared charset; an unknown or unusable charset falls back to
    UTF-8, and bytes that do not decode become U+FFFD."""
    if charset:
        try:
            return body.decode(charset, errors="replace")
        except (LookupError, ValueError):
            pass
    return body.decode("utf-8", errors="replace")


def read_page(body, charset, url):
    """Title, author, date, summary and paragraph text of an HTML page."""
    reader = _PageReader()
    try:
        reader.feed(decode_body(body, charset))
        reader.close()
    except Exception as exc:  # html.parser is lenient; anything left is a broken document
        raise FetchError(f"Could not read the page at {url}: {exc}") from None
    text = "\n\n".join(reader.blocks)
    if not text.strip():
        raise FetchError(f"No readable text found at {url}")
    title = (reader.meta.get("og:title") or reader.h1 or _squash(reader.title)
             or urllib.parse.urlsplit(url).hostname or url)
    article = {
        "title": title,
        "url": url,
        "text": text,
        "summary": reader.meta.get("description") or reader.meta.get("og:description") or summarize(text),
    }
    author = reader.meta.get("author") or reader.meta.get("article:author")
    if author:
        article["author"] = author
    published = _normalise_date(reader.meta.get("article:published_time") or reader.meta.get("date"))
    if published:
        article["published"] = published
    return article


# --- Feeds ------------------------------------------------------------------------

def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def _child(element, *names):
    for child in element:
        if _local(child.tag) in names:
            return child
    return None


def _child_text(element, *names):
    for name in names:
        child = _child(element, name)
        if child is not None:
            text = "".join(child.itertext()).strip()
            if text:
                return text
    return ""


def _normalise_date(value):
    """An RFC 822 or ISO 8601 date as YYYY-MM-DDTHH:MM:SS in UTC; None when unreadable."""
    if not value:
        return None
    value = value.strip()
    moment = None
    try:
        moment = email.utils.parsedate_to_datetime(value)
    except (TypeError, ValueError, IndexError):
        try:
            moment = datetime.datetime.fromisoformat(value.replace("Z", "+00:00"))
        except ValueError:
            return None
    if moment is None:
        return None
    if moment.tzinfo is not None:
        try:
            moment = moment.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        except OverflowError:
            return None
    return moment.strftime("%Y-%m-%dT%H:%M:%S")


def looks_like_feed(body, content_type):
    if content_type in ("application/rss+xml", "application/atom+xml", "application/rdf+xml"):
        return True
    if content_type in ("text/html", "application/xhtml+xml"):
        return False
    head = body[:1024].lstrip().lower()
    return head.startswith(b"<?xml") or head.startswith(b"<rss") or head.startswith(b"<feed") \
        or head.startswith(b"<rdf:rdf")


def read_feed(body, url):
    """The feed's title and its items as article records (newest first, as listed)."""
    try:
        root = ET.fromstring(body)
    except ET.ParseError as exc:
        raise FetchError(f"The feed at {url} is not valid XML ({exc})") from None
    kind = _local(root.tag)
    items = []
    if kind == "rss":
        channel = _child(root, "channel")
        if channel is None:
            raise FetchError(f"The feed at {url} has no channel")
        feed_title = _child_text(channel, "title")
        entries = [e for e in channel if _local(e.tag) == "item"]
    elif kind == "RDF":
        channel = _child(root, "channel")
        feed_title = _child_text(channel, "title") if channel is not None else ""
        entries = [e for e in root if _local(e.tag) == "item"]
    elif kind == "feed":
        feed_title = _child_text(root, "title")
        entries = [e for e in root if _local(e.tag) == "entry"]
    else:
        raise FetchError(f"The document at {url} is not an RSS or Atom feed")

    for entry in entries:
        if kind == "feed":
            link = ""
            for candidate in entry:
                if _local(candidate.tag) == "link" and candidate.get("rel", "alternate") == "alternate":
                    link = candidate.get("href", "").strip()
                    break
            body_html = _child_text(entry, "content") or _child_text(entry, "summary")
            summary_html = _child_text(entry, "summary")
            author_el = _child(entry, "author")
            author = _child_text(author_el, "name") if author_el is not None else ""
            published = _child_text(entry, "published", "updated")
            guid = _child_text(entry, "id")
        else:
            link = _child_text(entry, "link")
            body_html = _child_text(entry, "encoded") or _child_text(entry, "description")
            summary_html = _child_text(entry, "description")
            author = _child_text(entry, "creator", "author")
            published = _child_text(entry, "pubDate", "date")
            guid = _child_text(entry, "guid")
        title = _squash(html.unescape(_child_text(entry, "title")))
        if link:
            link = urllib.parse.urljoin(url, link)
        text = html_to_text(body_html)
        if not title and not text:
            continue
        article = {
            "title": title or summarize(text)[:80],
            "text": text or title,
            "summary": summarize(html_to_text(summary_html) or text),
            "guid": guid or link or title,
        }
        if link:
            article["url"] = link
        if author:
            article["author"] = _squash(author)
        date = _normalise_date(published)
        if date:
            article["published"] = date
        items.append(article)
    return {"title": _squash(feed_title), "items": items}
