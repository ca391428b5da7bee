#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// What a jump between tabs hands the target screen. Every field is optional; a sender
// fills only what its target reads. Equal when every field is equal.
struct TabNavigationPayload
{
    std::optional<QString> person;
    std::optional<QString> theme;
    std::optional<QString> emotion;
    std::optional<QString> prompt;
    std::optional<QStringList> graphNodeIds;
    std::optional<QString> contactFilter;
    std::optional<QString> songId;

    friend bool operator==(const TabNavigationPayload &, const TabNavigationPayload &) = default;
};

Q_DECLARE_METATYPE(TabNavigationPayload)
