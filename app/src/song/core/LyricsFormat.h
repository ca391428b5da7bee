#pragma once

#include <QList>
#include <QString>

struct SongSection;

// How stored lyrics are written wherever they are shown or copied: the two characters
// backslash and n stand for a line break, section labels are capitals in square brackets.
class LyricsFormat
{
public:
    LyricsFormat() = delete;

    // The text with every backslash-n pair replaced by a line break.
    static QString withLineBreaks(const QString &stored);
    // "[" + the name in capitals, underscores shown as blanks + "]" (view mode, printed page).
    static QString sectionHeader(const QString &section);
    // "[" + the name in capitals + "]", underscores kept (edit form, copied lyrics).
    static QString sectionLabel(const QString &section);
    // The sections as one editable text: per section its label line and its lyrics with line
    // breaks, one blank line between sections; empty when there are none.
    static QString flattened(const QList<SongSection> &sections);
};
