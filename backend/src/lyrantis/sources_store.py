"""Article sources (DATA_DIR/sources/sources.json) and their articles
(DATA_DIR/articles/articles.json)."""

import math
import urllib.parse
import uuid

from . import feeds, jsonstore
from .errors import NOT_FOUND, SERVER_ERROR, RpcError

SOURCE_TYPES = ("rss", "url", "text")
DEFAULT_REFRESH_MINUTES = 60
MAX_ITEMS_PER_FETCH = 50
WORDS_PER_CHUNK = 250

# Well-known public feeds offered by category.
DEFAULT_FEEDS = {
    "tech": [
        {"name": "Ars Technica", "url": "https://feeds.arstechnica.com/arstechnica/index"},
        {"name": "The Verge", "url": "https://www.theverge.com/rss/index.xml"},
        {"name": "Hacker News", "url": "https://news.ycombinator.com/rss"},
        {"name": "Wired", "url": "https://www.wired.com/feed/rss"},
    ],
    "world": [
        {"name": "BBC World", "url": "https://feeds.bbci.co.uk/news/world/rss.xml"},
        {"name": "NPR News", "url": "https://feeds.npr.org/1001/rss.xml"},
        {"name": "Al Jazeera", "url": "https://www.aljazeera.com/xml/rss/all.xml"},
    ],
    "science": [
        {"name": "NASA", "url": "https://www.nasa.gov/news-release/feed/"},
        {"name": "ScienceDaily", "url": "https://www.sciencedaily.com/rss/all.xml"},
        {"name": "Nature", "url": "https://www.nature.com/nature.rss"},
    ],
    "business": [
        {"name": "BBC Business", "url": "https://feeds.bbci.co.uk/news/business/rss.xml"},
        {"name": "NPR Business", "url": "https://feeds.npr.org/1006/rss.xml"},
    ],
    "culture": [
        {"name": "NPR Music", "url": "https://feeds.npr.org/1039/rss.xml"},
        {"name": "BBC Entertainment & Arts",
         "url": "https://feeds.bbci.co.uk/news/entertainment_and_arts/rss.xml"},
    ],
}


def sources_path(data_dir):
    return data_dir / "sources" / "sources.json"


def articles_path(data_dir):
    return data_dir / "articles" / "articles.json"


def _lock(data_dir):
    # One lock guards both files: every change of a source touches its articles too.
    return jsonstore.lock_for(sources_path(data_dir))


def _load(data_dir):
    sources = jsonstore.read_json(sources_path(data_dir), {"sources": []}).get("sources")
    articles = jsonstore.read_json(articles_path(data_dir), {"articles": []}).get("articles")
    sources = [s for s in sources if isinstance(s, dict) and isinstance(s.get("id"), str)] \
        if isinstance(sources, list) else []
    articles = [a for a in articles if isinstance(a, dict) and isinstance(a.get("id"), str)] \
        if isinstance(articles, list) else []
    return sources, articles


def _save_sources(data_dir, sources):
    jsonstore.write_json(sources_path(data_dir), {"sources": sources})


def _save_articles(data_dir, articles):
    jsonstore.write_json(articles_path(data_dir), {"articles": articles})


def _whole(value, fallback=0):
    return int(value) if isinstance(value, (int, float)) and not isinstance(value, bool) \
        and math.isfinite(value) else fallback


def source_info(source, articles):
    """A stored source as the application reads it."""
    info = {
        "id": source["id"],
        "source_type": str(source.get("source_type", "rss")),
        "name": str(source.get("name", "")),
        "category": str(source.get("category", "custom")),
        "refresh_interval": _whole(source.get("refresh_interval"), DEFAULT_REFRESH_MINUTES),
        "enabled": source.get("enabled") is not False,
        "article_count": sum(1 for a in articles if a.get("source_id") == source["id"]),
        "created_at": str(source.get("created_at", "")),
    }
    if isinstance(source.get("url"), str) and source["url"]:
        info["url"] = source["url"]
    if isinstance(source.get("last_fetched"), str) and source["last_fetched"]:
        info["last_fetched"] = source["last_fetched"]
    return info


def article_info(article):
    """A stored article as the application reads it (without its text)."""
    info = {
        "id": article["id"],
        "source_id": str(article.get("source_id", "")),
        "title": str(article.get("title", "")),
        "fetched_at": str(article.get("fetched_at", "")),
        "category": str(article.get("category", "custom")),
        "source_name": str(article.get("source_name", "")),
        "word_count": _whole(article.get("word_count")),
    }
    for key in ("url", "author", "published", "summary"):
        if isinstance(article.get(key), str) and article[key]:
            info[key] = article[key]
    return info


def _new_id(prefix):
    return f"{prefix}-{uuid.uuid4().hex[:16]}"


