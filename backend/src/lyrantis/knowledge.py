"""The knowledge graph: people, themes and emotions found in the indexed chunks with
small keyword lexicons. Stored in DATA_DIR/graph/graph.json ({"nodes", "edges"});
the per-chunk findings live beside it in analysis.json so a later run only reads
new chunks."""

import re

from . import archive_store, hooks, jsonstore
from .errors import SERVER_ERROR, RpcError

THEMES = {
    "love": ["love you", "love more", "babe", "date night", "kiss", "heart", "first date", "miss you"],
    "home": ["home", "apartment", "kitchen", "dinner", "cook", "couch", "garden", "rent", "landlord",
             "kettle", "blanket"],
    "travel": ["trip", "flight", "airport", "beach", "mountains", "train", "cabin", "vacation", "packing"],
    "music": ["song", "music", "playlist", "concert", "guitar", "chords", "album", "band", "gig", "vinyl",
              "radio"],
    "health": ["doctor", "sprain", "tired", "slept", "gym", "run", "appointment", "sick", "hospital",
               "results", "rest up", "soup"],
    "family": ["mom", "dad", "sis", "grandma", "cousin", "family", "holidays", "kids", "sweetheart",
               "father"],
    "memories": ["remember", "old photos", "summer camp", "treehouse", "old school", "back then",
                 "years ago", "used to", "back when", "those days"],
    "change": ["new job", "new chapter", "moving", "change", "changing", "leaving", "notice", "start over",
               "graduation"],
    "work": ["meeting", "slides", "deadline", "deadlines", "client", "budget", "presentation", "project",
             "boss", "report", "office"],
    "friendship": ["game night", "catch up", "crew", "party", "friends", "hang out", "rain check",
                   "laughing", "coffee"],
    "loss": ["uncle", "funeral", "lonely", "healing", "reminds me of him", "doesn't feel real", "cried"],
}

EMOTIONS = {
    "joy": ["happy", "amazing", "best", "excited", "love that", "haha", "great", "made my day", "proud",
            "celebrate", "impressed", "perfect"],
    "longing": ["miss you", "missed you", "wish you were here", "can't wait to see", "counting the hours",
                "feels like forever", "too quiet", "miss those days"],
    "anxiety": ["worried", "nervous", "stress", "stressed", "overwhelming", "scary"],
    "sadness": ["sorry to hear", "hard day", "lonely", "cried", "doesn't feel real", "sad", "so sorry"],
    "gratitude": ["thank you", "thanks", "means a lot", "grateful", "thank goodness"],
    "hope": ["hope", "fingers crossed", "one day", "maybe", "deserve", "figure it out"],
    "frustration": ["ugh", "annoying", "frustrating", "tired of", "disaster", "pushed back"],
    "nostalgia": ["remember", "back then", "used to", "years ago", "old photos", "nostalgia", "back when",
                  "those days", "feels like yesterday"],
}

ROLES = {
    "partner": ["babe", "love you", "date night", "kiss", "first date"],
    "family": ["mom", "dad", "sis", "grandma", "sweetheart", "cousin", "father"],
    "colleague": ["meeting", "deadline", "client", "boss", "office", "slides", "report", "presentation"],
    "friend": ["game night", "party", "crew", "hang out", "catch up", "old friend", "friends"],
}

TYPE_LABELS = {"person": "Person", "theme": "Theme", "emotion": "Emotion"}
STEP_PAUSE = 0.12


def _pattern(words):
    return re.compile("|".join(r"(?<![a-z])" + re.escape(w) + r"(?![a-z])"
                               for w in sorted(words, key=len, reverse=True)))


_THEME_RE = {name: _pattern(words) for name, words in THEMES.items()}
_EMOTION_RE = {name: _pattern(words) for name, words in EMOTIONS.items()}
_ROLE_RE = {name: _pattern(words) for name, words in ROLES.items()}


def graph_path(data_dir):
    return data_dir / "graph" / "graph.json"


def analysis_path(data_dir):
    return data_dir / "graph" / "analysis.json"


def analyze_chunk(chunk):
    """Theme mentions, emotion strength and role cues of one chunk."""
    text = chunk["text"].lower()
    themes = {name: len(rx.findall(text)) for name, rx in _THEME_RE.items()}
    emotions = {}
    for name, rx in _EMOTION_RE.items():
        hits = 0
        marks = 0
        for line in text.split("\n"):
            found = len(rx.findall(line))
            if found:
                hits += found
                marks += line.count("!")
        if hits:
            emotions[name] = round(min(1.0, 0.35 + 0.15 * (hits - 1) + 0.1 * min(marks, 3)), 2)
    roles = {name: len(rx.findall(text)) for name, rx in _ROLE_RE.items()}
    return {
        "contact": chunk["contact"],
        "themes": {k: v for k, v in themes.items() if v},
        "emotions": emotions,
        "roles": {k: v for k, v in roles.items() if v},
    }


