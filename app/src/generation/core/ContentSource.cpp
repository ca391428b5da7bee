/*
 * Maps each content source to its picker label and back; fromRawValue scans allCases, so a case
 * missing from that list never parses.
 */
#include "ContentSource.h"

using namespace Qt::StringLiterals;

namespace ContentSources {

QString rawValue(ContentSource source)
{
    switch (source) {
    case ContentSource::conversations:
        return u"Conversations"_s;
    case ContentSource::articles:
        return u"Articles"_s;
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}

std::optional<ContentSource> fromRawValue(const QString &text)
{
    for (const ContentSource source : allCases())
        if (rawValue(source) == text)
            return source;
    return std::nullopt;
}

QList<ContentSource> allCases()
{
    return {ContentSource::conversations, ContentSource::articles};
}

} // namespace ContentSources
