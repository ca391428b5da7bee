// The widget-free parts of the Theory menu: the analysis sent back, the items per song and
// the export files.

#include "song/core/AnalysisEncoding.h"
#include "song/core/ExportFiles.h"
#include "song/core/SongExportText.h"
#include "song/core/TheoryMenuItems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Registering both types with the meta-type system lets QTest::addColumn and QFETCH carry them as
// data-table values in the encodeAnalysis and menuItems tables.
Q_DECLARE_METATYPE(AudioAnalysisResult)
Q_DECLARE_METATYPE(Song)

namespace {

// Copies each member that encodeAnalysis returns into a fresh JSON object and serialises it. QMap
// hands the members over in ascending key order. The expected strings list keys in that order
// ("backends_used", "bpm", "duration"…) and have no whitespace, so the comparisons also pin the
// member order and the compact output.
QString encoded(const AudioAnalysisResult &analysis)
{
    JSONValue object = JSONValue::object();
    const QMap<QString, JSONValue> members = AnalysisEncoding::encodeAnalysis(analysis);
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(object.toJson());
}

// "Text|on", "Text|off" or "-" per item.
QStringList rows(const Song &song)
{
    QStringList out;
    // Flattens forSong's items into strings so a whole menu compares with one QCOMPARE. A divider
    // becomes "-" with its text, symbol and enabled flag ignored, so a divider that was disabled
    // or renamed would go unnoticed.
    for (const TheoryMenuItems::Item &item : TheoryMenuItems::forSong(song))
        out.append(item.action == TheoryMenuItems::Action::divider
                       ? u"-"_s
                       : item.text + u"|"_s + item.symbol + (item.enabled ? u"|on"_s : u"|off"_s));
    return out;
}

// On failure this returns a marker instead of an empty array, so a target that is missing or
// unreadable can never match expected content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A short write counts as failure. QVERIFY(writeAll(...)) therefore stops a test before the code
// under test ever sees a partly written file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSongTheoryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an analysis with the exact text expected. Fields left unset are absent, so
    // the default gives "{}". Lists set to empty become []. Chords, genre and mood tags,
    // instruments and midiPath never appear, even when they are set.
    void encodeAnalysis_data()
    {
        QTest::addColumn<AudioAnalysisResult>("analysis");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing") << AudioAnalysisResult{} << u"{}"_s;

        AudioAnalysisResult full;
        full.bpm = 121.5;
        full.key = u"A minor"_s;
        full.duration = 185.7;
        // Points are {time, energy}, and each point encodes with sorted members. For example {1.5,
        // 1} becomes {"energy":1,"time":1.5}, so a whole number is written without a fraction.
        full.energyCurve = QList<EnergyPoint>{{0, 0.25}, {1.5, 1}};
        full.spectralCentroid = 1523.6;
        full.chords = QStringList{u"Am"_s, u"F"_s};
        full.genreTags = QStringList{u"rock"_s};
        full.moodTags = QStringList{u"calm"_s};
        full.instruments = QStringList{u"guitar"_s};
        full.midiPath = u"/tmp/a.mid"_s;
        full.backendsUsed = QStringList{u"libsndfile"_s, u"rms-energy"_s};
        QTest::newRow("every field; chords, tags, instruments and MIDI left out")
            << full
            << uR"({"backends_used":["libsndfile","rms-energy"],"bpm":121.5,"duration":185.7,)"
               uR"("energy_curve":[{"energy":0.25,"time":0},{"energy":1,"time":1.5}],"key":"A minor",)"
               uR"("spectral_centroid":1523.6})"_s;

        // Only the empty chords list is left out here; the two other empty lists still appear as
        // [].
        AudioAnalysisResult empties;
        empties.energyCurve = QList<EnergyPoint>{};
        empties.backendsUsed = QStringList{};
        empties.chords = QStringList{};
        QTest::newRow("empty lists are empty arrays") << empties << uR"({"backends_used":[],"energy_curve":[]})"_s;

        AudioAnalysisResult onlyChords;
        onlyChords.chords = QStringList{u"C"_s};
        onlyChords.moodTags = QStringList{u"calm"_s};
        QTest::newRow("only left-out fields") << onlyChords << u"{}"_s;

        // Setting a field to zero or empty text still counts as set: bpm 0 and an empty key are
        // emitted. The encoder therefore tests whether a value is present, not whether it is
        // non-zero.
        AudioAnalysisResult zeros;
        zeros.bpm = 0;
        zeros.key = QString();
        QTest::newRow("zero and empty text are present") << zeros << uR"({"bpm":0,"key":""})"_s;
    }

