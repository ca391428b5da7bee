/*
 * Maps each creative mode to its picker label and back; fromRawValue scans allCases in order and
 * matches labels exactly, so a match is case-sensitive.
 */
#include "CreativeMode.h"

using namespace Qt::StringLiterals;

namespace CreativeModes {

QString rawValue(CreativeMode mode)
{
    switch (mode) {
    case CreativeMode::surprise:
        return u"Surprise Me"_s;
    case CreativeMode::guided:
        return u"Guided"_s;
    case CreativeMode::full:
        return u"Full Control"_s;
    }
    // Reached only for a value outside the three enumerators, which gets an empty label.
    return {};
}

std::optional<CreativeMode> fromRawValue(const QString &text)
{
    for (const CreativeMode mode : allCases())
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

QList<CreativeMode> allCases()
{
    return {CreativeMode::surprise, CreativeMode::guided, CreativeMode::full};
}

} // namespace CreativeModes
