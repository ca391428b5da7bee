#pragma once

#include "EditSnapshot.h"
#include "bridge/JSONValue.h"

#include <QMap>
#include <QString>
#include <optional>

// The fields object of "update_song" built from the edit form. Texts go as they stand,
// nothing trimmed: title and lyrics always, genre, mood, key and notes as null when empty;
// tags always (an empty array when none); bpm the number the text reads as, else null.
class SongUpdateFields
{
public:
    SongUpdateFields() = delete;

    static QMap<QString, JSONValue> build(const EditSnapshot &form);
    // Only the fields whose values differ from those of `base` (the form the edit began
    // from): fields left alone keep what is stored, even when it has changed meanwhile.
    static QMap<QString, JSONValue> changed(const EditSnapshot &form, const EditSnapshot &base);

    // The typed BPM as a number: an optional single "+" or "-" and one or more ASCII digits,
    // nothing else, within the signed 64-bit range; none for every other text.
    static std::optional<qint64> bpm(const QString &typed);
};