def _make_article(fields, source, category):
    text = fields.get("text", "")
    return {
        "id": _new_id("art"),
        "title": fields.get("title", "") or "Untitled",
        "url": fields.get("url", ""),
        "author": fields.get("author", ""),
        "published": fields.get("published", ""),
        "summary": fields.get("summary", ""),
        "category": category,
        "source_id": source["id"],
        "source_name": source["name"],
        "fetched_at": jsonstore.utc_now(),
        "word_count": len(text.split()),
        "text": text,
        "guid": fields.get("guid") or fields.get("url") or "",
    }


def _new_source(source_type, name, category, refresh_interval, url=None, enabled=True):
    source = {
        "id": _new_id("src"),
        "source_type": source_type,
        "name": name,
        "category": category,
        "refresh_interval": refresh_interval,
        "enabled": enabled,
        "created_at": jsonstore.utc_now(),
    }
    if url:
        source["url"] = url
    return source


# --- Sources --------------------------------------------------------------------

def list_sources(data_dir):
    sources, articles = _load(data_dir)
    return [source_info(s, articles) for s in sources]


def add_source(data_dir, source_type, name, category, refresh_interval, url):
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        for existing in sources:
            if (existing.get("source_type") == source_type and existing.get("url") == url
                    and existing.get("category") == category and url):
                return source_info(existing, articles)
        source = _new_source(source_type, name, category, refresh_interval, url)
        sources.append(source)
        _save_sources(data_dir, sources)
        return source_info(source, articles)


def _find(sources, source_id):
    for source in sources:
        if source["id"] == source_id:
            return source
    raise RpcError(NOT_FOUND, "Source not found", detail=f"No source has the id {source_id}.",
                   fix="Reload the list of sources.")


def update_source(data_dir, source_id, changes):
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        source = _find(sources, source_id)
        source.update(changes)
        if "name" in changes or "category" in changes:
            for article in articles:
                if article.get("source_id") == source_id:
                    if "name" in changes:
                        article["source_name"] = changes["name"]
                    if "category" in changes:
                        article["category"] = changes["category"]
            _save_articles(data_dir, articles)
        _save_sources(data_dir, sources)
        return source_info(source, articles)


def remove_source(data_dir, source_id):
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        _find(sources, source_id)
        kept = [a for a in articles if a.get("source_id") != source_id]
        _save_sources(data_dir, [s for s in sources if s["id"] != source_id])
        if len(kept) != len(articles):
            _save_articles(data_dir, kept)
        return {"status": "ok", "removed_articles": len(articles) - len(kept)}


def status(data_dir):
    sources, articles = _load(data_dir)
    categories = sorted({str(a.get("category")) for a in articles if a.get("category")})
    chunks = sum(max(1, math.ceil(_whole(a.get("word_count")) / WORDS_PER_CHUNK)) for a in articles)
    return {"total_sources": len(sources), "total_articles": len(articles),
            "total_chunks": chunks, "categories": categories}


def article_count(data_dir):
    return len(_load(data_dir)[1])


# --- Fetching -------------------------------------------------------------------

def _identity(article):
    """What tells a stored article of a feed from the others: its guid (articles stored without
    one by earlier versions: their address)."""
    for key in ("guid", "url"):
        if isinstance(article.get(key), str) and article[key]:
            return article[key]
    return None


def _merge_items(articles, source, items):
    """Adds the feed items the source does not hold yet, told apart by their guid alone (two
    items with one address are two articles); returns how many were new."""
    seen = {_identity(a) for a in articles if a.get("source_id") == source["id"]}
    added = 0
    for item in items[:MAX_ITEMS_PER_FETCH]:
        if item["guid"] in seen:
            continue
        seen.add(item["guid"])
        articles.append(_make_article(item, source, source.get("category", "custom")))
        added += 1
    return added


def refresh_all(ctx):
    """Fetches every enabled feed. Returns {source id: new articles}, plus "failed"
    {source id: reason} when some fetches failed; fails as a whole only when all did."""
    data_dir = ctx.data_dir
    sources, _ = _load(data_dir)
    feeds_to_fetch = [s for s in sources if s.get("source_type") == "rss" and s.get("enabled") is not False
                      and isinstance(s.get("url"), str)]
    total = len(feeds_to_fetch)
    ctx.progress("starting", 2, f"Refreshing {total} feeds..." if total else "No feeds to refresh")
    outcomes = []
    for number, source in enumerate(feeds_to_fetch, start=1):
        ctx.progress("fetching", 5 + 85.0 * (number - 1) / total,
                     f"Fetching {source.get('name', source['url'])} ({number}/{total})")
        try:
            body, content_type, charset, final_url = feeds.fetch(source["url"])
            parsed = feeds.read_feed(body, final_url, content_type, charset)
            outcomes.append((source["id"], parsed["items"], None))
        except feeds.FetchError as exc:
            ctx.log(f"Refresh failed for {source.get('name', source['id'])}: {exc}")
            outcomes.append((source["id"], None, str(exc)))

    result, failed = {}, {}
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        by_id = {s["id"]: s for s in sources}
        now = jsonstore.utc_now()
        for source_id, items, error in outcomes:
            source = by_id.get(source_id)
            if source is None:
                continue  # removed while it was being fetched
            if error is not None:
                failed[source_id] = error
                source["last_error"] = error
                continue
            result[source_id] = _merge_items(articles, source, items)
            source["last_fetched"] = now
            source.pop("last_error", None)
        if outcomes:
            _save_articles(data_dir, articles)
            _save_sources(data_dir, sources)

    new = sum(result.values())
    if failed and not result:
        ctx.progress("failed", 100, f"All {len(failed)} feeds failed")
        names = {s["id"]: s.get("name") or s.get("url") or s["id"] for s in feeds_to_fetch}
        reasons = [f"{names.get(source_id, source_id)}: {reason}" for source_id, reason in failed.items()]
        raise RpcError(SERVER_ERROR, "Could not refresh any source",
                       detail="; ".join(reasons[:3]) + (f" (and {len(reasons) - 3} more)" if len(reasons) > 3 else ""),
                       fix="Check the feed addresses and the network connection, then try again.")
    message = f"{new} new articles"
    if failed:
        message += f", {len(failed)} of {total} feeds failed"
        result["failed"] = failed
    ctx.progress("complete", 100, message)
    return result


