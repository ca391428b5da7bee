/*
 * Picks a random available strategy while steering away from recent names, and keeps the
 * recent-name list trimmed.
 */
#include "StrategyPicker.h"

#include <QRandomGenerator>

namespace StrategyPicker {

std::optional<StrategyInfo> pick(const QList<StrategyInfo> &strategies, const QStringList &exclude,
                                 QRandomGenerator *random)
{
    // A single pass gathers both the available strategies and those not excluded.
    QList<StrategyInfo> available;
    QList<StrategyInfo> candidates;
    for (const StrategyInfo &strategy : strategies) {
        if (!strategy.available)
            continue;
        available.append(strategy);
        if (!exclude.contains(strategy.name))
            candidates.append(strategy);
    }
    // With A, B and C available and A and B excluded, only C can be picked. Excluding all three
    // falls back to all three.
    if (candidates.isEmpty())
        candidates = available;
    if (candidates.isEmpty())
        return std::nullopt;
    QRandomGenerator *generator = random ? random : QRandomGenerator::global();
    return candidates.at(qsizetype(generator->bounded(quint32(candidates.size()))));
}

void remember(QStringList &recent, const QString &name)
{
    recent.append(name);
    // Adding d to [a, b, c] gives [b, c, d]. A repeated name is kept twice.
    while (recent.size() > recentLimit)
        recent.removeFirst();
}

} // namespace StrategyPicker
