#pragma once

#include <QString>
#include <QStringList>

// The rules of a song's tag list and of its tag chips. Tags compare as Unicode text:
// canonically equivalent texts are equal, letter case counts.
class TagRules
{
public:
    TagRules() = delete;

    // Whether two tags are the same tag.
    static bool same(const QString &a, const QString &b);
    // Whether the list holds the tag.
    static bool contains(const QStringList &tags, const QString &tag);

    // The typed text as a new tag: white space and line breaks trimmed from both ends, then
    // lower-cased with the locale-independent Unicode mapping. May be empty.
    static QString canonical(const QString &typed);
    // The list with the typed text added at its end as a canonical tag, unless that tag is
    // empty or already in the list. Entries already in the list are never changed.
    static QStringList adding(const QStringList &tags, const QString &typed);
    // The list without every entry that is the same tag as `tag`, the rest in order.
    static QStringList removing(const QStringList &tags, const QString &tag);

    // Accessibility of a chip: "Tag: " + tag, and its hint by what the chip does.
    static QString chipName(const QString &tag);
    static QString chipHint(bool removable, bool tappable);
    // Accessible name of a chip's remove button.
    static QString removeButtonName(const QString &tag);
};
