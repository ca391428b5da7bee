#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Stored moments as the rows show them: read from the backend's ISO text and told relative
// to the present ("2 days ago", "in 3 hours").
namespace RelativeDate {

enum class Fraction { refused, allowed };

// Reads exactly "yyyy-MM-ddTHH:mm:ss" (with `allowed`, also a fraction of a second after the
// seconds) as UTC; no time-zone designator, no date alone.
std::optional<QDateTime> parseUtc(const QString &text, Fraction fraction = Fraction::refused);

// The moment relative to `now` in its largest whole unit (years, months, weeks, days, hours,
// minutes, seconds), full unit names, numeric: "1 day ago", "in 2 hours", "0 seconds ago".
QString describe(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace RelativeDate