    void encodeAnalysis()
    {
        QFETCH(AudioAnalysisResult, analysis);
        QFETCH(QString, expected);
        QCOMPARE(encoded(analysis), expected);
    }

    void menuItems_data()
    {
        QTest::addColumn<Song>("song");
        QTest::addColumn<QStringList>("expected");

        // These ten rows come first for every song that has an id. The text, symbol and enabled
        // flag of each item are all compared.
        const QStringList common{
            u"Generate Chords|music.note.list|on"_s,
            u"Generate Guitar Tabs|guitars|on"_s,
            u"Generate Ecosystem Data|sparkles|on"_s,
            u"-"_s,
            u"Export MIDI|pianokeys|on"_s,
            u"Export Sheet Music|doc.text|on"_s,
            u"-"_s,
            u"Enrich All|wand.and.stars|on"_s,
            u"-"_s,
            u"Generate Audio|waveform.path.ecg|on"_s,
        };
        const QStringList audioTail{
            u"Align Lyrics to Audio|text.alignleft|on"_s,
            u"-"_s,
            u"Re-Analyze Audio|waveform.badge.magnifyingglass|on"_s,
            u"Post-Production Ecosystem|checkmark.seal|on"_s,
        };

        Song plain;
        plain.id = u"s1"_s;
        // Without an audio file the menu ends in a single disabled Align row, with no divider and
        // no audio items after it.
        QTest::newRow("no audio file") << plain << common + QStringList{u"Align Lyrics to Audio|text.alignleft|off"_s};

        Song withAudio = plain;
        withAudio.audioFile = u"/music/a.wav"_s;
        QTest::newRow("audio file") << withAudio << common + audioTail;

        Song emptyAudio = plain;
        // Assigning an empty string still gives audioFile a value, and that alone brings in the
        // full audio tail with Align enabled.
        emptyAudio.audioFile = QString();
        QTest::newRow("empty audio path counts as present") << emptyAudio << common + audioTail;

        Song analysedOnly = plain;
        // An analysis without an audio file leaves the menu as it is for a plain song, so only
        // audioFile decides which tail is shown.
        analysedOnly.audioMetadata = AudioAnalysisResult{};
        QTest::newRow("analysis without audio file")
            << analysedOnly << common + QStringList{u"Align Lyrics to Audio|text.alignleft|off"_s};
    }

