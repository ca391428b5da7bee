// Song, its nested records, and library entries: reading by the strict rules and writing.

#include "RecordTestSupport.h"

#include "bridge/records/Song.h"
#include "bridge/records/SongSummary.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace RecordTest;

namespace {

const QList<RecordSpec> &songSpecs()
{
    using T = Type;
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
        spec<Song>("SongSection", "song_full.json", {QStringLiteral("structure"), QStringLiteral("1")},
                   {{"section", T::Text, true},
                    {"lyrics", T::Text, true},
                    {"chords", T::Text, false},
                    {"dynamics", T::Text, false},
                    {"energy", T::Real, false},
                    {"guitar_tab", T::Text, false}}),
        spec<Song>("SongMeta", "song_full.json", {QStringLiteral("_meta")},
                   {{"model", T::Text, false}, {"provider", T::Text, false}, {"mode", T::Text, false}}),
        spec<Song>("SongSourceInfo", "song_full.json", {QStringLiteral("source_info")},
                   {{"content_type", T::Text, false},
                    {"participants", T::TextList, false},
                    {"date_range_start", T::Text, false},
                    {"date_range_end", T::Text, false},
                    {"chunks_explored", T::Integer, false},
                    {"total_messages", T::Integer, false},
                    {"articles_used", T::RecordList, false}}),
        spec<Song>("ArticleSourceRef", "song_full.json",
                   {QStringLiteral("source_info"), QStringLiteral("articles_used"), QStringLiteral("0")},
                   {{"title", T::Text, false},
                    {"source_name", T::Text, false},
                    {"published", T::Text, false},
                    {"category", T::Text, false}}),
        spec<Song>("MusicTheory", "song_full.json", {QStringLiteral("music_theory")},
                   {{"chord_progression", T::Text, false},
                    {"chord_progression_analysis", T::Text, false},
                    {"scale", T::Text, false},
                    {"time_signature", T::Text, false},
                    {"suggested_tempo_feel", T::Text, false}}),
        spec<Song>("EcosystemMetadata", "song_full.json", {QStringLiteral("ecosystem")},
                   {{"visualizer_prompt", T::Text, false},
                    {"color_palette", T::TextList, false},
                    {"visual_mood", T::Text, false},
                    {"lighting_cues", T::RecordList, false},
                    {"dsp_suggestions", T::Record, false},
                    {"energy_map", T::RecordList, false},
                    {"source", T::Text, false}}),
        spec<Song>("LightingCue", "song_full.json",
                   {QStringLiteral("ecosystem"), QStringLiteral("lighting_cues"), QStringLiteral("1")},
                   {{"section", T::Text, true},
                    {"description", T::Text, false},
                    {"color", T::Text, false},
                    {"intensity", T::Real, false}}),
        spec<Song>("EnergyMapEntry", "song_full.json",
                   {QStringLiteral("ecosystem"), QStringLiteral("energy_map"), QStringLiteral("1")},
                   {{"section", T::Text, true}, {"energy", T::Real, false}, {"dynamics", T::Text, false}}),
        spec<Song>("DSPSuggestions", "song_full.json", {QStringLiteral("ecosystem"), QStringLiteral("dsp_suggestions")},
                   {{"reverb", T::Text, false},
                    {"compression", T::Text, false},
                    {"effects", T::TextList, false},
                    {"eq_notes", T::Text, false}}),
        spec<Song>("AudioAnalysisResult", "song_full.json", {QStringLiteral("audio_metadata")},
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
        spec<Song>("EnergyPoint", "song_full.json",
                   {QStringLiteral("audio_metadata"), QStringLiteral("energy_curve"), QStringLiteral("2")},
                   {{"time", T::Real, true}, {"energy", T::Real, true}}),
        spec<QList<SongSummary>>("SongSummary", "song_list.json", {QStringLiteral("1")},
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
        spec<QList<SongSummary>>("SourceAttribution", "song_list.json", {QStringLiteral("1"), QStringLiteral("source_info")},
                                 {{"source_name", T::Text, false},
                                  {"article_title", T::Text, false},
                                  {"category", T::Text, false}}),
    };
    return specs;
}

bool reads(const QJsonValue &value, const std::function<void(const QJsonValue &)> &read)
{
    try {
        read(value);
        return true;
    } catch (const JSONCodingError &) {
        return false;
    }
}

} // namespace

class SongRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void members_data() { addMemberRows(songSpecs()); }
    void members() { checkMemberRow(songSpecs()); }