def _role(cues):
    best, score = "friend", 0
    for name in ("partner", "family", "colleague", "friend"):
        if cues.get(name, 0) > score:
            best, score = name, cues[name]
    return best


def build_graph(findings):
    """Nodes and weighted edges from the per-chunk findings."""
    people, themes, emotions = {}, {}, {}
    edges = {}

    def link(source, target, kind):
        key = (source, target, kind)
        edges[key] = edges.get(key, 0) + 1

    for found in findings:
        person_id = "person:" + found["contact"]
        person = people.setdefault(person_id, {"name": found["contact"], "chunks": 0, "roles": {}})
        person["chunks"] += 1
        for role, count in found.get("roles", {}).items():
            person["roles"][role] = person["roles"].get(role, 0) + count
        for theme, count in found.get("themes", {}).items():
            entry = themes.setdefault(theme, {"mentions": 0})
            entry["mentions"] += count
            link(person_id, "theme:" + theme, "discusses")
        for emotion, intensity in found.get("emotions", {}).items():
            entry = emotions.setdefault(emotion, {"count": 0, "sum": 0.0})
            entry["count"] += 1
            entry["sum"] += intensity
            link(person_id, "emotion:" + emotion, "expresses")
            for theme in found.get("themes", {}):
                link("theme:" + theme, "emotion:" + emotion, "evokes")

    nodes = []
    for node_id, p in sorted(people.items(), key=lambda kv: (-kv[1]["chunks"], kv[0])):
        nodes.append({"id": node_id, "name": p["name"], "type": "person",
                      "role": _role(p["roles"]), "chunk_count": p["chunks"]})
    for name, t in sorted(themes.items(), key=lambda kv: (-kv[1]["mentions"], kv[0])):
        nodes.append({"id": "theme:" + name, "name": name, "type": "theme", "frequency": t["mentions"]})
    for name, e in sorted(emotions.items(), key=lambda kv: (-kv[1]["count"], kv[0])):
        nodes.append({"id": "emotion:" + name, "name": name, "type": "emotion",
                      "occurrences": e["count"], "avg_intensity": round(e["sum"] / e["count"], 2)})
    edge_list = [{"source": s, "target": t, "type": kind, "weight": float(w)}
                 for (s, t, kind), w in sorted(edges.items())]
    return {"nodes": nodes, "edges": edge_list}


def _progress(ctx, stage, percent, message):
    ctx.progress(stage, percent, message)
    hooks.pause(STEP_PAUSE)


def analyze(ctx, force=False, since=None):
    """Reads the chunks not analysed before (all of them with force; only those that
    end on or after `since` when given) and rebuilds the graph over every analysed chunk."""
    data_dir = ctx.data_dir
    chunks = archive_store.load_chunks(data_dir)
    if not chunks:
        raise RpcError(SERVER_ERROR, "No conversations to analyze",
                       detail="The message index is empty.",
                       fix="Run 'Ingest Messages' in Settings first.")
    _progress(ctx, "loading", 5, f"Loading {len(chunks)} conversation chunks...")
    if since is not None:
        since_text = since.strftime("%Y-%m-%dT%H:%M:%S")
        candidates = [c for c in chunks if c["end_date"] >= since_text]
    else:
        candidates = chunks

    with jsonstore.lock_for(analysis_path(data_dir)):
        stored = jsonstore.read_json(analysis_path(data_dir), {"chunks": {}})
        findings = stored.get("chunks") if isinstance(stored.get("chunks"), dict) else {}
        findings = {cid: f for cid, f in findings.items() if _well_formed(f)}
        todo = [c for c in candidates if force or c["id"] not in findings]
        total = len(todo)
        for number, chunk in enumerate(todo, start=1):
            findings[chunk["id"]] = analyze_chunk(chunk)
            if number == 1 or number == total or number % 10 == 0:
                ctx.progress("extracting", 10 + 60.0 * number / total,
                             f"Extracting people, themes and emotions ({number}/{total})")
        hooks.pause(STEP_PAUSE)

        indexed = {c["id"] for c in chunks}
        findings = {cid: f for cid, f in findings.items() if cid in indexed}
        _progress(ctx, "building", 80, "Building the knowledge graph...")
        graph = build_graph([findings[cid] for cid in sorted(findings)])
        jsonstore.write_json(analysis_path(data_dir), {"chunks": findings})
        with jsonstore.lock_for(graph_path(data_dir)):
            jsonstore.write_json(graph_path(data_dir), graph)

    ctx.progress("complete", 100,
                 f"Graph ready: {len(graph['nodes'])} nodes, {len(graph['edges'])} edges")
    return {"chunks_analyzed": total, "graph_nodes": len(graph["nodes"]),
            "graph_edges": len(graph["edges"])}


