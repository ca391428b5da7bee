#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct ContentSourceInfo;

// The texts and symbols of the article sources screen, worked out from the records.
class SourceText
{
public:
    SourceText() = delete;

    // The category choices of every picker on the screen, in order, as stored and sent.
    static const QStringList &categories();

    // First letter of each word upper case, the rest lower case ("culture" → "Culture").
    static QString capitalized(const QString &text);

    // The symbol of a source type: feeds, pages, pasted texts, anything else.
    static QString typeSymbol(const QString &sourceType);

    // When a feed was last fetched: "Never" without a time, "?" for a time that is not
    // exactly "yyyy-MM-ddTHH:mm:ss" (read as UTC), else the time relative to `now`.
    static QString lastFetched(const std::optional<QString> &lastFetched,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());

    // "<name>, <type>, <category>, <n> articles, enabled|disabled".
    static QString rowAccessibilityLabel(const ContentSourceInfo &source);

    // "<n> articles" (no singular form).
    static QString articles(qint64 count);
};
