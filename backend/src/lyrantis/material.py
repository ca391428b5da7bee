"""Defensive readers of the data folder's shared files: a missing or broken file reads as empty."""

import json
import pathlib

from lyrantis import archive_store, knowledge, settings_store, sources_store


def read_json(path):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError, RecursionError):
        return None


def _list_member(data, key):
    if isinstance(data, dict) and isinstance(data.get(key), list):
        return [item for item in data[key] if isinstance(item, dict)]
    return []


def chunks(data_dir):
    """Conversation chunks that carry at least a contact and a text."""
    raw = _list_member(read_json(archive_store.chunks_path(pathlib.Path(data_dir))), "chunks")
    return [c for c in raw if isinstance(c.get("contact"), str) and isinstance(c.get("text"), str)]


def graph_counts(data_dir):
    data = read_json(knowledge.graph_path(pathlib.Path(data_dir)))
    return len(_list_member(data, "nodes")), len(_list_member(data, "edges"))


def graph_nodes(data_dir, kind):
    """Names of the graph's nodes of one type, most frequent first."""
    nodes = _list_member(read_json(knowledge.graph_path(pathlib.Path(data_dir))), "nodes")
    chosen = [n for n in nodes if n.get("type") == kind and isinstance(n.get("name"), str)]

    def weight(node):
        value = node.get("frequency", node.get("occurrences", node.get("chunk_count", 0)))
        return value if isinstance(value, (int, float)) and not isinstance(value, bool) else 0

    chosen.sort(key=lambda n: (-weight(n), n["name"]))
    return [n["name"] for n in chosen]


def articles(data_dir):
    raw = _list_member(read_json(sources_store.articles_path(pathlib.Path(data_dir))), "articles")
    return [a for a in raw if isinstance(a.get("title"), str) or isinstance(a.get("text"), str)]


def config(data_dir):
    data = read_json(settings_store.config_path(pathlib.Path(data_dir)))
    return data if isinstance(data, dict) else {}


def provider(data_dir):
    value = config(data_dir).get("provider")
    return value if isinstance(value, str) and value else settings_store.DEFAULT_PROVIDER


def text_of(item, key):
    value = item.get(key)
    return value if isinstance(value, str) else ""