def _well_formed(found):
    return (isinstance(found, dict) and isinstance(found.get("contact"), str)
            and all(isinstance(found.get(k), dict) for k in ("themes", "emotions", "roles")))


def load_graph(data_dir):
    """The stored graph; empty lists before the first analysis."""
    stored = jsonstore.read_json(graph_path(data_dir), {"nodes": [], "edges": []})
    nodes = [n for n in stored.get("nodes", []) if isinstance(n, dict)
             and isinstance(n.get("id"), str) and isinstance(n.get("name"), str) and n.get("type") in TYPE_LABELS]
    edges = [e for e in stored.get("edges", []) if isinstance(e, dict)
             and all(isinstance(e.get(k), str) for k in ("source", "target", "type"))]
    return nodes, edges


def node_value(node):
    kind = node["type"]
    if kind == "person":
        value = node.get("chunk_count", 0)
    elif kind == "theme":
        value = node.get("frequency", 0)
    else:
        value = node.get("occurrences", 0)
    return max(1, int(value)) if isinstance(value, (int, float)) else 1


def visualization(data_dir, limit):
    """The `limit` weightiest nodes and the links among them, typed for the graph page."""
    nodes, edges = load_graph(data_dir)
    kept = sorted(nodes, key=lambda n: (-node_value(n), n["type"], n["name"]))[:limit]
    kept_ids = {n["id"] for n in kept}
    out_nodes = []
    for n in kept:
        item = {"id": n["id"], "name": n["name"], "type": TYPE_LABELS[n["type"]], "val": node_value(n)}
        for key in ("role",):
            if isinstance(n.get(key), str):
                item[key] = n[key]
        for key in ("chunk_count", "frequency", "occurrences"):
            if isinstance(n.get(key), int) and not isinstance(n.get(key), bool):
                item[key] = n[key]
        if isinstance(n.get("avg_intensity"), (int, float)) and not isinstance(n.get("avg_intensity"), bool):
            item["avg_intensity"] = float(n["avg_intensity"])
        out_nodes.append(item)
    links = []
    for e in edges:
        if e["source"] in kept_ids and e["target"] in kept_ids:
            link = {"source": e["source"], "target": e["target"], "type": e["type"]}
            if isinstance(e.get("weight"), (int, float)) and not isinstance(e.get("weight"), bool):
                link["weight"] = float(e["weight"])
            links.append(link)
    return {"nodes": out_nodes, "links": links}


def stats(data_dir):
    nodes, edges = load_graph(data_dir)
    node_types, edge_types = {}, {}
    for n in nodes:
        label = TYPE_LABELS[n["type"]]
        node_types[label] = node_types.get(label, 0) + 1
    for e in edges:
        edge_types[e["type"]] = edge_types.get(e["type"], 0) + 1
    return {"total_nodes": len(nodes), "total_edges": len(edges),
            "node_types": node_types, "edge_types": edge_types}


def _whole(value):
    return int(value) if isinstance(value, (int, float)) and not isinstance(value, bool) else 0


def people(data_dir):
    nodes, _ = load_graph(data_dir)
    return [{"name": n["name"], "role": n.get("role") if isinstance(n.get("role"), str) else "unknown",
             "chunk_count": _whole(n.get("chunk_count"))} for n in nodes if n["type"] == "person"]


def themes(data_dir):
    nodes, _ = load_graph(data_dir)
    return [{"name": n["name"], "frequency": _whole(n.get("frequency"))}
            for n in nodes if n["type"] == "theme"]


def emotions(data_dir):
    nodes, _ = load_graph(data_dir)
    result = []
    for n in nodes:
        if n["type"] == "emotion":
            intensity = n.get("avg_intensity")
            ok = isinstance(intensity, (int, float)) and not isinstance(intensity, bool)
            result.append({"name": n["name"], "occurrences": _whole(n.get("occurrences")),
                           "avg_intensity": float(intensity) if ok else 0.0})
    return result


