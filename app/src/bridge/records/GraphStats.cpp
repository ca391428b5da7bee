/*
 * Reads graph totals from either JSON source through one shared schema, and all four members are
 * required.
 */
#include "GraphStats.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// The two maps accept any keys, but each value must be a whole number within the signed 64-bit
// range, or the whole read fails.
constexpr RecordCoding::Schema graphStatsSchema{
    "GraphStats",
    member("total_nodes", &GraphStats::totalNodes),
    member("total_edges", &GraphStats::totalEdges),
    member("node_types", &GraphStats::nodeTypes),
    member("edge_types", &GraphStats::edgeTypes),
};

} // namespace

GraphStats GraphStats::fromJson(const QJsonValue &value)
{
    return graphStatsSchema.read(value);
}
GraphStats GraphStats::fromJson(const JSONNode &value)
{
    return graphStatsSchema.read(value);
}
