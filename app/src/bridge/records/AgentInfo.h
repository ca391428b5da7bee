#pragma once

#include <QString>
#include <optional>

// A chat persona. Identity: id. Never read from or written to JSON.
struct AgentInfo
{
    QString id{};
    QString name{};
    QString avatarImage{}; // name of an image asset
    QString description{};
    std::optional<QString> endpoint{};

    bool operator==(const AgentInfo &) const = default;
};
