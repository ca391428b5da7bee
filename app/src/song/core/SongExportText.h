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
    // The title made safe as a file name: no path separators, control characters or
    // leading dots; "Untitled" when nothing is left.
    static QString fileBaseName(const std::optional<QString> &title);
    // fileBaseName() + "." + extension.
    static QString fileName(const std::optional<QString> &title, const QString &extension);
};
