"""Article sources: feeds, single pages and pasted texts, and their articles."""

import copy

from .. import sources_store
from .. import params as check
from ..errors import invalid_params

MAX_NAME = 300
MAX_CATEGORY = 60
MAX_PASTED_CHARS = 2_000_000
REFRESH_RANGE = (1, 10_080)  # one minute to one week


def _category(p):
    return check.member_text(p, "category", allow_empty=False, max_length=MAX_CATEGORY)


def list_sources(params, ctx):
    check.params_object(params)
    return sources_store.list_sources(ctx.data_dir)


def add_source(params, ctx):
    p = check.params_object(params)
    source_type = check.member_text(p, "type")
    if source_type not in sources_store.SOURCE_TYPES:
        raise invalid_params('"type" must be one of ' + ", ".join(sources_store.SOURCE_TYPES))
    name = check.member_text(p, "name", allow_empty=False, max_length=MAX_NAME)
    category = _category(p)
    refresh = check.integer(p, "refresh_interval", minimum=REFRESH_RANGE[0], maximum=REFRESH_RANGE[1])
    url = p.get("url")
    if url is None:
        if source_type != "text":
            raise invalid_params(f'"url" is required for a source of type "{source_type}"')
    else:
        url = check.web_address(url)
    return sources_store.add_source(ctx.data_dir, source_type, name, category, refresh, url)


def update_source(params, ctx):
    p = check.params_object(params)
    source_id = check.identifier(p, "source_id")
    changes = {}
    name = check.member_text(p, "name", required=False, max_length=MAX_NAME)
    if name is not None:
        if name == "":
            raise invalid_params('"name" must not be empty')
        changes["name"] = name
    category = check.member_text(p, "category", required=False, allow_empty=False, max_length=MAX_CATEGORY)
    if category is not None:
        changes["category"] = category
    refresh = check.integer(p, "refresh_interval", required=False,
                            minimum=REFRESH_RANGE[0], maximum=REFRESH_RANGE[1])
    if refresh is not None:
        changes["refresh_interval"] = refresh
    enabled = check.member_flag(p, "enabled", required=False)
    if enabled is not None:
        changes["enabled"] = enabled
    return sources_store.update_source(ctx.data_dir, source_id, changes)


def remove_source(params, ctx):
    p = check.params_object(params)
    return sources_store.remove_source(ctx.data_dir, check.identifier(p, "source_id"))


def get_source_status(params, ctx):
    check.params_object(params)
    return sources_store.status(ctx.data_dir)


def get_default_feeds(params, ctx):
    check.params_object(params)
    return copy.deepcopy(sources_store.DEFAULT_FEEDS)


def refresh_all_sources(params, ctx):
    check.params_object(params)
    return sources_store.refresh_all(ctx)


def add_url_article(params, ctx):
    p = check.params_object(params)
    url = check.web_address(p.get("url"))
    category = _category(p)
    return sources_store.add_url_article(ctx, url, category)


def add_text_article(params, ctx):
    p = check.params_object(params)
    text = check.member_text(p, "text", allow_empty=False, max_length=MAX_PASTED_CHARS)
    title = check.member_text(p, "title", required=False, max_length=MAX_NAME) or ""
    category = _category(p)
    return sources_store.add_text_article(ctx.data_dir, text, title.strip() or "Pasted Text", category)


METHODS = {
    "list_sources": list_sources,
    "add_source": add_source,
    "update_source": update_source,
    "remove_source": remove_source,
    "get_source_status": get_source_status,
    "get_default_feeds": get_default_feeds,
    "refresh_all_sources": refresh_all_sources,
    "add_url_article": add_url_article,
    "add_text_article": add_text_article,
}
