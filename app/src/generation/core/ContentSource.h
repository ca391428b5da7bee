#pragma once

#include <QList>
#include <QString>
#include <optional>

// The material an Explore song is drawn from. The raw values are the source picker's
// labels, in its order.
enum class ContentSource { conversations, articles };

namespace ContentSources {

QString rawValue(ContentSource source);
// None for any text that is not a raw value.
std::optional<ContentSource> fromRawValue(const QString &text);
QList<ContentSource> allCases();

} // namespace ContentSources