def _fetch_error(exc):
    return RpcError(SERVER_ERROR, "Could not add the address", detail=str(exc),
                    fix="Check the address and the network connection, then try again.")


def add_url_article(ctx, url, category):
    """Fetches a web page (or a feed) and stores it as an article of its own source."""
    data_dir = ctx.data_dir
    ctx.progress("fetching", 10, f"Fetching {url}...")
    try:
        body, content_type, charset, final_url = feeds.fetch(url)
        ctx.progress("reading", 50, "Reading the content...")
        if feeds.looks_like_feed(body, content_type):
            parsed = feeds.read_feed(body, final_url, content_type, charset)
            if not parsed["items"]:
                raise feeds.FetchError(f"The feed at {url} holds no articles")
            return _store_feed(ctx, url, category, parsed)
        if content_type in feeds.PAGE_TYPES + ("",):
            page = feeds.read_page(body, charset, final_url)
        elif content_type == "text/plain":
            text = feeds.decode_body(body, charset)
            if not text.strip():
                raise feeds.FetchError(f"No readable text found at {url}")
            name = urllib.parse.unquote(urllib.parse.urlsplit(final_url).path.rsplit("/", 1)[-1])
            page = {"title": name or final_url, "url": final_url, "text": text.strip(),
                    "summary": feeds.summarize(text)}
        else:
            raise feeds.FetchError(f"The address does not point to a web page ({content_type})")
    except feeds.FetchError as exc:
        ctx.log(f"Adding address failed: {exc}")
        raise _fetch_error(exc) from None

    ctx.progress("saving", 85, "Saving the article...")
    page["url"] = url
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        source = next((s for s in sources if s.get("source_type") == "url" and s.get("url") == url), None)
        if source is None:
            source = _new_source("url", page["title"], category, DEFAULT_REFRESH_MINUTES, url)
            sources.append(source)
        else:
            source["category"] = category
        source["last_fetched"] = jsonstore.utc_now()
        article = _make_article(page, source, category)
        old = next((a for a in articles if a.get("source_id") == source["id"] and a.get("url") == url), None)
        if old is not None:
            article["id"] = old["id"]
            articles[articles.index(old)] = article
        else:
            articles.append(article)
        _save_articles(data_dir, articles)
        _save_sources(data_dir, sources)
    ctx.progress("complete", 100, f"Added: {article['title']}")
    return article_info(article)


def _store_feed(ctx, url, category, parsed):
    data_dir = ctx.data_dir
    ctx.progress("saving", 85, f"Saving {len(parsed['items'])} articles from the feed...")
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        source = next((s for s in sources if s.get("source_type") == "rss" and s.get("url") == url), None)
        if source is None:
            source = _new_source("rss", parsed["title"] or url, category, DEFAULT_REFRESH_MINUTES, url)
            sources.append(source)
        _merge_items(articles, source, parsed["items"])
        source["last_fetched"] = jsonstore.utc_now()
        newest = parsed["items"][0]["guid"]
        article = next((a for a in articles if a.get("source_id") == source["id"] and _identity(a) == newest), None)
        if article is None:
            raise RpcError(SERVER_ERROR, "Could not add the address",
                           detail=f"The feed at {url} could not be stored.")
        _save_articles(data_dir, articles)
        _save_sources(data_dir, sources)
    ctx.progress("complete", 100, f"Added feed: {source['name']}")
    return article_info(article)


def add_text_article(data_dir, text, title, category):
    with _lock(data_dir):
        sources, articles = _load(data_dir)
        source = _new_source("text", title, category, DEFAULT_REFRESH_MINUTES)
        article = _make_article({"title": title, "text": text.strip(), "summary": feeds.summarize(text)},
                                source, category)
        sources.append(source)
        articles.append(article)
        _save_articles(data_dir, articles)
        _save_sources(data_dir, sources)
    return article_info(article)
