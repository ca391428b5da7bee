"""Fetching web pages and feeds over HTTP(S) and reading them into article records: feeds with
feedparser (every RSS and Atom version, encodings, xml:base, base64 and HTML content, dates),
pages with readability (the article without navigation, comments and related boxes), HTML to
text with a block-aware walk over lxml's tree (blocks, list items, table rows and <br> on lines
of their own, cells apart)."""

import datetime
import email.utils
import hashlib
import io
import re
import time
import urllib.parse
import warnings

from lyrantis import charsets, webfetch

MAX_BYTES = webfetch.MAX_BYTES
USER_AGENT = "Lyrantis/1.0 (article fetcher)"
SUMMARY_CHARS = 280

FetchError = webfetch.FetchError

FEED_TYPES = ("application/rss+xml", "application/atom+xml", "application/rdf+xml")
PAGE_TYPES = ("text/html", "application/xhtml+xml")


def fetch(url, timeout=None):
    """GETs the address within the time limit as a whole; returns (body bytes, content type, charset, final url)."""
    response = webfetch.request(url, headers={
        "User-Agent": USER_AGENT,
        "Accept": "application/rss+xml, application/atom+xml, application/xml, text/xml, text/html;q=0.9, */*;q=0.5",
    }, timeout=timeout, max_bytes=MAX_BYTES)
    return response.body, response.content_type, response.charset, response.url


# --- HTML to text ----------------------------------------------------------------

_SKIP_TAGS = {"script", "style", "noscript", "template", "svg", "head", "title", "iframe", "object", "select",
              "button"}
_BLOCK_TAGS = {"p", "div", "section", "article", "main", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl",
               "blockquote", "pre", "table", "figure", "figcaption", "hr", "address", "details", "caption", "center",
               "header", "footer", "aside", "nav", "form", "fieldset"}
_LINE_TAGS = {"br", "li", "tr", "dt", "dd", "summary"}
_CELL_TAGS = {"td", "th"}
_CELL = "\x1f"
_PARAGRAPH = "\x1e"
_BREAKS = dict([(tag, _PARAGRAPH) for tag in _BLOCK_TAGS] + [(tag, "\n") for tag in _LINE_TAGS - {"br"}]
               + [(tag, _CELL) for tag in _CELL_TAGS])
# Page parts that are never the article.
_CHROME = ("//nav | //aside | //footer | //form | //script | //style | //noscript | //template"
           " | //*[@role='navigation' or @role='complementary' or @role='contentinfo' or @role='banner']")


def _squash(text):
    return re.sub(r"\s+", " ", text).strip()


_HEADINGS = ("h1", "h2", "h3", "h4", "h5", "h6")


def _title_text(element):
    """An element's text as a title: runs of ASCII blanks as one space (an ideographic space is kept)."""
    return re.sub(r"[ \t\n\r\f]+", " ", element.text_content()).strip(" \t\n\r\f")


def _flat(text):
    """Whitespace runs of a text node as single spaces (ends kept)."""
    return re.sub(r"\s+", " ", text) if text else ""


def _tree_text(root):
    """Visible text under an lxml element: paragraphs apart by a blank line, lines within them by a
    newline, table cells by " | ". Walked without recursion, so no nesting depth is too deep."""
    parts = []
    stack = [(root, False)]
    while stack:
        element, ended = stack.pop()
        tag = element.tag.lower() if isinstance(element.tag, str) else None  # None: comments and the like
        if ended:
            parts.append(_BREAKS.get(tag, ""))
            if element is not root:
                parts.append(_flat(element.tail))
            continue
        if tag is None or tag in _SKIP_TAGS:
            parts.append(_flat(element.tail))
            continue
        parts.append(_BREAKS.get(tag, "") if tag != "br" else "\n")
        parts.append(_flat(element.text))
        stack.append((element, True))
        stack.extend((child, False) for child in reversed(element))
    paragraphs = []
    for block in "".join(parts).split(_PARAGRAPH):
        lines = [" | ".join(c for c in (cell.strip() for cell in line.split(_CELL)) if c) for line in block.split("\n")]
        lines = [line for line in lines if line]
        if lines:
            paragraphs.append("\n".join(lines))
    return "\n\n".join(paragraphs)


def _without_declaration(text):
    """lxml refuses a str that starts with an XML declaration naming an encoding."""
    stripped = text.lstrip("\ufeff \t\r\n")
    if stripped.startswith("<?xml"):
        end = stripped.find("?>")
        return stripped[end + 2:] if end >= 0 else ""
    return text


# Numeric references to 128-159 name windows-1252 characters in HTML (&#147; is a left double quote).
_C1_REFERENCE = re.compile(r"&#(?:[xX]0*([89][0-9a-fA-F])|0*(12[89]|1[34][0-9]|15[0-9]))(;?)")