    void fullSongReadsEveryMember()
    {
        const Song song = Song::fromJson(fixture(QStringLiteral("song_full.json")));
        QCOMPARE(song.id, QStringLiteral("song-2024-06-14-0007"));
        QCOMPARE(song.bpm, 96);
        QCOMPARE(song.favorited, true);
        QCOMPARE(song.createdAt, QStringLiteral("2024-06-14T21:07:33.512Z"));
        QVERIFY(song.structure);
        QCOMPARE(song.structure->size(), 3);
        const SongSection &chorus = song.structure->at(1);
        QCOMPARE(chorus.section, QStringLiteral("Chorus"));
        QCOMPARE(chorus.lyrics, QStringLiteral("And the summer keeps on calling\\nEvery time you say my name"));
        QCOMPARE(chorus.energy, 0.8);
        QCOMPARE(chorus.guitarTab, QStringLiteral("e|---0---2---|"));
        QCOMPARE(song.tags, (QStringList{QStringLiteral("summer"), QStringLiteral("nostalgia"), QStringLiteral("demo")}));
        QCOMPARE(song.meta->provider, QStringLiteral("ollama"));
        QCOMPARE(song.songSourceInfo->chunksExplored, 14);
        QCOMPARE(song.songSourceInfo->totalMessages, 1290);
        QCOMPARE(song.songSourceInfo->articlesUsed->at(0).sourceName, QStringLiteral("Evening Review"));
        QCOMPARE(song.musicTheory->timeSignature, QStringLiteral("4/4"));
        QCOMPARE(song.ecosystem->lightingCues->at(1).intensity, 0.9);
        QCOMPARE(song.ecosystem->dspSuggestions->eqNotes, QStringLiteral("cut 250 Hz on the guitar"));
        QCOMPARE(song.ecosystem->energyMap->at(0).energy, 0.35);
        QCOMPARE(song.ecosystem->source, QStringLiteral("post-production"));
        QCOMPARE(song.audioMetadata->bpm, 95.7);
        QCOMPARE(song.audioMetadata->energyCurve->at(1), (EnergyPoint{30.5, 0.44}));
        QCOMPARE(song.audioMetadata->backendsUsed->size(), 2);
    }

