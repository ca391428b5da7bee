#pragma once

#include "bridge/records/Song.h"

#include <QString>
#include <optional>

// The texts the song actions copy and the file names they propose.
class SongExportText
{
public:
    SongExportText() = delete;

    // The title, "[SECTION]" labels and lyrics with real line breaks, each block followed by
    // an empty line; none when the song has no sections.
    static std::optional<QString> lyrics(const Song &song);
    // The whole record as compact JSON.
    static QString json(const Song &song);
    // The longest file name, in UTF-8 bytes, that file systems take.
    static constexpr qsizetype maxFileNameBytes = 255;

    // The title made safe as a file name for every export: no quotes, path separators,
    // wildcard or redirection characters, control characters, leading dots or trailing dots
    // and blanks; "Untitled" when nothing is left.
    static QString fileBaseName(const std::optional<QString> &title);
    // fileBaseName() + "." + extension, the name cut at a character boundary so that the
    // whole stays within maxFileNameBytes.
    static QString fileName(const std::optional<QString> &title, const QString &extension);
};
