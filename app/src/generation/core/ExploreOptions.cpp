/*
 * Builds picker option lists whose first entry is always "Any", followed by one entry per contact,
 * period or category; capitalized formats the category labels.
 */
#include "ExploreOptions.h"

using namespace Qt::StringLiterals;

namespace ExploreOptions {

QList<Option> personOptions(const QList<VectorContact> &contacts,
                            const std::function<QString(const QString &handle)> &displayName)
{
    QList<Option> options{{u"Any"_s, std::nullopt}};
    for (const VectorContact &contact : contacts) {
        // Without a displayName function the raw handle is shown. For example, a contact with 12
        // chunks shown as "Sam" reads "Sam (12)" and stores its handle.
        const QString name = displayName ? displayName(contact.name) : contact.name;
        options.append({name + u" ("_s + QString::number(contact.chunkCount) + u')', contact.name});
    }
    return options;
}

QList<Option> timeOptions()
{
    return {{u"Any"_s, QString()},
            {u"This Week"_s, u"this_week"_s},
            {u"Last Week"_s, u"last_week"_s},
            {u"Recent"_s, u"recent"_s}};
}

QList<Option> categoryOptions(const std::optional<SourceStatusInfo> &status)
{
    QList<Option> options{{u"Any"_s, QString()}};
    if (status)
        for (const QString &category : status->categories)
            options.append({capitalized(category), category});
    return options;
}

QString capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Any character that is not a letter or digit starts a new word, so "hip-hop" gives "Hip-Hop"
    // and "ROCK n roll" gives "Rock N Roll".
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            result += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            result += c;
            wordStart = true;
        }
    }
    return result;
}

} // namespace ExploreOptions