    void libraryListReadsInOrder()
    {
        const auto list = RecordCoding::decodeList<SongSummary>(fixture(QStringLiteral("song_list.json")));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, QStringLiteral("song-2024-06-14-0007"));
        QVERIFY(list[0].favorited);
        QVERIFY(!list[0].sourceInfo);
        QCOMPARE(list[1].sourceInfo->articleTitle, QStringLiteral("The Long Summer"));
        QCOMPARE(list[1].tags, QStringList());
        QCOMPARE(list[2], (SongSummary{.id = QStringLiteral("song-2024-06-21-0001"),
                                       .title = QStringLiteral("Untitled")}));
    }

    // A song written back is the same JSON as the fixture (which has no unknown or null
    // members), and reads back as an equal song.
    void writeThenReadGivesEqualSong()
    {
        const QJsonValue original = fixture(QStringLiteral("song_full.json"));
        const Song song = Song::fromJson(original);
        const QByteArray written = text(song.toJson());
        QCOMPARE(written, text(original));
        QVERIFY(!written.contains('\n'));
        QCOMPARE(Song::fromJson(json(written)), song);
    }

    void writtenSongLeavesOutAbsentMembers_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("empty") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("null members") << QByteArray(R"({"id": null, "tags": null, "_meta": null})")
                                      << QByteArray("{}");
        QTest::newRow("empty list stays") << QByteArray(R"({"tags": [], "structure": []})")
                                          << QByteArray(R"({"structure": [], "tags": []})");
        QTest::newRow("unknown and differently cased members dropped")
            << QByteArray(R"({"id": "a", "Title": "x", "meta": {"model": "m"}, "extra": [1]})")
            << QByteArray(R"({"id": "a"})");
        QTest::newRow("bare section") << QByteArray(R"({"structure": [{"section": "A", "lyrics": "", "energy": null}]})")
                                      << QByteArray(R"({"structure": [{"section": "A", "lyrics": ""}]})");
        QTest::newRow("empty nested records") << QByteArray(R"({"_meta": {}, "ecosystem": {"dsp_suggestions": {}}})")
                                              << QByteArray(R"({"_meta": {}, "ecosystem": {"dsp_suggestions": {}}})");
        QTest::newRow("whole bpm written without fraction") << QByteArray(R"({"bpm": 96.0})") << QByteArray(R"({"bpm":96})");
        QTest::newRow("energy point") << QByteArray(R"({"audio_metadata": {"energy_curve": [{"time": 0, "energy": 0.5}]}})")
                                      << QByteArray(R"({"audio_metadata": {"energy_curve": [{"energy": 0.5, "time": 0}]}})");
    }

    void writtenSongLeavesOutAbsentMembers()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, written);
        const QByteArray actual = text(Song::fromJson(json(input)).toJson());
        QCOMPARE(actual, text(json(written)));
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
        QTest::newRow("favorited one") << QByteArray(R"({"favorited": 1})") << false;
        QTest::newRow("tag null") << QByteArray(R"({"tags": ["a", null]})") << false;
        QTest::newRow("section without lyrics")
            << QByteArray(R"({"structure": [{"section": "A", "lyrics": "x"}, {"section": "B"}]})") << false;
        QTest::newRow("cue without section") << QByteArray(R"({"ecosystem": {"lighting_cues": [{"color": "white"}]}})") << false;
        QTest::newRow("energy entry without section") << QByteArray(R"({"ecosystem": {"energy_map": [{"energy": 1}]}})") << false;
        QTest::newRow("energy point without time")
            << QByteArray(R"({"audio_metadata": {"energy_curve": [{"energy": 0.1}]}})") << false;
        QTest::newRow("analysis bpm with fraction") << QByteArray(R"({"audio_metadata": {"bpm": 96.5}})") << true;
        QTest::newRow("not an object") << QByteArray(R"([{"id": "a"}])") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }

    void songEdgeCases()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, readsAsSong);
        QCOMPARE(reads(json(input), [](const QJsonValue &v) { (void)Song::fromJson(v); }), readsAsSong);
    }

    void bpmReadsAsInteger()
    {
        QCOMPARE(Song::fromJson(json(R"({"bpm": 96.0})")).bpm, 96);
        QCOMPARE(AudioAnalysisResult::fromJson(json(R"({"bpm": 96.5})")).bpm, 96.5);
    }

    void emptyObjectIsASongButNoSummary()
    {
        QCOMPARE(Song::fromJson(json("{}")), Song());
        QVERIFY(!reads(json("{}"), [](const QJsonValue &v) { (void)SongSummary::fromJson(v); }));
    }

    void metaComesFromUnderscoreMember()
    {
        const Song song = Song::fromJson(json(R"({"meta": {"model": "a"}, "_meta": {"model": "b"}})"));
        QCOMPARE(song.meta->model, QStringLiteral("b"));
        QVERIFY(!Song::fromJson(json(R"({"meta": {"model": "a"}})")).meta);
    }

    // "source_info" is a SongSourceInfo in a song and a SourceAttribution in a library entry.
    void sourceInfoHasTwoMeanings()
    {
        const QJsonValue songInfo = json(R"({"content_type": "article", "participants": ["me"], "chunks_explored": 3})");
        const QJsonValue attribution = json(R"({"source_name": "Evening Review", "article_title": "T", "category": "culture"})");

        QJsonObject summary{{QStringLiteral("id"), QStringLiteral("s")},
                            {QStringLiteral("title"), QStringLiteral("t")},
                            {QStringLiteral("favorited"), false},
                            {QStringLiteral("source_info"), songInfo}};
        QCOMPARE(SongSummary::fromJson(summary).sourceInfo, SourceAttribution());
        summary[QStringLiteral("source_info")] = attribution;
        QCOMPARE(SongSummary::fromJson(summary).sourceInfo->sourceName, QStringLiteral("Evening Review"));

        const QJsonObject song{{QStringLiteral("source_info"), attribution}};
        QCOMPARE(Song::fromJson(song).songSourceInfo, SongSourceInfo());
        const QJsonObject song2{{QStringLiteral("source_info"), songInfo}};
        QCOMPARE(Song::fromJson(song2).songSourceInfo->chunksExplored, 3);
    }

    void oneBadEntryFailsTheWholeLibrary()
    {
        const QJsonValue list = edited(fixture(QStringLiteral("song_list.json")),
                                       {QStringLiteral("2"), QStringLiteral("favorited")}, json("1"));
        try {
            (void)RecordCoding::decodeList<SongSummary>(list);
            QFAIL("the list must not read");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::TypeMismatch);
            QCOMPARE(error.message(), QStringLiteral("[2].favorited: expected true or false, found the number 1 "
                                                     "(member \"favorited\" of SongSummary)"));
        }
    }

    void deepFailureNamesItsPath()
    {
        const QJsonValue song = edited(fixture(QStringLiteral("song_full.json")),
                                       {QStringLiteral("structure"), QStringLiteral("2"), QStringLiteral("lyrics")},
                                       std::nullopt);
        try {
            (void)Song::fromJson(song);
            QFAIL("the song must not read");
        } catch (const JSONCodingError &error) {
            QCOMPARE(error.kind(), JSONCodingError::Kind::KeyNotFound);
            QCOMPARE(error.message(),
                     QStringLiteral("Song.structure[2].lyrics: required member \"lyrics\" of SongSection is missing"));
        }
    }

    void nonFiniteRealIsNotWritten()
    {
        Song song;
        song.structure = QList<SongSection>{{.section = QStringLiteral("A"), .lyrics = QStringLiteral("l"),
                                             .energy = std::numeric_limits<double>::quiet_NaN()}};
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
        song.id = QStringLiteral("x");
        song.bpm = 120;
        song.inspiredBy = QStringList{};
        song.audioMetadata = AudioAnalysisResult{.bpm = 119.5};
        QCOMPARE(text(song.toJson()),
                 QByteArray(R"({"audio_metadata":{"bpm":119.5},"bpm":120,"id":"x","inspired_by":[]})"));
    }
};

QTEST_GUILESS_MAIN(SongRecordsTest)
#include "tst_songrecords.moc"
