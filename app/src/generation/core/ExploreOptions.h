#pragma once

#include "bridge/records/SourceStatusInfo.h"
#include "bridge/records/VectorContact.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The options of the Explore screen's pickers: what each shows and the value it stores.
namespace ExploreOptions {

struct Option
{
    QString text;
    std::optional<QString> value; // none for "Any" of the person picker

    friend bool operator==(const Option &, const Option &) = default;
};

// "Any", then one option per contact: its display name and chunk count; the value is the handle.
QList<Option> personOptions(const QList<VectorContact> &contacts,
                            const std::function<QString(const QString &handle)> &displayName);
// "Any" (empty value), then the three periods.
QList<Option> timeOptions();
// "Any" (empty value), then one option per category, shown capitalised word by word.
QList<Option> categoryOptions(const std::optional<SourceStatusInfo> &status);

// First letter of each word upper-case, the others lower-case.
QString capitalized(const QString &text);

} // namespace ExploreOptions
