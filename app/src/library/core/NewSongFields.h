#pragma once

#include "bridge/JSONValue.h"

#include <QString>
#include <QStringList>
#include <optional>

// The texts of the new-song form and the rules that turn them into the fields of
// "create_song". Blanks are white space other than line breaks (space, tab and the other
// space separators).
struct NewSongFields
{
    QString title;
    QString genre;
    QString mood;
    QString bpm;
    QString key;
    QString lyrics;
    QString notes;
    QString tagsText;

    // The text without blanks at either end (line breaks stay).
    static QString trimBlanks(const QString &text);
    // Split at commas, each piece trimmed and lower-cased, empty pieces dropped; order and
    // repeats kept.
    static QStringList tagsFrom(const QString &tagsText);
    // An optional sign and one or more ASCII digits, nothing else, within 64 bits.
    static std::optional<qint64> bpmFrom(const QString &bpm);

    // Whether "Create Song" may be pressed.
    bool canCreate(bool isCreating) const { return !isCreating && !trimBlanks(title).isEmpty(); }
    // The request's fields: the trimmed title always, the rest only when given.
    JSONValue toJson() const;
};
