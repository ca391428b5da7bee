/*
 * Decodes and encodes a release description as a JSON object: version, build, release notes,
 * download address, release date and an optional minimum version. Two helpers each read one string
 * member and throw JSONCodingError with a kind that tells a missing key, a null and a non-string
 * apart. fromJson applies them member by member, and toJson writes the same keys back.
 */
#include "VersionInfo.h"

#include "bridge/JSONCodingError.h"

namespace {

QString requiredString(const JSONValue &object, const QString &key)
{
    const std::optional<JSONValue> member = object.member(key);
    if (!member)
        throw JSONCodingError(JSONCodingError::Kind::KeyNotFound,
                              QStringLiteral("No value associated with key \"") + key + u'"');
    // Null is checked before the type, so {"build": null} reports ValueNotFound rather than
    // TypeMismatch.
    if (member->isNull())
        throw JSONCodingError(JSONCodingError::Kind::ValueNotFound,
                              QStringLiteral("Expected String value for key \"") + key
                                  + QStringLiteral("\" but found null"));
    const std::optional<QString> text = member->stringValue();
    if (!text)
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch,
                              QStringLiteral("Expected to decode String for key \"") + key + u'"');
    return *text;
}

std::optional<QString> optionalString(const JSONValue &object, const QString &key)
{
    const std::optional<JSONValue> member = object.member(key);
    // A missing key and a null both give none, so an object written by toJson without
    // minimumVersion reads back the same; a present non-string still throws.
    if (!member || member->isNull())
        return std::nullopt;
    const std::optional<QString> text = member->stringValue();
    if (!text)
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch,
                              QStringLiteral("Expected to decode String for key \"") + key + u'"');
    return text;
}

} // namespace

VersionInfo VersionInfo::fromJson(const JSONValue &value)
{
    if (!value.isObject())
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch,
                              QStringLiteral("Expected to decode Dictionary"));
    VersionInfo info;
    // The first failing member throws, so an object lacking both version and build reports
    // version. Keys other than these six are never read.
    info.version = requiredString(value, QStringLiteral("version"));
    info.build = requiredString(value, QStringLiteral("build"));
    info.releaseNotes = requiredString(value, QStringLiteral("releaseNotes"));
    info.downloadURL = requiredString(value, QStringLiteral("downloadURL"));
    info.releaseDate = requiredString(value, QStringLiteral("releaseDate"));
    info.minimumVersion = optionalString(value, QStringLiteral("minimumVersion"));
    return info;
}

VersionInfo VersionInfo::fromJson(QByteArrayView text)
{
    return fromJson(JSONValue::fromJson(text));
}

JSONValue VersionInfo::toJson() const
{
    JSONValue object = JSONValue::object({
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
        {QStringLiteral("releaseNotes"), releaseNotes},
        {QStringLiteral("downloadURL"), downloadURL},
        {QStringLiteral("releaseDate"), releaseDate},
    });
    // A missing minimumVersion is left out of the object rather than written as null.
    if (minimumVersion)
        object.insert(QStringLiteral("minimumVersion"), *minimumVersion);
    return object;
}
