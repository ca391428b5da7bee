#pragma once

#include <QString>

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
};
