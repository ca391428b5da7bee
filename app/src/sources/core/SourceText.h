#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct ArticleInfo;
struct ContentSourceInfo;

// The texts and symbols of the article sources screen, worked out from the records.
class SourceText
{
public:
    SourceText() = delete;

    // The longest source name and pasted-text title the backend takes, in characters.
    static constexpr int maxNameLength = 300;
    // The longest pasted text the backend takes, in characters (code points).
    static constexpr qsizetype maxPastedLength = 2'000'000;

    // The length of a text as the backend counts it: in characters, not UTF-16 units.
    static qsizetype characterCount(const QString &text);
    // Said in the paste sheet before sending a text longer than the backend takes.
    static QString pastedTextTooLong(qsizetype length);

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

    // "<name>, <type>, <category>, <n> articles, enabled|disabled", and ", " with the
    // failure of its last refresh when it failed.
    static QString rowAccessibilityLabel(const ContentSourceInfo &source,
                                         const std::optional<QString> &refreshFailure = std::nullopt);

    // A source's failed refresh as its row tells it: "Refresh failed: <reason>".
    static QString refreshFailure(const QString &reason);
    // The status line of a refresh in which sources failed (source id → reason), naming
    // each source as the list calls it (its id when the list no longer holds it).
    static QString refreshFailures(const QMap<QString, QString> &failed, const QList<ContentSourceInfo> &sources);

    // A failed act on one named source or feed: "Could not <verb> <name>: <reason>", as a failed refresh names a source.
    static QString actionFailure(const QString &verb, const QString &name, const QString &reason);

    // The confirmation of an added address: "Added: " and the feed's name when the address
    // was a feed (its source in `sources` is one), else the article's title.
    static QString addedAddress(const ArticleInfo &article, const QList<ContentSourceInfo> &sources);

    // "<n> articles" (no singular form).
    static QString articles(qint64 count);
};
