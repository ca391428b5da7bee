/*
 * Decodes and encodes the feed document through JSONValue. Decoding requires an object, reads the
 * five required strings in a fixed order and then the optional minimum version, and reports the
 * first problem as a JSONCodingError. Encoding writes the same keys back.
 */
#include "shell/update/core/VersionInfo.h"

#include "bridge/JSONCodingError.h"

using namespace Qt::StringLiterals;

namespace {

// Three failures are told apart: an absent key throws KeyNotFound, a null value throws
// ValueNotFound, and a value that is not a string throws TypeMismatch.
QString requiredString(const JSONValue &object, const QString &key)
{
    const std::optional<JSONValue> member = object.member(key);
    if (!member)
        throw JSONCodingError(JSONCodingError::Kind::KeyNotFound, u"No value associated with key \""_s + key + u'"');
    if (member->isNull())
        throw JSONCodingError(JSONCodingError::Kind::ValueNotFound,
                              u"Expected String value for key \""_s + key + u"\" but found null"_s);
    const std::optional<QString> text = member->stringValue();
    if (!text)
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch,
                              u"Expected to decode String for key \""_s + key + u'"');
    return *text;
}

// An absent key and a null value both mean no value; only a present value of another type throws.
std::optional<QString> optionalString(const JSONValue &object, const QString &key)
{
    const std::optional<JSONValue> member = object.member(key);
    if (!member || member->isNull())
        return std::nullopt;
    const std::optional<QString> text = member->stringValue();
    if (!text)
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch,
                              u"Expected to decode String for key \""_s + key + u'"');
    return text;
}

} // namespace

VersionInfo VersionInfo::fromJson(const JSONValue &value)
{
    if (!value.isObject())
        throw JSONCodingError(JSONCodingError::Kind::TypeMismatch, u"Expected to decode Dictionary"_s);
    // Keys are read in this order, so a document missing both build and releaseDate reports build.
    VersionInfo info;
    info.version = requiredString(value, u"version"_s);
    info.build = requiredString(value, u"build"_s);
    info.releaseNotes = requiredString(value, u"releaseNotes"_s);
    info.downloadURL = requiredString(value, u"downloadURL"_s);
    info.releaseDate = requiredString(value, u"releaseDate"_s);
    info.minimumVersion = optionalString(value, u"minimumVersion"_s);
    return info;
}

VersionInfo VersionInfo::fromJson(QByteArrayView text)
{
    return fromJson(JSONValue::fromJson(text));
}

JSONValue VersionInfo::toJson() const
{
    JSONValue object = JSONValue::object({
        {u"version"_s, version},
        {u"build"_s, build},
        {u"releaseNotes"_s, releaseNotes},
        {u"downloadURL"_s, downloadURL},
        {u"releaseDate"_s, releaseDate},
    });
    // Leaving out an absent minimumVersion keeps the round trip exact: fromJson of toJson gives
    // back an equal VersionInfo, because an absent key decodes to no value.
    if (minimumVersion)
        object.insert(u"minimumVersion"_s, *minimumVersion);
    return object;
}
