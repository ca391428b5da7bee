#pragma once

#include <QJsonValue>
#include <QString>

class JSONNode;

// A theme of the knowledge graph ("list_themes"). Identity: name.
struct ThemeSummary
{
    QString name{};
    qint64 frequency = 0;

    static ThemeSummary fromJson(const QJsonValue &value);
    static ThemeSummary fromJson(const JSONNode &value);
    bool operator==(const ThemeSummary &) const = default;
};
