// Song, its nested records, and library entries: reading by the strict rules and writing.

#include "RecordTestSupport.h"

#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace RecordTest;

namespace {

// Checks reading and writing of the full Song record with all its nested records, and of the
// SongSummary entries in a library list. A spec table gives, for each record, the fixture and path
// of one sample object and each member's JSON kind and whether it is required; members_data and
// members run over it. The remaining tests read fixtures or inline JSON and compare fields, and
// round-trip the full song through toJson. They also check that writing leaves out absent and
// unknown members, list inputs that must or must not read, and pin the error kind and path text of
// failures deep in a record or list.
const QList<RecordSpec> &songSpecs()
{
    using T = Type;
    // Every Song member is optional, so {} is a valid Song. Required members appear only in nested
    // records and in SongSummary (id, title, favorited). bpm is an Integer in Song but a Real in
    // the audio analysis, and source_info maps to a different record in Song than in SongSummary.
    static const QList<RecordSpec> specs{
        spec<Song>("Song", "song_full.json", {},
                   {{"id", T::Text, false},
                    {"title", T::Text, false},
                    {"genre", T::Text, false},
                    {"mood", T::Text, false},
                    {"bpm", T::Integer, false},
                    {"key", T::Text, false},
                    {"structure", T::RecordList, false},
                    {"notes", T::Text, false},
                    {"tags", T::TextList, false},
                    {"error", T::Text, false},
                    {"person", T::Text, false},
                    {"favorited", T::Flag, false},
                    {"instrumentation", T::TextList, false},
                    {"ecosystem", T::Record, false},
                    {"inspired_by", T::TextList, false},
                    {"created_at", T::Text, false},
                    {"updated_at", T::Text, false},
                    {"_meta", T::Record, false},
                    {"content_type", T::Text, false},
                    {"source_info", T::Record, false},
                    {"music_theory", T::Record, false},
                    {"guitar_tabs", T::Text, false},
                    {"midi_file", T::Text, false},
                    {"audio_file", T::Text, false},
                    {"audio_metadata", T::Record, false}}),
        spec<Song>("SongSection", "song_full.json", {u"structure"_s, u"1"_s},
                   {{"section", T::Text, true},
                    {"lyrics", T::Text, true},
                    {"chords", T::Text, false},
                    {"dynamics", T::Text, false},
                    {"energy", T::Real, false},
                    {"guitar_tab", T::Text, false}}),
        spec<Song>("SongMeta", "song_full.json", {u"_meta"_s},
                   {{"model", T::Text, false}, {"provider", T::Text, false}, {"mode", T::Text, false}}),
        spec<Song>("SongSourceInfo", "song_full.json", {u"source_info"_s},
                   {{"content_type", T::Text, false},
                    {"participants", T::TextList, false},
                    {"date_range_start", T::Text, false},
                    {"date_range_end", T::Text, false},
                    {"chunks_explored", T::Integer, false},
                    {"total_messages", T::Integer, false},
                    {"articles_used", T::RecordList, false}}),
        spec<Song>("ArticleSourceRef", "song_full.json", {u"source_info"_s, u"articles_used"_s, u"0"_s},
                   {{"title", T::Text, false},
                    {"source_name", T::Text, false},
                    {"published", T::Text, false},
                    {"category", T::Text, false}}),
        spec<Song>("MusicTheory", "song_full.json", {u"music_theory"_s},
                   {{"chord_progression", T::Text, false},
                    {"chord_progression_analysis", T::Text, false},
                    {"scale", T::Text, false},
                    {"time_signature", T::Text, false},
                    {"suggested_tempo_feel", T::Text, false}}),
        spec<Song>("EcosystemMetadata", "song_full.json", {u"ecosystem"_s},
                   {{"visualizer_prompt", T::Text, false},
                    {"color_palette", T::TextList, false},
                    {"visual_mood", T::Text, false},
                    {"lighting_cues", T::RecordList, false},
                    {"dsp_suggestions", T::Record, false},
                    {"energy_map", T::RecordList, false},
                    {"source", T::Text, false}}),
        spec<Song>("LightingCue", "song_full.json", {u"ecosystem"_s, u"lighting_cues"_s, u"1"_s},
                   {{"section", T::Text, true},
                    {"description", T::Text, false},
                    {"color", T::Text, false},
                    {"intensity", T::Real, false}}),
        spec<Song>("EnergyMapEntry", "song_full.json", {u"ecosystem"_s, u"energy_map"_s, u"1"_s},
                   {{"section", T::Text, true}, {"energy", T::Real, false}, {"dynamics", T::Text, false}}),
        spec<Song>("DSPSuggestions", "song_full.json", {u"ecosystem"_s, u"dsp_suggestions"_s},
                   {{"reverb", T::Text, false},
                    {"compression", T::Text, false},
                    {"effects", T::TextList, false},
                    {"eq_notes", T::Text, false}}),
        spec<Song>("AudioAnalysisResult", "song_full.json", {u"audio_metadata"_s},
                   {{"bpm", T::Real, false},
                    {"key", T::Text, false},
                    {"duration", T::Real, false},
                    {"chords", T::TextList, false},
                    {"instruments", T::TextList, false},
                    {"energy_curve", T::RecordList, false},
                    {"spectral_centroid", T::Real, false},
                    {"genre_tags", T::TextList, false},
                    {"mood_tags", T::TextList, false},
                    {"midi_path", T::Text, false},
                    {"backends_used", T::TextList, false}}),
        spec<Song>("EnergyPoint", "song_full.json", {u"audio_metadata"_s, u"energy_curve"_s, u"2"_s},
                   {{"time", T::Real, true}, {"energy", T::Real, true}}),
        spec<QList<SongSummary>>("SongSummary", "song_list.json", {u"1"_s},
                                 {{"id", T::Text, true},
                                  {"title", T::Text, true},
                                  {"genre", T::Text, false},
                                  {"mood", T::Text, false},
                                  {"person", T::Text, false},
                                  {"favorited", T::Flag, true},
                                  {"tags", T::TextList, false},
                                  {"provider", T::Text, false},
                                  {"created_at", T::Text, false},
                                  {"content_type", T::Text, false},
                                  {"source_info", T::Record, false},
                                  {"audio_file", T::Text, false}}),
        spec<QList<SongSummary>>(
            "SourceAttribution", "song_list.json", {u"1"_s, u"source_info"_s},
            {{"source_name", T::Text, false}, {"article_title", T::Text, false}, {"category", T::Text, false}}),
    };
    return specs;
}

// Runs the callable and reports whether it finished without a JSONCodingError; other exceptions
// propagate. Taking a std::function lets one helper cover any record type.
bool reads(const std::function<void()> &read)
{
    try {
        read();
        return true;
    } catch (const JSONCodingError &) {
        return false;
    }
}

} // namespace

class SongRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test function in this class runs once for each global row that addSourceRows adds.
    void initTestCase_data() { addSourceRows(); }

    void members_data() { addMemberRows(songSpecs()); }
    void members() { checkMemberRow(songSpecs()); }

    void fullSongReadsEveryMember()
    {
        const Song song = readText<Song>(fixtureText(u"song_full.json"_s));
        QCOMPARE(song.id, u"song-2024-06-14-0007"_s);
        QCOMPARE(song.bpm, 96);
        QCOMPARE(song.favorited, true);
        QCOMPARE(song.createdAt, u"2024-06-14T21:07:33.512Z"_s);
        QVERIFY(song.structure);
        QCOMPARE(song.structure->size(), 3);
        const SongSection &chorus = song.structure->at(1);
        QCOMPARE(chorus.section, u"Chorus"_s);
        // The expected text holds a backslash followed by n, not a line break, so the fixture's
        // lyrics carry that character pair after JSON unescaping.
        QCOMPARE(chorus.lyrics, u"And the summer keeps on calling\\nEvery time you say my name"_s);
        QCOMPARE(chorus.energy, 0.8);
        QCOMPARE(chorus.guitarTab, u"e|---0---2---|"_s);
        QCOMPARE(song.tags, (QStringList{u"summer"_s, u"nostalgia"_s, u"demo"_s}));
        QCOMPARE(song.meta->provider, u"ollama"_s);
        // source_info reads into songSourceInfo here, the song's own meaning of that key.
        QCOMPARE(song.songSourceInfo->chunksExplored, 14);
        QCOMPARE(song.songSourceInfo->totalMessages, 1290);
        QCOMPARE(song.songSourceInfo->articlesUsed->at(0).sourceName, u"Evening Review"_s);
        QCOMPARE(song.musicTheory->timeSignature, u"4/4"_s);
        QCOMPARE(song.ecosystem->lightingCues->at(1).intensity, 0.9);
        QCOMPARE(song.ecosystem->dspSuggestions->eqNotes, u"cut 250 Hz on the guitar"_s);
        QCOMPARE(song.ecosystem->energyMap->at(0).energy, 0.35);
        QCOMPARE(song.ecosystem->source, u"post-production"_s);
        // This bpm is a Real and keeps its fraction, unlike the song's whole-number bpm of 96.
        QCOMPARE(song.audioMetadata->bpm, 95.7);
        QCOMPARE(song.audioMetadata->energyCurve->at(1), (EnergyPoint{30.5, 0.44}));
        QCOMPARE(song.audioMetadata->backendsUsed->size(), 2);
    }

    void libraryListReadsInOrder()
    {
        const auto list = readText<QList<SongSummary>>(fixtureText(u"song_list.json"_s));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, u"song-2024-06-14-0007"_s);
        QVERIFY(list[0].favorited);
        // Entry 0 has no source_info, so the optional nested record is unset.
        QVERIFY(!list[0].sourceInfo);
        QCOMPARE(list[1].sourceInfo->articleTitle, u"The Long Summer"_s);
        QCOMPARE(list[1].tags, QStringList());
        // Equality with a summary that sets only id and title shows that entry 2 carries nothing
        // beyond what those values and the defaults give.
        QCOMPARE(list[2], (SongSummary{.id = u"song-2024-06-21-0001"_s, .title = u"Untitled"_s}));
    }

    // A song written back is the same JSON as the fixture (which has no unknown or null
    // members), and reads back as an equal song.
    void writeThenReadGivesEqualSong()
    {
        const QJsonValue original = fixture(u"song_full.json"_s);
        const Song song = read<Song>(original);
        const QByteArray written = text(song.toJson());
        QCOMPARE(written, text(original));
        // The written text is a single line, that is, compact JSON.
        QVERIFY(!written.contains('\n'));
        QCOMPARE(readText<Song>(written), song);
    }

    void writtenSongLeavesOutAbsentMembers_data()
    {
        QTest::addColumn<QByteArray>("input");
        // The test parses and rewrites each expected text before comparing, so the spacing in
        // these literals does not matter.
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("empty") << QByteArray("{}") << QByteArray("{}");
        // Null members read as absent and are not written back.
        QTest::newRow("null members") << QByteArray(R"({"id": null, "tags": null, "_meta": null})") << QByteArray("{}");
        // Empty lists are present values and are written as [], not dropped.
        QTest::newRow("empty list stays")
            << QByteArray(R"({"tags": [], "structure": []})") << QByteArray(R"({"structure": [], "tags": []})");
        // "Title" and "meta" are not the keys the schema uses (title and _meta), so they are
        // dropped along with "extra".
        QTest::newRow("unknown and differently cased members dropped")
            << QByteArray(R"({"id": "a", "Title": "x", "meta": {"model": "m"}, "extra": [1]})")
            << QByteArray(R"({"id": "a"})");
        // energy: null becomes absent, while the required lyrics is kept even though it is empty.
        QTest::newRow("bare section") << QByteArray(
            R"({"structure": [{"section": "A", "lyrics": "", "energy": null}]})")
                                      << QByteArray(R"({"structure": [{"section": "A", "lyrics": ""}]})");
        // A present but empty nested record is written as {}, not omitted.
        QTest::newRow("empty nested records") << QByteArray(R"({"_meta": {}, "ecosystem": {"dsp_suggestions": {}}})")
                                              << QByteArray(R"({"_meta": {}, "ecosystem": {"dsp_suggestions": {}}})");
        // 96.0 reads into the integer bpm and is written back as 96.
        QTest::newRow("whole bpm written without fraction")
            << QByteArray(R"({"bpm": 96.0})") << QByteArray(R"({"bpm":96})");
        // Writing sorts the keys, so energy now comes before time.
        QTest::newRow("energy point")
            << QByteArray(R"({"audio_metadata": {"energy_curve": [{"time": 0, "energy": 0.5}]}})")
            << QByteArray(R"({"audio_metadata": {"energy_curve": [{"energy": 0.5, "time": 0}]}})");
    }

    void writtenSongLeavesOutAbsentMembers()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, written);
        const QByteArray actual = text(readText<Song>(input).toJson());
        QCOMPARE(actual, text(json(written)));
        // Guards against any null being written. This works because none of the inputs contains
        // the word null as text.
        QVERIFY(!actual.contains("null"));
    }

    void songEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("readsAsSong");
        QTest::newRow("bpm whole") << QByteArray(R"({"bpm": 96})") << true;
        QTest::newRow("bpm whole as real") << QByteArray(R"({"bpm": 96.0})") << true;
        QTest::newRow("bpm fraction") << QByteArray(R"({"bpm": 96.5})") << false;
        QTest::newRow("bpm text") << QByteArray(R"({"bpm": "96"})") << false;
        QTest::newRow("bpm flag") << QByteArray(R"({"bpm": true})") << false;
        // 1 is a number, not a flag, so favorited rejects it.
        QTest::newRow("favorited one") << QByteArray(R"({"favorited": 1})") << false;
        // tags may be absent, but a null element inside the list still fails.
        QTest::newRow("tag null") << QByteArray(R"({"tags": ["a", null]})") << false;
        // The second section lacks lyrics, and that single failure fails the whole song.
        QTest::newRow("section without lyrics")
            << QByteArray(R"({"structure": [{"section": "A", "lyrics": "x"}, {"section": "B"}]})") << false;
        QTest::newRow("cue without section")
            << QByteArray(R"({"ecosystem": {"lighting_cues": [{"color": "white"}]}})") << false;
        QTest::newRow("energy entry without section")
            << QByteArray(R"({"ecosystem": {"energy_map": [{"energy": 1}]}})") << false;
        QTest::newRow("energy point without time")
            << QByteArray(R"({"audio_metadata": {"energy_curve": [{"energy": 0.1}]}})") << false;
        // The analysis bpm is a Real, so the fraction that fails for the song's own bpm reads
        // here.
        QTest::newRow("analysis bpm with fraction") << QByteArray(R"({"audio_metadata": {"bpm": 96.5}})") << true;
        QTest::newRow("not an object") << QByteArray(R"([{"id": "a"}])") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }

    void songEdgeCases()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, readsAsSong);
        QCOMPARE(reads([&] { (void)readText<Song>(input); }), readsAsSong);
    }

    void bpmReadsAsInteger()
    {
        QCOMPARE(readText<Song>(R"({"bpm": 96.0})").bpm, 96);
        // The same JSON key reads under different rules in the two records.
        QCOMPARE(readText<AudioAnalysisResult>(R"({"bpm": 96.5})").bpm, 96.5);
    }

    void emptyObjectIsASongButNoSummary()
    {
        QCOMPARE(readText<Song>("{}"), Song());
        // SongSummary requires id, title and favorited, so an empty object cannot be a summary.
        QVERIFY(!reads([] { (void)readText<SongSummary>("{}"); }));
    }

    void metaComesFromUnderscoreMember()
    {
        // Only the "_meta" key fills meta; "meta" is an unknown key and is ignored wherever it
        // appears.
        const Song song = readText<Song>(R"({"meta": {"model": "a"}, "_meta": {"model": "b"}})");
        QCOMPARE(song.meta->model, u"b"_s);
        QVERIFY(!readText<Song>(R"({"meta": {"model": "a"}})").meta);
    }

    // "source_info" is a SongSourceInfo in a song and a SourceAttribution in a library entry.
    void sourceInfoHasTwoMeanings()
    {
        const QJsonValue songInfo =
            json(R"({"content_type": "article", "participants": ["me"], "chunks_explored": 3})");
        const QJsonValue attribution =
            json(R"({"source_name": "Evening Review", "article_title": "T", "category": "culture"})");

        QJsonObject summary{
            {u"id"_s, u"s"_s}, {u"title"_s, u"t"_s}, {u"favorited"_s, false}, {u"source_info"_s, songInfo}};
        // Each record reads the other meaning's object without failing, because all members of
        // both records are optional and unknown keys are ignored; the result is an empty record,
        // not an error.
        QCOMPARE(read<SongSummary>(summary).sourceInfo, SourceAttribution());
        summary[u"source_info"_s] = attribution;
        QCOMPARE(read<SongSummary>(summary).sourceInfo->sourceName, u"Evening Review"_s);

        const QJsonObject song{{u"source_info"_s, attribution}};
        QCOMPARE(read<Song>(song).songSourceInfo, SongSourceInfo());
        const QJsonObject song2{{u"source_info"_s, songInfo}};
        QCOMPARE(read<Song>(song2).songSourceInfo->chunksExplored, 3);
    }

    void oneBadEntryFailsTheWholeLibrary()
    {
        // Entry 2's favorited becomes the number 1, which is not a flag.
        const QJsonValue list = edited(fixture(u"song_list.json"_s), {u"2"_s, u"favorited"_s}, json("1"));
        try {
            (void)read<QList<SongSummary>>(list);
            QFAIL("the list must not read");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::TypeMismatch);
            // The top-level value is a list, so the path starts at [2] with no record name in
            // front of it.
            QCOMPARE(error.message(),
                     u"[2].favorited: expected true or false, found the number 1 "
                     "(member \"favorited\" of SongSummary)"_s);
        }
    }

    void deepFailureNamesItsPath()
    {
        // Passing std::nullopt removes lyrics from section 2, which gives KeyNotFound rather than
        // the ValueNotFound that a null would give.
        const QJsonValue song =
            edited(fixture(u"song_full.json"_s), {u"structure"_s, u"2"_s, u"lyrics"_s}, std::nullopt);
        try {
            (void)read<Song>(song);
            QFAIL("the song must not read");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::KeyNotFound);
            QCOMPARE(error.message(),
                     u"Song.structure[2].lyrics: required member \"lyrics\" of SongSection is missing"_s);
        }
    }

    void nonFiniteRealIsNotWritten()
    {
        Song song;
        // The NaN sits in an optional member of a nested record, yet writing still throws
        // InvalidValue.
        song.structure = QList<SongSection>{
            {.section = u"A"_s, .lyrics = u"l"_s, .energy = std::numeric_limits<double>::quiet_NaN()}};
        try {
            (void)song.toJson();
            QFAIL("a NaN must not be written");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::InvalidValue);
        }
    }

    void songBuiltInCodeWritesOnlyItsValues()
    {
        Song song;
        song.id = u"x"_s;
        song.bpm = 120;
        // An empty list that is set explicitly is written as [], while members that were never set
        // are left out.
        song.inspiredBy = QStringList{};
        song.audioMetadata = AudioAnalysisResult{.bpm = 119.5};
        // Keys come out sorted; the nested record holds only its bpm, and the whole 120 is written
        // without a fraction.
        QCOMPARE(text(song.toJson()),
                 QByteArray(R"({"audio_metadata":{"bpm":119.5},"bpm":120,"id":"x","inspired_by":[]})"));
    }
};

// The class is declared with Q_OBJECT in this .cpp, so the moc output for this file is included
// after the main macro.
QTEST_GUILESS_MAIN(SongRecordsTest)
#include "tst_songrecords.moc"
