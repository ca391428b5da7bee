#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct ContentSourceInfo;
struct FeedInfo;

// The default feeds the user has ticked, by address, and how each chip looks.
class DefaultFeedSelection
{
public:
    enum class ChipState { added, selected, neither };

    // One "add_source" the pass sends for a ticked address.
    struct FeedAdd
    {
        QString url;
        QString name;
        QString category;
        bool operator==(const FeedAdd &) const = default;
    };

    using FeedMap = QMap<QString, QList<FeedInfo>>;

    // The ticked addresses in the order they were ticked.
    const QStringList &urls() const { return m_urls; }
    qsizetype count() const { return m_urls.size(); }
    bool isEmpty() const { return m_urls.isEmpty(); }
    bool contains(const QString &url) const { return m_urls.contains(url); }
    void clear() { m_urls.clear(); }

    // A press on a chip: an added feed does nothing, a ticked one is unticked, another one
    // is ticked. True when the selection changed.
    bool press(const FeedInfo &feed, const QList<ContentSourceInfo> &sources);

    // Added when some source has the feed's address as its url (exact text), else selected
    // when ticked, else neither.
    ChipState state(const FeedInfo &feed, const QList<ContentSourceInfo> &sources) const;
    static bool isAdded(const QString &url, const QList<ContentSourceInfo> &sources);

    // The category keys in ascending order of their code points.
    static QStringList categoryOrder(const FeedMap &feeds);
    // The adds for one address: per category that lists it, its first feed of that address.
    static QList<FeedAdd> addsFor(const QString &url, const FeedMap &feeds);

private:
    QStringList m_urls;
};
