/*
 * Lists the Theory menu entries for one song in a fixed order, with a default Item (action
 * divider, empty texts, enabled) standing for each divider.
 */
#include "TheoryMenuItems.h"

using namespace Qt::StringLiterals;

QList<TheoryMenuItems::Item> TheoryMenuItems::forSong(const Song &song)
{
    // Only whether an audio file is set counts, not its content, so an empty path still enables
    // the audio items.
    const bool hasAudio = song.audioFile.has_value();
    const Item divider;
    QList<Item> items{
        {Action::generateChords, u"Generate Chords"_s, u"music.note.list"_s, true},
        {Action::generateTabs, u"Generate Guitar Tabs"_s, u"guitars"_s, true},
        {Action::generateEcosystem, u"Generate Ecosystem Data"_s, u"sparkles"_s, true},
        divider,
        {Action::exportMIDI, u"Export MIDI"_s, u"pianokeys"_s, true},
        {Action::exportMusicXML, u"Export Sheet Music"_s, u"doc.text"_s, true},
        divider,
        {Action::enrichAll, u"Enrich All"_s, u"wand.and.stars"_s, true},
        divider,
        {Action::generateAudio, u"Generate Audio"_s, u"waveform.path.ecg"_s, true},
        {Action::alignLyrics, u"Align Lyrics to Audio"_s, u"text.alignleft"_s, hasAudio},
    };
    // Without audio the list ends after Align, which stays listed but disabled; with audio, a
    // divider and two more actions follow.
    if (hasAudio) {
        items.append(divider);
        items.append({Action::reAnalyzeAudio, u"Re-Analyze Audio"_s, u"waveform.badge.magnifyingglass"_s, true});
        items.append({Action::postProductionEcosystem, u"Post-Production Ecosystem"_s, u"checkmark.seal"_s, true});
    }
    return items;
}
