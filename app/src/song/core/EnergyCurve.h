#pragma once

#include "bridge/records/AudioAnalysisResult.h"

#include <QList>
#include <optional>

// The bars of an energy curve and of an energy map.
class EnergyCurve
{
public:
    EnergyCurve() = delete;

    static constexpr double maxBarHeight = 30;
    static constexpr double minBarHeight = 2;

    // Every step-th point is drawn: 1 below 50 points, else the count divided by 50.
    static qsizetype samplingStep(qsizetype count);
    // The positions of the drawn points, in order.
    static QList<qsizetype> sampledIndices(qsizetype count);
    // The heights of the drawn bars: energy over the largest energy of all points times
    // maxBarHeight (0 when that largest energy is not above 0), at least minBarHeight.
    // An energy that is not a finite number counts as 0.
    static QList<double> barHeights(const QList<EnergyPoint> &points);

    // The filled fraction of an energy-map bar: the energy (0 when absent or not finite)
    // clamped to 0…1.
    static double mapFraction(std::optional<double> energy);
};
