#pragma once

#include <QJsonValue>
#include <QString>

// A theme of the knowledge graph ("list_themes"). Identity: name.
struct ThemeSummary
{
    QString name{};
    qint64 frequency = 0;

    static ThemeSummary fromJson(const QJsonValue &value);
    bool operator==(const ThemeSummary &) const = default;
};
