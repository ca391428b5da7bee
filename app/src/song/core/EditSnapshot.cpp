/*
 * Converts a stored song into the form's texts, leaving missing optional fields empty, printing
 * the BPM with QString::number and flattening the lyric sections through LyricsFormat.
 */
#include "EditSnapshot.h"

#include "LyricsFormat.h"

EditSnapshot EditSnapshot::fromSong(const Song &song)
{
    EditSnapshot snapshot;
    snapshot.title = song.title.value_or(QString());
    snapshot.genre = song.genre.value_or(QString());
    snapshot.mood = song.mood.value_or(QString());
    snapshot.bpm = song.bpm ? QString::number(*song.bpm) : QString();
    snapshot.key = song.key.value_or(QString());
    snapshot.lyrics = song.structure ? LyricsFormat::flattened(*song.structure) : QString();
    snapshot.notes = song.notes.value_or(QString());
    snapshot.tags = song.tags.value_or(QStringList());
    return snapshot;
}
