#pragma once

#include <QList>
#include <QString>
#include <optional>

// How much of the song the user describes on the Explore screen. The raw values are the
// mode picker's labels, in its order.
enum class CreativeMode { surprise, guided, full };

namespace CreativeModes {

QString rawValue(CreativeMode mode);
// None for any text that is not a raw value.
std::optional<CreativeMode> fromRawValue(const QString &text);
QList<CreativeMode> allCases();

} // namespace CreativeModes
