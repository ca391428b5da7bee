"""Knowledge graph: totals, lists, drawing data and the detail texts of a node."""

from .. import knowledge
from .. import params as check


def graph_stats(params, ctx):
    check.params_object(params)
    return knowledge.stats(ctx.data_dir)


def list_people(params, ctx):
    check.params_object(params)
    return knowledge.people(ctx.data_dir)


def list_themes(params, ctx):
    check.params_object(params)
    return knowledge.themes(ctx.data_dir)


def list_emotions(params, ctx):
    check.params_object(params)
    return knowledge.emotions(ctx.data_dir)


def graph_visualization_data(params, ctx):
    p = check.params_object(params)
    limit = check.integer(p, "limit", minimum=1, maximum=100_000)
    return knowledge.visualization(ctx.data_dir, limit)


def search_person(params, ctx):
    p = check.params_object(params)
    name = check.member_text(p, "name", allow_empty=False, max_length=320)
    return {"text": knowledge.describe_person(ctx.data_dir, name)}


def search_theme(params, ctx):
    p = check.params_object(params)
    theme = check.member_text(p, "theme", allow_empty=False, max_length=200)
    return {"text": knowledge.describe_theme(ctx.data_dir, theme)}


def search_emotion(params, ctx):
    p = check.params_object(params)
    emotion = check.member_text(p, "emotion", allow_empty=False, max_length=200)
    return {"text": knowledge.describe_emotion(ctx.data_dir, emotion)}


METHODS = {
    "graph_stats": graph_stats,
    "list_people": list_people,
    "list_themes": list_themes,
    "list_emotions": list_emotions,
    "graph_visualization_data": graph_visualization_data,
    "search_person": search_person,
    "search_theme": search_theme,
    "search_emotion": search_emotion,
}