def _c1_reference(match):
    number = int(match.group(1), 16) if match.group(1) else int(match.group(2))
    character = bytes([number]).decode("cp1252", errors="ignore")
    return character if character else match.group(0)


def browser_references(html):
    """The HTML with its numeric references to 128-159 read as browsers read them (windows-1252)."""
    return _C1_REFERENCE.sub(_c1_reference, html) if "&#" in html else html


def html_to_text(fragment):
    """Visible text of an HTML fragment (feed content, titles): block-aware, as _tree_text."""
    if not fragment or not fragment.strip():
        return ""
    import lxml.html
    from lxml import etree
    if "<" not in fragment and "&" not in fragment:
        return _squash(fragment)
    try:
        root = lxml.html.fragment_fromstring(browser_references(_without_declaration(fragment)), create_parent="div")
    except (etree.ParserError, ValueError):
        return _squash(fragment)
    return _tree_text(root)


def summarize(text):
    flat = _squash(text)
    if len(flat) <= SUMMARY_CHARS:
        return flat
    cut = flat[:SUMMARY_CHARS].rsplit(" ", 1)[0]
    return cut.rstrip(",.;:") + "…"


def decode_body(body, charset):
    """A text document as browsers decode it: a byte order mark, else the declared charset (labels
    as browsers read them; one no browser knows is ignored), else UTF-8 when it is valid, else a
    detector's guess. Bytes that do not decode become U+FFFD."""
    return charsets.document_text(body, charset, html=False)[0]


def _page_source(body, charset):
    """An HTML page as browsers decode it: as decode_body, with a <meta> charset of the head
    before the guess."""
    return charsets.document_text(body, charset, html=True)[0]


def read_page(body, charset, url):
    """Title, author, date, summary and the article's text of an HTML page."""
    import lxml.html
    from lxml import etree
    from lyrantis.readable import PLAIN_CONTAINERS, ArticleDocument
    try:
        tree = lxml.html.document_fromstring(browser_references(_without_declaration(_page_source(body, charset))))
    except (etree.ParserError, ValueError):
        raise FetchError(f"No readable text found at {url}") from None
    meta = {}
    for element in tree.iter("meta"):
        key = (element.get("property") or element.get("name") or "").strip().lower()
        if key and key not in meta and element.get("content"):
            meta[key] = _squash(element.get("content"))
    heading = next((_title_text(h) for h in tree.iter("h1") if _title_text(h)), "")
    page_title = next((_title_text(t) for t in tree.iter("title")), "")
    for element in tree.xpath(_CHROME):
        if element.getparent() is not None:
            element.drop_tree()
    if not (meta.get("og:title") or heading or page_title):
        heading = next((_title_text(h) for h in tree.iter(*_HEADINGS) if _title_text(h)), "")
    for element in tree.iter(*PLAIN_CONTAINERS):
        element.tag = "div"
    try:
        document = ArticleDocument(lxml.html.tostring(tree, encoding="unicode"), url=url)
        text = html_to_text(document.summary(html_partial=True))
    except Exception as exc:  # readability gives up on some documents with its own exception types
        raise FetchError(f"Could not read the page at {url}: {exc or type(exc).__name__}") from None
    title = meta.get("og:title") or heading or page_title or urllib.parse.urlsplit(url).hostname or url
    paragraphs = text.split("\n\n")
    if paragraphs and _squash(paragraphs[0]) in (_squash(heading), _squash(title)):
        text = "\n\n".join(paragraphs[1:])
    if not text.strip():
        raise FetchError(f"No readable text found at {url}")
    article = {
        "title": title,
        "url": url,
        "text": text,
        "summary": meta.get("description") or meta.get("og:description") or summarize(text),
    }
    author = meta.get("author") or meta.get("article:author")
    if author:
        article["author"] = author
    published = _normalise_date(meta.get("article:published_time") or meta.get("date"))
    if published:
        article["published"] = published
    return article


# --- Feeds ------------------------------------------------------------------------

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
    if content_type in FEED_TYPES:
        return True
    if content_type in PAGE_TYPES:
        return False
    head = body[:4096]
    for mark in (b"\xef\xbb\xbf",):
        if head.startswith(mark):
            head = head[len(mark):]
    # Past blank lines, comments, the XML declaration, processing instructions and a doctype.
    while True:
        head = head.lstrip()
        closing = next((end for start, end in ((b"<?", b"?>"), (b"<!--", b"-->"), (b"<!doctype", b">"))
                        if head[:len(start)].lower() == start), None)
        if closing is None:
            break
        cut = head.find(closing)
        if cut < 0:
            return False
        head = head[cut + len(closing):]
    head = head.lower()
    return head.startswith(b"<rss") or head.startswith(b"<feed") or head.startswith(b"<rdf:rdf")


