/*
 * Reads a BackendStatus from either a Qt JSON value or a JSONNode through one schema that names
 * each member's JSON key. This record has no toJson, so it is only ever read.
 */
#include "BackendStatus.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema backendStatusSchema{
    "BackendStatus",
    member("chunk_count", &BackendStatus::chunkCount),
    member("graph_node_count", &BackendStatus::graphNodeCount),
    member("graph_edge_count", &BackendStatus::graphEdgeCount),
    member("has_data", &BackendStatus::hasData),
    member("has_graph", &BackendStatus::hasGraph),
    member("provider", &BackendStatus::provider),
};

} // namespace

BackendStatus BackendStatus::fromJson(const QJsonValue &value)
{
    return backendStatusSchema.read(value);
}
BackendStatus BackendStatus::fromJson(const JSONNode &value)
{
    return backendStatusSchema.read(value);
}
