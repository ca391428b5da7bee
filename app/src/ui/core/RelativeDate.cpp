/*
 * Parses the backend's fixed ISO timestamps into UTC QDateTime values using two anchored patterns.
 * It also phrases the gap between a moment and now in the largest unit whose whole count is above
 * zero.
 */
#include "ui/core/RelativeDate.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace RelativeDate {

std::optional<QDateTime> parseUtc(const QString &text, Fraction fraction)
{
    static const QRegularExpression whole(u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"_s);
    static const QRegularExpression fractional(
        u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{1,9})$"_s);
    QRegularExpressionMatch match = whole.match(text);
    // The fractional pattern is tried only when the whole-second pattern fails and fractions are
    // allowed.
    if (!match.hasMatch() && fraction == Fraction::allowed)
        match = fractional.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int milliseconds = 0;
    if (match.lastCapturedIndex() >= 7)
        milliseconds = QString(match.captured(7) + u"00"_s).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    // Out-of-range fields such as month 13 or hour 24 make the date or time invalid, so the text
    // is refused.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString describe(const QDateTime &moment, const QDateTime &now)
{
    // Equal moments count as past, giving "0 seconds ago".
    const bool past = moment <= now;
    const QDateTime earlier = std::min(moment, now).toUTC();
    const QDateTime later = std::max(moment, now).toUTC();
    // Calendar months come from the year and month numbers, minus one if adding them to the
    // earlier moment overshoots the later one. For example, Jan 31 to Feb 15 gives 1, but Jan 31
    // plus one month lands at the end of February, after Feb 15, so the count is 0.
    qint64 months =
        qint64(later.date().year() - earlier.date().year()) * 12 + (later.date().month() - earlier.date().month());
    if (months > 0 && earlier.addMonths(int(months)) > later)
        --months;
    months = std::max<qint64>(months, 0);
    const qint64 seconds = earlier.secsTo(later);

    struct Unit
    {
        qint64 count;
        const char *singular;
        const char *plural;
    };
    // Units run from largest to smallest, and the first positive count wins. Weeks and smaller
    // units come from elapsed seconds, not the calendar.
    const Unit units[] = {
        {months / 12, "year", "years"},   {months, "month", "months"},       {seconds / (7 * 86400), "week", "weeks"},
        {seconds / 86400, "day", "days"}, {seconds / 3600, "hour", "hours"}, {seconds / 60, "minute", "minutes"},
        {seconds, "second", "seconds"},
    };
    Unit chosen = units[std::size(units) - 1];
    for (const Unit &unit : units) {
        if (unit.count > 0) {
            chosen = unit;
            break;
        }
    }
    const QString amount =
        QString::number(chosen.count) + u' ' + QLatin1StringView(chosen.count == 1 ? chosen.singular : chosen.plural);
    return past ? amount + u" ago"_s : u"in "_s + amount;
}

} // namespace RelativeDate
