"""The conversation index: the message archive cut into chunks, stored in
DATA_DIR/index/chunks.json as {"chunks": [...]}."""

import datetime
import hashlib

from . import hooks, jsonstore, sample_archive

SELF_LABEL = "Me"
CONVERSATION_GAP = datetime.timedelta(hours=4)
MAX_CHUNK_MESSAGES = 6
STEP_PAUSE = 0.12


def chunks_path(data_dir):
    return data_dir / "index" / "chunks.json"


def load_chunks(data_dir):
    """The indexed chunks, oldest first; an empty list before the first import."""
    stored = jsonstore.read_json(chunks_path(data_dir), {"chunks": []})
    chunks = stored.get("chunks")
    if not isinstance(chunks, list):
        return []
    return [c for c in chunks if _well_formed(c)]


def _well_formed(chunk):
    return (isinstance(chunk, dict)
            and all(isinstance(chunk.get(k), str) for k in ("id", "contact", "text", "start_date", "end_date"))
            and isinstance(chunk.get("participants"), list)
            and isinstance(chunk.get("message_count"), int))


def _parse(date_text):
    return datetime.datetime.fromisoformat(date_text)


def _chunk_id(contact, first_message_id):
    digest = hashlib.sha1(f"{contact}\n{first_message_id}".encode("utf-8")).hexdigest()
    return "chunk-" + digest[:16]


def _make_chunk(contact, group):
    lines = [f"{SELF_LABEL if m['from_me'] else contact}: {m['text']}" for m in group]
    return {
        "id": _chunk_id(contact, group[0]["id"]),
        "contact": contact,
        "text": "\n".join(lines),
        "start_date": group[0]["date"],
        "end_date": group[-1]["date"],
        "participants": [contact],
        "message_count": len(group),
    }


def segment(messages):
    """Cuts messages into chunks: a new conversation after a quiet gap, and long
    conversations into pieces of balanced size. Returns (chunks, chunk id by message id)."""
    by_contact = {}
    for message in messages:
        by_contact.setdefault(message["contact"], []).append(message)
    chunks, owner = [], {}
    for contact, items in by_contact.items():
        conversations, current = [], []
        for message in items:
            if current and _parse(message["date"]) - _parse(current[-1]["date"]) > CONVERSATION_GAP:
                conversations.append(current)
                current = []
            current.append(message)
        if current:
            conversations.append(current)
        for conversation in conversations:
            pieces = -(-len(conversation) // MAX_CHUNK_MESSAGES)
            size = -(-len(conversation) // pieces)
            for start in range(0, len(conversation), size):
                group = conversation[start:start + size]
                chunk = _make_chunk(contact, group)
                chunks.append(chunk)
                for message in group:
                    owner[message["id"]] = chunk["id"]
    chunks.sort(key=lambda c: (c["start_date"], c["id"]))
    return chunks, owner


def _progress(ctx, stage, percent, message):
    ctx.progress(stage, percent, message)
    hooks.pause(STEP_PAUSE)


def ingest(ctx, contact=None, since=None, limit=None, only_new=False):
    """Adds the chunks of the selected messages that are not yet indexed.
    only_new: select just the messages that no indexed chunk holds yet."""
    data_dir = ctx.data_dir
    _progress(ctx, "reading", 5, "Reading message archive...")
    archive = sample_archive.messages()
    all_chunks, owner = segment(archive)

    with jsonstore.lock_for(chunks_path(data_dir)):
        indexed = load_chunks(data_dir)
        known = {chunk.get("id") for chunk in indexed}
        selected = [m for m in archive
                    if (not contact or m["contact"] == contact)
                    and (since is None or _parse(m["date"]) >= since)
                    and (not only_new or owner[m["id"]] not in known)]
        if limit is not None:
            selected = selected[-limit:] if limit > 0 else []
        contacts = len({m["contact"] for m in selected})
        _progress(ctx, "filtering", 25,
                  f"Found {len(selected)} messages from {contacts} contacts")

        _progress(ctx, "chunking", 50, "Cutting conversations into chunks...")
        wanted = {owner[m["id"]] for m in selected} - known
        new_chunks = [chunk for chunk in all_chunks if chunk["id"] in wanted]

        _progress(ctx, "indexing", 75, f"Indexing {len(new_chunks)} new chunks...")
        if new_chunks or not chunks_path(data_dir).exists():
            merged = sorted(indexed + new_chunks, key=lambda c: (c.get("start_date", ""), c.get("id", "")))
            jsonstore.write_json(chunks_path(data_dir), {"chunks": merged})
            total = len(merged)
        else:
            total = len(indexed)

    ctx.progress("complete", 100, f"Import complete: {len(new_chunks)} new chunks ({total} total)")
    return {"messages_found": len(selected), "chunks_created": len(new_chunks), "total_chunks": total}


def contacts(data_dir):
    """The contacts of the index, most chunks first."""
    summary = {}
    for chunk in load_chunks(data_dir):
        entry = summary.setdefault(chunk["contact"], {"name": chunk["contact"], "chunk_count": 0,
                                                      "first_date": chunk["start_date"],
                                                      "last_date": chunk["end_date"]})
        entry["chunk_count"] += 1
        entry["first_date"] = min(entry["first_date"], chunk["start_date"])
        entry["last_date"] = max(entry["last_date"], chunk["end_date"])
    return sorted(summary.values(), key=lambda e: (-e["chunk_count"], e["name"]))


def previews(data_dir, person, limit):
    """The newest chunks of one contact (or of everyone), as conversation previews."""
    chunks = load_chunks(data_dir)
    if person is not None:
        chunks = [c for c in chunks if c["contact"] == person or person in c.get("participants", [])]
    chunks = sorted(chunks, key=lambda c: (c["start_date"], c["id"]), reverse=True)[:limit]
    return [{
        "id": c["id"],
        "preview": c["text"],
        "date_start": c["start_date"],
        "date_end": c["end_date"],
        "participants": [p for p in c["participants"] if isinstance(p, str)],
        "message_count": int(c["message_count"]),
    } for c in chunks]
