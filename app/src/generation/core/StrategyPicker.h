#pragma once

#include "bridge/records/StrategyInfo.h"

#include <QList>
#include <QStringList>
#include <optional>

class QRandomGenerator;

// The random choice of a generation strategy for queued surprise songs.
namespace StrategyPicker {

// How many recent strategy names random picks avoid.
constexpr qsizetype recentLimit = 3;

// A uniformly chosen available strategy whose name is not in `exclude`; when every available
// one is excluded, any available one; none when no strategy is available.
std::optional<StrategyInfo> pick(const QList<StrategyInfo> &strategies, const QStringList &exclude,
                                 QRandomGenerator *random = nullptr);

// Appends a name to the recent list, dropping the oldest beyond the limit.
void remember(QStringList &recent, const QString &name);

} // namespace StrategyPicker
