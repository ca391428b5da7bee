/*
 * Keeps the ticked default-feed addresses as a list in ticking order and works out each chip's
 * state from that list and the current sources. The static helpers order the categories and turn
 * one ticked address into the adds sent for it, one per category that lists it.
 */
#include "sources/core/DefaultFeedSelection.h"

#include "bridge/records/ContentSourceInfo.h"
#include "bridge/records/FeedInfo.h"

#include <algorithm>

bool DefaultFeedSelection::press(const FeedInfo &feed, const QList<ContentSourceInfo> &sources)
{
    if (isAdded(feed.url, sources))
        return false;
    // removeAll returns how many entries it dropped. Zero means the address was not ticked, so it
    // is appended, and each press toggles.
    if (!m_urls.removeAll(feed.url))
        m_urls.append(feed.url);
    return true;
}

DefaultFeedSelection::ChipState DefaultFeedSelection::state(const FeedInfo &feed,
                                                            const QList<ContentSourceInfo> &sources) const
{
    if (isAdded(feed.url, sources))
        return ChipState::added;
    return contains(feed.url) ? ChipState::selected : ChipState::neither;
}

bool DefaultFeedSelection::isAdded(const QString &url, const QList<ContentSourceInfo> &sources)
{
    return std::any_of(sources.cbegin(), sources.cend(),
                       [&url](const ContentSourceInfo &source) { return source.url && *source.url == url; });
}

QStringList DefaultFeedSelection::categoryOrder(const FeedMap &feeds)
{
    QStringList keys = feeds.keys();
    // Comparing UCS-4 gives true code-point order. QString's own comparison goes by UTF-16 units,
    // which would sort characters above U+FFFF before those in U+E000–U+FFFF.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return keys;
}

QList<DefaultFeedSelection::FeedAdd> DefaultFeedSelection::addsFor(const QString &url, const FeedMap &feeds)
{
    QList<FeedAdd> adds;
    for (auto it = feeds.cbegin(); it != feeds.cend(); ++it) {
        const QList<FeedInfo> &list = it.value();
        const auto found =
            std::find_if(list.cbegin(), list.cend(), [&url](const FeedInfo &feed) { return feed.url == url; });
        if (found != list.cend())
            adds.append({url, found->name, it.key()});
    }
    return adds;
}
