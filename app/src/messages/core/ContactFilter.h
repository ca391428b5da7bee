#pragma once

#include <QList>
#include <QString>
#include <optional>

struct VectorContact;

// The contact a contact filter (from the graph's "View Messages") picks.
class ContactFilter
{
public:
    ContactFilter() = delete;

    // The name of the first contact whose backend name contains the filter, ignoring case;
    // none when none does. An empty filter picks nothing (every name would contain it).
    static std::optional<QString> firstMatch(const QList<VectorContact> &contacts, const QString &filter);
};
