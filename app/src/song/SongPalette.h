#pragma once

#include <QColor>

// The platform tints the song screen uses beside the brand colours and Color's signal colours.
class SongPalette
{
public:
    SongPalette() = delete;

    static QColor blue();
    static QColor purple();
    static QColor teal();
};
