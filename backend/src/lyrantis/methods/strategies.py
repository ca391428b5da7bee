"""Generation strategies, available according to the material present."""

from .. import archive_store, knowledge, sources_store
from .. import params as check

# name, label, description, requires_graph, content_type
STRATEGIES = (
    ("person_portrait", "Person Portrait",
     "A song about one person you talk with, from your conversations", False, "conversation"),
    ("recent_moments", "Recent Moments",
     "A song from your most recent conversations", False, "conversation"),
    ("memory_lane", "Memory Lane",
     "A song from the oldest stretch of your conversations", False, "conversation"),
    ("theme_deep_dive", "Theme Deep Dive",
     "A song around one recurring theme of the knowledge graph", True, "conversation"),
    ("emotional_arc", "Emotional Arc",
     "A song that follows one emotion across the people in your life", True, "conversation"),
    ("relationship_web", "Relationship Web",
     "A song about how two people, their themes and feelings connect", True, "conversation"),
    ("article_spotlight", "Article Spotlight",
     "A song drawn from one of your articles", False, "article"),
    ("headline_mashup", "Headline Mashup",
     "A song that weaves several article headlines together", False, "article"),
)


def list_strategies(params, ctx):
    check.params_object(params)
    has_chunks = bool(archive_store.load_chunks(ctx.data_dir))
    has_graph = bool(knowledge.load_graph(ctx.data_dir)[0])
    has_articles = sources_store.article_count(ctx.data_dir) > 0
    result = []
    for name, label, description, requires_graph, content_type in STRATEGIES:
        if content_type == "article":
            available = has_articles
        else:
            available = has_graph if requires_graph else has_chunks
        result.append({"name": name, "label": label, "description": description,
                       "requires_graph": requires_graph, "available": available,
                       "content_type": content_type})
    return result


METHODS = {"list_strategies": list_strategies}
