/*
 * Computes the bars of the energy curve (sampled, scaled to the curve's peak, floored at a minimum
 * height) and the fill of an energy-map bar. Non-finite energies are treated as 0 throughout.
 */
#include "EnergyCurve.h"

#include <algorithm>
#include <cmath>

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

qsizetype EnergyCurve::samplingStep(qsizetype count)
{
    // For example, 120 points give a step of 2 and 60 bars (0, 2, … 118), and 125 points also a
    // step of 2 and 63 bars.
    return count < 50 ? 1 : count / 50;
}

QList<qsizetype> EnergyCurve::sampledIndices(qsizetype count)
{
    QList<qsizetype> indices;
    const qsizetype step = samplingStep(count);
    for (qsizetype i = 0; i < count; i += step)
        indices.append(i);
    return indices;
}

QList<double> EnergyCurve::barHeights(const QList<EnergyPoint> &points)
{
    double largest = 0;
    bool any = false;
    for (const EnergyPoint &point : points) {
        const double energy = finiteOrZero(point.energy);
        // The first point seeds largest, so the peak is found across every point, including those
        // not drawn.
        largest = any ? std::max(largest, energy) : energy;
        any = true;
    }
    QList<double> heights;
    for (qsizetype index : sampledIndices(points.size())) {
        double height = 0;
        if (largest > 0)
            height = finiteOrZero(points.at(index).energy) / largest * maxBarHeight;
        // A negative energy gives a negative height, which the floor raises to minBarHeight;
        // energies 0.5 and 1.0 with a peak of 1.0 give 15 and 30.
        heights.append(std::max(height, minBarHeight));
    }
    return heights;
}

double EnergyCurve::mapFraction(std::optional<double> energy)
{
    return std::clamp(finiteOrZero(energy.value_or(0)), 0.0, 1.0);
}
