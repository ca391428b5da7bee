"""Strict shapes of the records the application reads from the archive, graph, source,
strategy and configuration methods: required members present and not null, optional
members absent rather than null, integers whole, flags true or false."""

import math

# member: (type, required). Types: text, integer, real, flag, list:<type>, map:<type>,
# or the name of another record.
RECORDS = {
    "IngestResult": {"messages_found": ("integer", True), "chunks_created": ("integer", True),
                     "total_chunks": ("integer", True)},
    "AnalyzeResult": {"chunks_analyzed": ("integer", True), "graph_nodes": ("integer", True),
                      "graph_edges": ("integer", True)},
    "VectorContact": {"name": ("text", True), "chunk_count": ("integer", True),
                      "first_date": ("text", False), "last_date": ("text", False)},
    "ConversationPreview": {"id": ("text", True), "preview": ("text", True), "date_start": ("text", False),
                            "date_end": ("text", False), "participants": ("list:text", True),
                            "message_count": ("integer", True)},
    "PersonSummary": {"name": ("text", True), "role": ("text", True), "chunk_count": ("integer", True)},
    "ThemeSummary": {"name": ("text", True), "frequency": ("integer", True)},
    "EmotionSummary": {"name": ("text", True), "occurrences": ("integer", True),
                       "avg_intensity": ("real", True)},
    "GraphStats": {"total_nodes": ("integer", True), "total_edges": ("integer", True),
                   "node_types": ("map:integer", True), "edge_types": ("map:integer", True)},
    "ForceGraphData": {"nodes": ("list:ForceGraphNode", True), "links": ("list:ForceGraphLink", True)},
    "ForceGraphNode": {"id": ("text", True), "name": ("text", True), "type": ("text", True),
                       "val": ("integer", True), "role": ("text", False), "chunk_count": ("integer", False),
                       "frequency": ("integer", False), "occurrences": ("integer", False),
                       "avg_intensity": ("real", False)},
    "ForceGraphLink": {"source": ("text", True), "target": ("text", True), "type": ("text", True),
                       "weight": ("real", False)},
    "StrategyInfo": {"name": ("text", True), "label": ("text", True), "description": ("text", True),
                     "requires_graph": ("flag", True), "available": ("flag", True),
                     "content_type": ("text", False)},
    "ContentSourceInfo": {"id": ("text", True), "source_type": ("text", True), "name": ("text", True),
                          "url": ("text", False), "category": ("text", True),
                          "refresh_interval": ("integer", True), "enabled": ("flag", True),
                          "last_fetched": ("text", False), "article_count": ("integer", True),
                          "created_at": ("text", True)},
    "SourceStatusInfo": {"total_sources": ("integer", True), "total_articles": ("integer", True),
                         "total_chunks": ("integer", True), "categories": ("list:text", True)},
    "ArticleInfo": {"id": ("text", True), "source_id": ("text", True), "title": ("text", True),
                    "url": ("text", False), "author": ("text", False), "published": ("text", False),
                    "fetched_at": ("text", True), "summary": ("text", False), "category": ("text", True),
                    "source_name": ("text", True), "word_count": ("integer", True)},
    "ConfigResponse": {
        "provider": ("text", True), "openrouter_api_key": ("text", True), "openrouter_model": ("text", True),
        "mlx_model": ("text", True), "lyrantis_model": ("text", True), "max_tokens": ("integer", True),
        "temperature": ("real", True), "ollama_url": ("text", True), "ollama_model": ("text", True),
        "lmstudio_url": ("text", True), "lmstudio_model": ("text", True), "custom_api_url": ("text", True),
        "custom_api_key": ("text", True), "custom_api_model": ("text", True),
        "custom_instructions": ("text", False), "studio_bridge_url": ("text", False),
        "default_lora_path": ("text", False), "default_lora_scale": ("real", False),
        "gpu_acestep_url": ("text", False), "gpu_acestep_auth": ("text", False),
        "gpu_whisper_url": ("text", False), "gpu_whisper_auth": ("text", False),
        "gpu_artwork_url": ("text", False), "gpu_artwork_auth": ("text", False)},
    "OptionalFeature": {"name": ("text", True), "description": ("text", True), "pip_extra": ("text", True),
                        "installed": ("flag", True)},
}


def _check(value, kind, where):
    if kind.startswith("list:"):
        assert isinstance(value, list), f"{where}: expected a list, got {value!r}"
        for index, item in enumerate(value):
            _check(item, kind[5:], f"{where}[{index}]")
    elif kind.startswith("map:"):
        assert isinstance(value, dict), f"{where}: expected an object, got {value!r}"
        for key, item in value.items():
            assert isinstance(key, str), f"{where}: key {key!r} is not text"
            _check(item, kind[4:], f"{where}.{key}")
    elif kind == "text":
        assert isinstance(value, str), f"{where}: expected text, got {value!r}"
    elif kind == "integer":
        assert isinstance(value, int) and not isinstance(value, bool), \
            f"{where}: expected a whole number, got {value!r}"
        assert -2 ** 63 <= value < 2 ** 63, f"{where}: {value} is out of the 64-bit range"
    elif kind == "real":
        assert isinstance(value, (int, float)) and not isinstance(value, bool), \
            f"{where}: expected a number, got {value!r}"
        assert math.isfinite(value), f"{where}: {value!r} is not finite"
    elif kind == "flag":
        assert isinstance(value, bool), f"{where}: expected true or false, got {value!r}"
    else:
        assert_record(value, kind, where)


def assert_record(value, record, where=None):
    """Fails with a message naming the member when `value` does not read as `record`."""
    where = where or record
    members = RECORDS[record]
    assert isinstance(value, dict), f"{where}: expected an object, got {value!r}"
    for member, (kind, required) in members.items():
        if member not in value:
            assert not required, f"{where}: required member {member!r} is missing"
            continue
        assert value[member] is not None, f"{where}: member {member!r} is null"
        _check(value[member], kind, f"{where}.{member}")


def assert_list_of(value, record, where=None):
    where = where or f"list of {record}"
    assert isinstance(value, list), f"{where}: expected a list, got {value!r}"
    for index, item in enumerate(value):
        assert_record(item, record, f"{where}[{index}]")
