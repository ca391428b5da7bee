#pragma once

#include <QString>

// One optional backend feature as "check_optional_deps" reports it; identified by `id`.
struct OptionalFeature
{
    QString id;
    QString name;
    QString description;
    QString pipExtra;
    bool installed = false;

    friend bool operator==(const OptionalFeature &, const OptionalFeature &) = default;
};
