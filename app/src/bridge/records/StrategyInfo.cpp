/*
 * Reads a song-generation strategy record from JSON. The schema pairs each snake_case key, such as
 * requires_graph, with its StrategyInfo field, and both fromJson overloads apply it to a
 * QJsonValue or a JSONNode.
 */
#include "StrategyInfo.h"

#include "RecordCoding.h"

using RecordCoding::member;

namespace {

constexpr RecordCoding::Schema strategyInfoSchema{
    "StrategyInfo",
    member("name", &StrategyInfo::name),
    member("label", &StrategyInfo::label),
    member("description", &StrategyInfo::description),
    member("requires_graph", &StrategyInfo::requiresGraph),
    member("available", &StrategyInfo::available),
    member("content_type", &StrategyInfo::contentType),
};

} // namespace

StrategyInfo StrategyInfo::fromJson(const QJsonValue &value)
{
    return strategyInfoSchema.read(value);
}
StrategyInfo StrategyInfo::fromJson(const JSONNode &value)
{
    return strategyInfoSchema.read(value);
}
