/*
 * Constant colour values for the song screen, each returned as a new QColor.
 */
#include "SongPalette.h"

QColor SongPalette::blue()
{
    return QColor(0x00, 0x7A, 0xFF);
}

QColor SongPalette::purple()
{
    return QColor(0xAF, 0x52, 0xDE);
}

QColor SongPalette::teal()
{
    return QColor(0x30, 0xB0, 0xC7);
}