def _text_of(entry, key):
    """A feedparser text construct as plain text (HTML ones through html_to_text)."""
    value = entry.get(key) or ""
    detail = entry.get(key + "_detail") or {}
    if "html" in (detail.get("type") or "") or "<" in value or "&" in value:
        return html_to_text(value)
    return _squash(value)


def _body_of(entry):
    """The fullest content of an entry as text: its content elements, else its summary."""
    best = ""
    for content in entry.get("content") or []:
        value = content.get("value") or ""
        text = html_to_text(value) if "html" in (content.get("type") or "html") else _squash(value)
        if len(text) > len(best):
            best = text
    return best or _text_of(entry, "summary")


def _media_of(entry):
    """Addresses of an entry's enclosures and images."""
    found = [link.get("href") for link in entry.get("enclosures") or []]
    found += [media.get("url") for key in ("media_content", "media_thumbnail") for media in entry.get(key) or []]
    image = entry.get("image")
    if isinstance(image, dict):
        found.append(image.get("href") or image.get("url"))
    return [address for address in found if isinstance(address, str) and address.strip()]


def _published(entry):
    for key in ("published_parsed", "updated_parsed", "created_parsed"):
        moment = entry.get(key)
        if moment:
            try:
                return time.strftime("%Y-%m-%dT%H:%M:%S", moment)
            except (TypeError, ValueError, OverflowError):
                pass
    return None


def _digest(*parts):
    return hashlib.sha256("\x00".join(parts).encode("utf-8", errors="replace")).hexdigest()[:24]


def read_feed(body, url, content_type=None, charset=None):
    """The feed's title and its items as article records (in feed order). Each item has a "guid":
    its id, else its link, else its first enclosure or image, else a hash of its content; items
    that share an id but differ get the id with a hash of their content."""
    with warnings.catch_warnings():  # feedparser 6.0 imports the deprecated cgi module
        warnings.simplefilter("ignore", DeprecationWarning)
        import feedparser
    # No content-location: ids stay as the feed writes them (feedparser would resolve them like
    # links), so they match the ones stored before; links are resolved against the address below.
    headers = {}
    if content_type:
        headers["content-type"] = content_type + (f"; charset={charset}" if charset else "")
    try:
        # A file object, never the bytes themselves: feedparser would take a string for a path or address.
        parsed = feedparser.parse(io.BytesIO(body), response_headers=headers)
    except Exception as exc:  # a third-party parser on outside input
        raise FetchError(f"Could not read the feed at {url} ({type(exc).__name__})") from None
    items, seen = [], {}
    for entry in parsed.entries:
        title = _text_of(entry, "title")
        text = _body_of(entry)
        link = (entry.get("link") or "").strip()
        if entry.get("guidislink") and urllib.parse.urlsplit(link).scheme.lower() not in webfetch.WEB_SCHEMES:
            link = ""  # a guid that is no web address is no link
        elif link and urllib.parse.urlsplit(urllib.parse.urljoin(url, link)).scheme.lower() not in webfetch.WEB_SCHEMES:
            link = ""  # only a web address is an article's link (no file:, javascript: or data: links)
        media = _media_of(entry)
        if not (title or text or link or media):
            continue
        digest = _digest(title, text, link, *media)
        guid = (entry.get("id") or "").strip() or link or (media[0] if media else "") or "sha256:" + digest
        if guid in seen:
            if seen[guid] == digest:
                continue  # the same item listed twice
            guid = f"{guid}#{digest}"
        seen[guid] = digest
        article = {
            "title": title or summarize(text)[:80] or _name_of(link or media[0]),
            "text": text or title or "\n".join([link] + media).strip(),
            "summary": summarize(_text_of(entry, "summary") or text or title),
            "guid": guid,
        }
        if link:
            article["url"] = urllib.parse.urljoin(url, link)
        author = _squash(entry.get("author") or "")
        if author:
            article["author"] = author
        published = _published(entry)
        if published:
            article["published"] = published
        items.append(article)
    if not items:
        if parsed.get("bozo") and not isinstance(parsed.get("bozo_exception"), feedparser.CharacterEncodingOverride):
            raise FetchError(f"The feed at {url} is not valid XML ({parsed.get('bozo_exception')})")
        if not parsed.get("version"):
            raise FetchError(f"The document at {url} is not an RSS or Atom feed")
    return {"title": _text_of(parsed.feed, "title"), "items": items}


def _name_of(address):
    path = urllib.parse.urlsplit(address).path.rstrip("/")
    return urllib.parse.unquote(path.rsplit("/", 1)[-1]) or address
