/*
 * Table-driven checks of RelativeDate. The parse rows show what parseUtc accepts: a full date and
 * time joined by T, with no zone or offset, and a fraction of seconds only when Fraction::allowed
 * is passed. Anything accepted comes back as a UTC QDateTime at millisecond precision. The
 * describe rows feed moments to describe against a fixed now and check the English phrase, past or
 * future, in whole units from seconds up to years. Each _data slot fills the table that its
 * same-named test slot reads row by row through QFETCH.
 */
#include "ui/core/RelativeDate.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class TestRelativeDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fractionAllowed");
        QTest::addColumn<QString>("expected"); // ISO with milliseconds, or empty when refused

        QTest::newRow("whole seconds") << u"2025-03-14T09:26:53"_s << false << u"2025-03-14T09:26:53.000Z"_s;
        // The same text that parses under allowed is refused outright under refused; the fraction
        // is not silently dropped.
        QTest::newRow("fraction refused") << u"2025-03-14T09:26:53.589"_s << false << QString();
        QTest::newRow("fraction allowed") << u"2025-03-14T09:26:53.589"_s << true << u"2025-03-14T09:26:53.589Z"_s;
        // Digits past the third are not kept: .589123 comes back as .589 milliseconds.
        QTest::newRow("microseconds") << u"2025-03-14T09:26:53.589123"_s << true << u"2025-03-14T09:26:53.589Z"_s;
        // A single digit counts as tenths, so .5 reads as 500 ms and prints as .500.
        QTest::newRow("one digit") << u"2025-03-14T09:26:53.5"_s << true << u"2025-03-14T09:26:53.500Z"_s;
        // Even Z, which names UTC itself, is refused: the input must carry no zone at all, and UTC
        // is assumed.
        QTest::newRow("zone suffix") << u"2025-03-14T09:26:53Z"_s << true << QString();
        QTest::newRow("offset") << u"2025-03-14T09:26:53+02:00"_s << true << QString();
        QTest::newRow("date only") << u"2025-03-14"_s << true << QString();
        // An impossible calendar day and an hour of 24 are both refused rather than rolled over
        // into the next day.
        QTest::newRow("no such day") << u"2025-02-30T09:26:53"_s << true << QString();
        QTest::newRow("hour 24") << u"2025-03-14T24:00:00"_s << false << QString();
        QTest::newRow("space for T") << u"2025-03-14 09:26:53"_s << false << QString();
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("words") << u"yesterday"_s << true << QString();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, fractionAllowed);
        QFETCH(QString, expected);
        const auto parsed = RelativeDate::parseUtc(
            text, fractionAllowed ? RelativeDate::Fraction::allowed : RelativeDate::Fraction::refused);
        // An empty expected string marks a refused row, so has_value must be the opposite of
        // emptiness.
        QCOMPARE(parsed.has_value(), !expected.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
            // ISODateWithMs on a UTC value always prints three fraction digits and a Z, which is
            // why every expected string ends that way.
            QCOMPARE(parsed->toString(Qt::ISODateWithMs), expected);
        }
    }

    void describe_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("expected");
        // now is 2025-03-14T12:00:00Z
        QTest::newRow("same moment") << u"2025-03-14T12:00:00"_s << u"0 seconds ago"_s;
        QTest::newRow("one second") << u"2025-03-14T11:59:59"_s << u"1 second ago"_s;
        QTest::newRow("59 seconds") << u"2025-03-14T11:59:01"_s << u"59 seconds ago"_s;
        QTest::newRow("one minute") << u"2025-03-14T11:59:00"_s << u"1 minute ago"_s;
        QTest::newRow("hours") << u"2025-03-14T09:30:00"_s << u"2 hours ago"_s;
        QTest::newRow("one day") << u"2025-03-13T12:00:00"_s << u"1 day ago"_s;
        QTest::newRow("six days") << u"2025-03-08T12:00:00"_s << u"6 days ago"_s;
        QTest::newRow("two weeks") << u"2025-02-28T12:00:00"_s << u"2 weeks ago"_s;
        // From 14 February to 14 March is exactly one calendar month. The next row starts one
        // second later, 28 days minus a second back, and still reads as 3 weeks.
        QTest::newRow("a calendar month") << u"2025-02-14T12:00:00"_s << u"1 month ago"_s;
        QTest::newRow("not yet a month") << u"2025-02-14T12:00:01"_s << u"3 weeks ago"_s;
        // From 2022-01-01 00:00 to 2025-03-14 12:00 is three whole years and part of a fourth, so
        // the count is floored to 3.
        QTest::newRow("years") << u"2022-01-01T00:00:00"_s << u"3 years ago"_s;
        // Moments after now take the "in N" form instead of "N ago".
        QTest::newRow("future hours") << u"2025-03-14T15:00:00"_s << u"in 3 hours"_s;
        QTest::newRow("future day") << u"2025-03-15T12:00:00"_s << u"in 1 day"_s;
    }

    void describe()
    {
        QFETCH(QString, moment);
        QFETCH(QString, expected);
        // Now is pinned rather than read from the clock, so every expected phrase is stable.
        const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
        // The parse result is dereferenced unchecked, so every describe row must be a whole-second
        // zoneless moment that parseUtc accepts under its default fraction rule.
        QCOMPARE(RelativeDate::describe(*RelativeDate::parseUtc(moment), now), expected);
    }
};

QTEST_GUILESS_MAIN(TestRelativeDate)
#include "tst_relativedate.moc"
