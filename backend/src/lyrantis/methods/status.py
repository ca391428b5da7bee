"""status: what the backend holds."""

from lyrantis import material


def status(params, ctx):
    chunk_count = len(material.chunks(ctx.data_dir))
    nodes, edges = material.graph_counts(ctx.data_dir)
    return {
        "chunk_count": chunk_count,
        "graph_node_count": nodes,
        "graph_edge_count": edges,
        "has_data": chunk_count > 0,
        "has_graph": nodes > 0,
        "provider": material.provider(ctx.data_dir),
    }


METHODS = {"status": status}
