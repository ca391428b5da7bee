/*
 * Reads an analysis's counts from JSON through one schema that ties each backend key to its field.
 */
#include "AnalyzeResult.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema analyzeResultSchema{
    "AnalyzeResult",
    member("chunks_analyzed", &AnalyzeResult::chunksAnalyzed),
    member("graph_nodes", &AnalyzeResult::graphNodes),
    member("graph_edges", &AnalyzeResult::graphEdges),
};

} // namespace

// Both overloads read through the same schema, so either JSON form yields the same record.
AnalyzeResult AnalyzeResult::fromJson(const QJsonValue &value)
{
    return analyzeResultSchema.read(value);
}
AnalyzeResult AnalyzeResult::fromJson(const JSONNode &value)
{
    return analyzeResultSchema.read(value);
}
