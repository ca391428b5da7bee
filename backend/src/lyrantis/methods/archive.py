"""Message archive: import into the conversation index, graph analysis, contacts and previews."""

from .. import archive_store, knowledge
from .. import params as check


def auto_ingest(params, ctx):
    check.params_object(params)
    return archive_store.ingest(ctx, only_new=True)


def ingest(params, ctx):
    p = check.params_object(params)
    contact = check.member_text(p, "contact", required=False, max_length=320)
    since = check.since_date(p, "since")
    limit = check.integer(p, "limit", required=False, minimum=1, maximum=10_000_000)
    return archive_store.ingest(ctx, contact=contact or None, since=since, limit=limit)


def analyze(params, ctx):
    p = check.params_object(params)
    force = check.member_flag(p, "force", required=False) or False
    since = check.since_date(p, "since")
    return knowledge.analyze(ctx, force=force, since=since)


def list_contacts(params, ctx):
    check.params_object(params)
    return archive_store.contacts(ctx.data_dir)


def preview_conversations(params, ctx):
    p = check.params_object(params)
    limit = check.integer(p, "limit", minimum=1, maximum=1000)
    person = check.member_text(p, "person", required=False, max_length=320)
    return archive_store.previews(ctx.data_dir, person, limit)


METHODS = {
    "auto_ingest": auto_ingest,
    "ingest": ingest,
    "analyze": analyze,
    "list_contacts": list_contacts,
    "preview_conversations": preview_conversations,
}
