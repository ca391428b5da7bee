#pragma once

#include "bridge/JSONValue.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// The update feed's document: the newest published version of the application.
struct VersionInfo
{
    QString version;
    QString build;
    QString releaseNotes;
    QString downloadURL;
    QString releaseDate;
    std::optional<QString> minimumVersion; // absent or null: none

    // Unknown keys are ignored; a missing required key or a value of another type throws
    // JSONCodingError.
    static VersionInfo fromJson(const JSONValue &value);
    static VersionInfo fromJson(QByteArrayView text);
    // minimumVersion is left out when absent.
    JSONValue toJson() const;

    friend bool operator==(const VersionInfo &, const VersionInfo &) = default;
};
