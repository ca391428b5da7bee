/*
 * Scans the contacts in list order and returns the backend name of the first one that contains the
 * filter, ignoring case.
 */
#include "messages/core/ContactFilter.h"

#include "bridge/records/VectorContact.h"

std::optional<QString> ContactFilter::firstMatch(const QList<VectorContact> &contacts, const QString &filter)
{
    if (filter.isEmpty())
        return std::nullopt;
    for (const VectorContact &contact : contacts) {
        if (contact.name.contains(filter, Qt::CaseInsensitive))
            return contact.name;
    }
    return std::nullopt;
}
