/*
 * Converts the graph to be drawn to and from JSON through three schemas: one for a node, one for a
 * link, and one for the whole graph, whose "nodes" and "links" keys hold arrays of the other two
 * records. Each fromJson overload and toJson uses the schema of its own type, so reading or
 * writing a graph goes through all three.
 */
#include "ForceGraphData.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

// Besides id, name, type and val, a node has optional members, such as role and avg_intensity. The
// JSON keys "chunk_count" and "avg_intensity" fill chunkCount and avgIntensity.
constexpr RecordCoding::Schema forceGraphNodeSchema{
    "ForceGraphNode",
    member("id", &ForceGraphNode::id),
    member("name", &ForceGraphNode::name),
    member("type", &ForceGraphNode::type),
    member("val", &ForceGraphNode::val),
    member("role", &ForceGraphNode::role),
    member("frequency", &ForceGraphNode::frequency),
    member("occurrences", &ForceGraphNode::occurrences),
    member("chunk_count", &ForceGraphNode::chunkCount),
    member("avg_intensity", &ForceGraphNode::avgIntensity),
};

// The source and target keys are read as plain strings. Nothing here checks that they name nodes
// of the same graph.
constexpr RecordCoding::Schema forceGraphLinkSchema{
    "ForceGraphLink",
    member("source", &ForceGraphLink::source),
    member("target", &ForceGraphLink::target),
    member("type", &ForceGraphLink::type),
    member("weight", &ForceGraphLink::weight),
};

constexpr RecordCoding::Schema forceGraphDataSchema{
    "ForceGraphData",
    member("nodes", &ForceGraphData::nodes),
    member("links", &ForceGraphData::links),
};

} // namespace

ForceGraphNode ForceGraphNode::fromJson(const QJsonValue &value)
{
    return forceGraphNodeSchema.read(value);
}
ForceGraphNode ForceGraphNode::fromJson(const JSONNode &value)
{
    return forceGraphNodeSchema.read(value);
}
QJsonValue ForceGraphNode::toJson() const
{
    return forceGraphNodeSchema.write(*this);
}

ForceGraphLink ForceGraphLink::fromJson(const QJsonValue &value)
{
    return forceGraphLinkSchema.read(value);
}
ForceGraphLink ForceGraphLink::fromJson(const JSONNode &value)
{
    return forceGraphLinkSchema.read(value);
}
QJsonValue ForceGraphLink::toJson() const
{
    return forceGraphLinkSchema.write(*this);
}

ForceGraphData ForceGraphData::fromJson(const QJsonValue &value)
{
    return forceGraphDataSchema.read(value);
}
ForceGraphData ForceGraphData::fromJson(const JSONNode &value)
{
    return forceGraphDataSchema.read(value);
}
QJsonValue ForceGraphData::toJson() const
{
    return forceGraphDataSchema.write(*this);
}