    void menuItems()
    {
        QFETCH(Song, song);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(song), expected);
    }

    void proposedNames_data()
    {
        // A QString column cannot carry absence, so proposedNames turns this marker into
        // std::nullopt before calling fileName.
        QTest::addColumn<QString>("title"); // "<none>": no title
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midi") << u"Rain"_s << u"mid"_s << u"Rain.mid"_s;
        QTest::newRow("midi untitled") << u"<none>"_s << u"mid"_s << u"Untitled.mid"_s;
        QTest::newRow("sheet music untitled") << u"<none>"_s << u"musicxml"_s << u"Untitled.musicxml"_s;
        // The separator is dropped, not replaced: "a/b" gives "ab.musicxml".
        QTest::newRow("separators dropped") << u"a/b"_s << u"musicxml"_s << u"ab.musicxml"_s;
    }

    void proposedNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, ext);
        QFETCH(QString, expected);
        const std::optional<QString> stored = title == u"<none>"_s ? std::nullopt : std::optional<QString>(title);
        QCOMPARE(SongExportText::fileName(stored, ext), expected);
    }

    // A regular file (or a link to one) is copied, also over an existing file; anything else
    // is refused without touching the target.
    void copyRegularFile_data()
    {
        QTest::addColumn<QString>("source"); // file, link, folder, fifo, device link, missing
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<QString>("error"); // "" for success; otherwise a part of the text

        // Every failing row has an existing target, so the check after the copy can show that the
        // old content survived.
        QTest::newRow("regular file") << u"file"_s << false << QString();
        QTest::newRow("replaces an existing file") << u"file"_s << true << QString();
        QTest::newRow("link to a regular file") << u"link"_s << false << QString();
        QTest::newRow("folder") << u"folder"_s << true << u"is not a regular file"_s;
        QTest::newRow("fifo") << u"fifo"_s << true << u"is not a regular file"_s;
        QTest::newRow("link to a device") << u"device"_s << true << u"is not a regular file"_s;
        QTest::newRow("missing") << u"missing"_s << true << u"No such file or directory"_s;
    }

    void copyRegularFile()
    {
        QFETCH(QString, source);
        QFETCH(bool, targetExists);
        QFETCH(QString, error);

        // Each row works in its own temporary folder. The "missing" row creates nothing, so its
        // path names an entry that does not exist.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The length is passed explicitly because the literal contains zero bytes, and a plain
        // char pointer would end the array at the first of them.
        const QByteArray midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
        const QString file = dir.filePath(u"backend.mid"_s);
        QVERIFY(writeAll(file, midi));
        QString path = dir.filePath(source);
        if (source == u"file"_s)
            path = file;
        else if (source == u"link"_s)
            QVERIFY(QFile::link(file, path));
        else if (source == u"folder"_s)
            QVERIFY(QDir(dir.path()).mkdir(source));
        else if (source == u"fifo"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (source == u"device"_s)
            QVERIFY(QFile::link(u"/dev/zero"_s, path));

        // The target lives in a separate "out" folder, so the entry listing at the end sees only
        // what the copy left there and none of the sources.
        const QString target = dir.filePath(u"out/Song.mid"_s);
        QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
        if (targetExists)
            QVERIFY(writeAll(target, "old content"));

        const std::optional<QString> result = ExportFiles::copyRegularFile(path, target);
        if (error.isEmpty()) {
            // On an unexpected failure, the message shows the returned error text.
            QVERIFY2(!result, qPrintable(result.value_or(QString())));
            QCOMPARE(readAll(target), midi);
        } else {
            QVERIFY(result);
            QVERIFY2(result->contains(error), qPrintable(*result));
            QCOMPARE(readAll(target), QByteArray("old content"));
        }
        // Nothing is left beside the target but the target.
        QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 targetExists || error.isEmpty() ? QStringList{u"Song.mid"_s} : QStringList{});
    }

    // The copy does not treat a missing parent folder as success, and the error text must not be
    // empty.
    void copyIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a.mid"_s);
        QVERIFY(writeAll(file, "MThd"));
        const std::optional<QString> result = ExportFiles::copyRegularFile(file, dir.filePath(u"nowhere/a.mid"_s));
        QVERIFY(result);
        QVERIFY(!result->isEmpty());
    }

    // Source and target are the same file, so a copy that emptied the target before reading would
    // lose the data. The call must succeed and leave the bytes intact.
    void copyOntoItself()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a.mid"_s);
        QVERIFY(writeAll(file, "MThd and more"));
        QVERIFY(!ExportFiles::copyRegularFile(file, file));
        QCOMPARE(readAll(file), QByteArray("MThd and more"));
    }

    // A nullopt result means success. The text must replace the old file and be written as UTF-8,
    // which the non-ASCII "é" and "♪" show. A folder that does not exist must give a non-empty
    // error.
    void writeText()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"Song.musicxml"_s);
        QVERIFY(writeAll(target, "old"));
        const QString text = u"<?xml version=\"1.0\"?><score>Café ♪</score>"_s;
        QVERIFY(!ExportFiles::writeText(target, text));
        QCOMPARE(readAll(target), text.toUtf8());

        const std::optional<QString> failed = ExportFiles::writeText(dir.filePath(u"nowhere/x.musicxml"_s), text);
        QVERIFY(failed);
        QVERIFY(!failed->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSongTheoryRules)
#include "tst_songtheory_rules.moc"
