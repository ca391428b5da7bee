/*
 * Builds the JSON object for an audio analysis, adding each key only when its optional field is
 * set. Backend names become an array of strings, and energy points become an array of objects with
 * "time" and "energy". An analysis with no fields set gives an empty map.
 */
#include "AnalysisEncoding.h"

using namespace Qt::StringLiterals;

QMap<QString, JSONValue> AnalysisEncoding::encodeAnalysis(const AudioAnalysisResult &analysis)
{
    QMap<QString, JSONValue> object;
    if (analysis.bpm)
        object.insert(u"bpm"_s, *analysis.bpm);
    if (analysis.key)
        object.insert(u"key"_s, *analysis.key);
    if (analysis.duration)
        object.insert(u"duration"_s, *analysis.duration);
    if (analysis.spectralCentroid)
        object.insert(u"spectral_centroid"_s, *analysis.spectralCentroid);
    if (analysis.backendsUsed) {
        JSONValue names = JSONValue::array();
        for (const QString &name : *analysis.backendsUsed)
            names.append(name);
        object.insert(u"backends_used"_s, names);
    }
    if (analysis.energyCurve) {
        // A set but empty curve still gives the key with an empty array.
        JSONValue points = JSONValue::array();
        for (const EnergyPoint &point : *analysis.energyCurve)
            points.append(JSONValue::object({{u"time"_s, point.time}, {u"energy"_s, point.energy}}));
        object.insert(u"energy_curve"_s, points);
    }
    return object;
}