# --- Detail texts of the graph screen -------------------------------------------

EMPTY_GRAPH_TEXT = ("The knowledge graph is empty. Run 'Analyze & Build Graph' in Settings "
                    "to extract people, themes, and emotions from your conversations.")


def _find(nodes, kind, name):
    wanted = name.strip().lower()
    of_kind = [n for n in nodes if n["type"] == kind]
    for n in of_kind:
        if n["name"] == name:
            return n
    for n in of_kind:
        if n["name"].lower() == wanted:
            return n
    for n in of_kind:
        if wanted and wanted in n["name"].lower():
            return n
    return None


def _neighbours(edges, node_id, kind_prefix):
    found = {}
    for e in edges:
        other = None
        if e["source"] == node_id and e["target"].startswith(kind_prefix):
            other = e["target"]
        elif e["target"] == node_id and e["source"].startswith(kind_prefix):
            other = e["source"]
        if other:
            found[other.split(":", 1)[1]] = found.get(other.split(":", 1)[1], 0) + _whole(e.get("weight"))
    ranked = sorted(found.items(), key=lambda kv: (-kv[1], kv[0]))[:5]
    return ", ".join(f"{name} ({count})" for name, count in ranked) or "none"


def _examples(data_dir, words, contact=None, count=3):
    rx = _pattern(words) if words else None
    lines = []
    for chunk in sorted(archive_store.load_chunks(data_dir), key=lambda c: c["start_date"], reverse=True):
        if contact is not None and chunk["contact"] != contact:
            continue
        for line in chunk["text"].split("\n"):
            if rx is None or rx.search(line.lower()):
                lines.append(f"  {chunk['start_date'][:10]}  {line}")
                break
        if len(lines) >= count:
            break
    return lines


def _lookup(data_dir, kind, name, missing):
    """(node, edges), or (None, the answer text) when the graph is empty or has no such node."""
    nodes, edges = load_graph(data_dir)
    if not nodes:
        return None, EMPTY_GRAPH_TEXT
    node = _find(nodes, kind, name)
    if node is None:
        return None, missing
    return node, edges


def describe_person(data_dir, name):
    node, edges = _lookup(data_dir, "person", name, f'No person named "{name}" in the knowledge graph.')
    if node is None:
        return edges
    chunks = [c for c in archive_store.load_chunks(data_dir) if c["contact"] == node["name"]]
    lines = [node["name"], f"Role: {node.get('role', 'unknown')}",
             f"Conversation chunks: {_whole(node.get('chunk_count'))}"]
    if chunks:
        lines.append(f"Active: {min(c['start_date'] for c in chunks)[:10]} to "
                     f"{max(c['end_date'] for c in chunks)[:10]}")
    lines += ["", "Themes: " + _neighbours(edges, node["id"], "theme:"),
              "Emotions: " + _neighbours(edges, node["id"], "emotion:")]
    recent = _examples(data_dir, None, contact=node["name"])
    if recent:
        lines += ["", "Recent lines:"] + recent
    return "\n".join(lines)


def describe_theme(data_dir, name):
    node, edges = _lookup(data_dir, "theme", name, f'No theme "{name}" in the knowledge graph.')
    if node is None:
        return edges
    lines = [f"Theme: {node['name']}", f"Mentions: {_whole(node.get('frequency'))}", "",
             "People: " + _neighbours(edges, node["id"], "person:"),
             "Emotions: " + _neighbours(edges, node["id"], "emotion:")]
    examples = _examples(data_dir, THEMES.get(node["name"], [node["name"]]))
    if examples:
        lines += ["", "Examples:"] + examples
    return "\n".join(lines)


def describe_emotion(data_dir, name):
    node, edges = _lookup(data_dir, "emotion", name, f'No emotion "{name}" in the knowledge graph.')
    if node is None:
        return edges
    intensity = node.get("avg_intensity", 0.0)
    lines = [f"Emotion: {node['name']}",
             f"Occurrences: {_whole(node.get('occurrences'))}, average intensity {float(intensity):.2f}", "",
             "People: " + _neighbours(edges, node["id"], "person:"),
             "Themes: " + _neighbours(edges, node["id"], "theme:")]
    examples = _examples(data_dir, EMOTIONS.get(node["name"], [node["name"]]))
    if examples:
        lines += ["", "Examples:"] + examples
    return "\n".join(lines)
