// The Theory menu and its runner against a scripted backend: what each item sends, what
// reaches the callback, the busy state, the save dialogs, the audio job poll and the errors.

#include "support/FakeBackend.h"
#include "support/TestEnvironment.h"

#include "bridge/records/Song.h"
#include "song/SongTheoryMenu.h"
#include "song/SongTheoryRunner.h"
#include "ui/ProgressSpinner.h"
#include "ui/testing/TestSeams.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The fake backend with a per-call script for check_audio_job.
class AudioJobBackend : public TestKit::FakeBackend
{
public:
    // Check n gets answer min(n, size) - 1. With three answers, checks 1 to 3 get them in turn,
    // and check 4 and every later one get the third again.
    QList<JSONValue> checkAnswers; // one per check; the last one repeats
    // Zero never matches, because checkCount is already 1 at the first comparison.
    int failingCheck = 0; // this check (from 1) fails with a time-out
    int checkCount = 0;

    // For check_audio_job, this rewrites the base fake's failures and results for this one call,
    // then delegates. Only the numbered check fails; the next check removes the failure again. All
    // other methods pass through unchanged.
    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue> params, double timeout) override
    {
        if (method == u"check_audio_job"_s) {
            ++checkCount;
            if (checkCount == failingCheck) {
                failures.insert(method, RPCClientError::Case::timeout);
            } else {
                failures.remove(method);
                // With no scripted answers, the base fake's results entry for check_audio_job is
                // left as it is.
                if (!checkAnswers.isEmpty())
                    results.insert(method, checkAnswers.at(qMin(checkCount, checkAnswers.size()) - 1));
            }
        }
        return TestKit::FakeBackend::send(std::move(method), std::move(params), timeout);
    }

    QList<Call> callsOf(const QString &method) const
    {
        QList<Call> found;
        for (const Call &call : calls)
            if (call.method == method)
                found.append(call);
        return found;
    }

    QString paramsOf(const QString &method) const
    {
        const QList<Call> found = callsOf(method);
        if (found.isEmpty())
            return u"<not sent>"_s;
        return found.first().params ? QString::fromUtf8(found.first().params->toJson()) : u"<none>"_s;
    }
};

JSONValue json(const QString &text)
{
    return JSONValue::fromJson(text.toUtf8());
}

// An empty title leaves title unset, so song(QString()) gives an untitled song for the "untitled"
// rows.
Song song(const QString &title = u"Rain"_s)
{
    Song song;
    song.id = u"s1"_s;
    if (!title.isEmpty())
        song.title = title;
    return song;
}

// With an empty path, audioFile still has a value; menuFollowsTheSong uses this.
Song withAudio(Song song, const QString &path = u"/music/a.wav"_s)
{
    song.audioFile = path;
    return song;
}

JSONValue songJson(const Song &song)
{
    return JSONValue::fromQt(song.toJson());
}

// A host: the runner, the menu, and a callback that shows the received song again, the way
// the song screen's builders do.
struct Rig
{
    TestSeams seams;
    AudioJobBackend backend;
    // Runner and menu are children of host. Because host is declared after seams and backend, it
    // is destroyed first, taking the runner with it while the backend it uses still exists.
    QWidget host;
    QList<Song> received;
    SongTheoryRunner *runner;
    SongTheoryMenu *menu;

    explicit Rig(const Song &shown)
    {
        // The callback uses menu, which is assigned below. No request can finish before the
        // constructor returns, so the pointer is set by the time the callback runs.
        runner = new SongTheoryRunner(
            &backend, &host,
            [this](const Song &updated) {
                received.append(updated);
                runner->setSong(updated);
                menu->setSong(updated);
            },
            &host);
        // A 1 ms interval keeps polling tests fast. The limit of 120 is what the "never finishes"
        // row counts up to.
        runner->setAudioPolling(std::chrono::milliseconds(1), 120);
        menu = new SongTheoryMenu(runner, &host);
        show(shown);
    }

    void show(const Song &shown)
    {
        runner->setSong(shown);
        menu->setSong(shown);
    }

    // This finds the action by objectName and returns null when the menu has no such item, for
    // example theoryReAnalyzeAudio for a song without audio.
    QAction *item(const QString &name) const { return menu->theoryMenu()->findChild<QAction *>(name); }

    // This returns false for a disabled item or a disabled menu instead of triggering it, so
    // QVERIFY(rig.click(...)) fails where a user could not click.
    bool click(const QString &name) const
    {
        QAction *action = item(name);
        if (!action || !action->isEnabled() || !menu->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // This waits up to ten seconds while processing events, which lets the runner's tasks advance
    // until the busy flag drops.
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !runner->isGeneratingTheory(); }, 10000);
    }

    QString error() const { return runner->theoryError().value_or(u"<none>"_s); }
};

// Unlike the rules test, this helper decodes the bytes as UTF-8 so they compare with QString
// content.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"<unreadable>"_s;
}

// "Text|on", "Text|off" or "-" per entry of the menu.
QStringList menuRows(const SongTheoryMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.theoryMenu()->actions())
        out.append(action->isSeparator() ? u"-"_s : action->text() + (action->isEnabled() ? u"|on"_s : u"|off"_s));
    return out;
}

} // namespace

class TestSongTheoryRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // busyState shows the host window. This keeps the application from quitting when that window
    // goes away at the end of the test.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The items that end in one song: the request, its time-out, and the song handed on.
    void songOperations_data()
    {
        // Each row gives the item's objectName, the method it must send, its params as compact
        // JSON with sorted members, and the timeout in seconds.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("params");
        QTest::addColumn<double>("timeout");

        QTest::newRow("chords") << u"theoryGenerateChords"_s << u"generate_chords"_s << uR"({"id":"s1"})"_s << 300.0;
        QTest::newRow("tabs") << u"theoryGenerateTabs"_s << u"generate_tabs"_s << uR"({"id":"s1"})"_s << 300.0;
        QTest::newRow("ecosystem, no features member")
            << u"theoryGenerateEcosystem"_s << u"generate_ecosystem"_s << uR"({"id":"s1"})"_s << 300.0;
        QTest::newRow("enrich all") << u"theoryEnrichAll"_s << u"enrich_song"_s
                                    << uR"({"features":["chords","tabs","ecosystem"],"id":"s1"})"_s << 600.0;
        QTest::newRow("align") << u"theoryAlignLyrics"_s << u"align_lyrics"_s << uR"({"song_id":"s1"})"_s << 120.0;
        // Post-production uses the same method as Generate Ecosystem but adds the encoded
        // analysis. Chords are left out there, as in encodeAnalysis.
        QTest::newRow("post-production") << u"theoryPostProductionEcosystem"_s << u"generate_ecosystem"_s
                                         << uR"({"audio_metadata":{"bpm":120,"energy_curve":[]},"id":"s1"})"_s << 300.0;
    }

    void songOperations()
    {
        QFETCH(QString, item);
        QFETCH(QString, method);
        QFETCH(QString, params);
        QFETCH(double, timeout);

        // The shown song has both an audio file and an analysis, so every item in the table is
        // enabled.
        Song shown = withAudio(song());
        AudioAnalysisResult analysis;
        analysis.bpm = 120;
        analysis.energyCurve = QList<EnergyPoint>{};
        analysis.chords = QStringList{u"C"_s};
        shown.audioMetadata = analysis;
        Rig rig(shown);
        // The returned song differs from the shown one by its tabs. The received comparison
        // therefore proves that the backend's song is handed on.
        Song updated = shown;
        updated.guitarTabs = u"e|--0--|"_s;
        rig.backend.results.insert(method, songJson(updated));
        QSignalSpy busy(rig.runner, &SongTheoryRunner::isGeneratingTheoryChanged);

        QVERIFY(rig.click(item));
        QVERIFY(rig.settle());
        QCOMPARE(rig.backend.calls.first().method, method);
        QCOMPARE(rig.backend.paramsOf(method), params);
        QCOMPARE(rig.backend.calls.first().timeout, timeout);
        QCOMPARE(rig.received, QList<Song>{updated});
        QCOMPARE(rig.error(), u"<none>"_s);
        // Exactly two busy notifications are expected: true at start and false at the end.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(busy.at(1).at(0).toBool(), false);
    }

    // A failed request shows the bridge's text and hands nothing on; the next start clears it.
    void failureShowsTheErrorText()
    {
        Rig rig(song());
        rig.backend.failures.insert(u"generate_chords"_s, RPCClientError::Case::serverError);
        QSignalSpy errors(rig.runner, &SongTheoryRunner::theoryErrorChanged);
        QVERIFY(rig.click(u"theoryGenerateChords"_s));
        QVERIFY(rig.settle());
        // The runner stores the error text of the failed request unchanged as theoryError.
        QCOMPARE(rig.error(), u"Server error (-32000): Unknown provider"_s);
        QVERIFY(rig.received.isEmpty());
        QCOMPARE(errors.size(), 1);

        rig.backend.results.insert(u"generate_tabs"_s, songJson(song()));
        // Holding the reply lets the next check see the state right after the start. The old error
        // must already be cleared before any answer arrives.
        rig.backend.held.insert(u"generate_tabs"_s);
        QVERIFY(rig.click(u"theoryGenerateTabs"_s));
        QCOMPARE(rig.error(), u"<none>"_s);
        rig.backend.held.clear();
        QVERIFY(rig.settle());
        QCOMPARE(rig.received.size(), 1);
    }

    // While an operation runs the button is disabled and shows the spinner; nothing else starts.
    void busyState()
    {
        Rig rig(song());
        // The host is shown so that the spinner's isVisible reflects real visibility.
        rig.host.show();
        QCOMPARE(rig.menu->accessibleName(), u"Theory"_s);
        QCOMPARE(rig.menu->text(), u"Theory"_s);
        QVERIFY(rig.menu->isEnabled());
        auto *spinner = rig.menu->findChild<ProgressSpinner *>();
        QVERIFY(spinner && !spinner->isVisible());

        rig.backend.results.insert(u"generate_tabs"_s, songJson(song()));
        rig.backend.held.insert(u"generate_tabs"_s);
        QVERIFY(rig.click(u"theoryGenerateTabs"_s));
        QVERIFY(rig.runner->isGeneratingTheory());
        QVERIFY(!rig.menu->isEnabled());
        // While busy, the button's text is empty, but its accessible name stays "Theory".
        QVERIFY(rig.menu->text().isEmpty());
        QVERIFY(spinner->isVisible());
        QCOMPARE(rig.menu->accessibleName(), u"Theory"_s);

        // Direct calls bypass the disabled menu and must still be ignored: no request is sent and
        // no error is set.
        rig.runner->generateChords(u"s1"_s);
        rig.runner->exportMIDI(u"s1"_s);
        rig.runner->postProductionEcosystem(u"s1"_s);
        QCOMPARE(rig.backend.methods(), QStringList{u"generate_tabs"_s});
        QCOMPARE(rig.error(), u"<none>"_s);

        rig.backend.held.clear();
        QVERIFY(rig.settle());
        QVERIFY(rig.menu->isEnabled());
        QCOMPARE(rig.menu->text(), u"Theory"_s);
        QVERIFY(!spinner->isVisible());
    }

    void menuFollowsTheSong()
    {
        Rig rig(song());
        const QStringList common{
            u"Generate Chords|on"_s,
            u"Generate Guitar Tabs|on"_s,
            u"Generate Ecosystem Data|on"_s,
            u"-"_s,
            u"Export MIDI|on"_s,
            u"Export Sheet Music|on"_s,
            u"-"_s,
            u"Enrich All|on"_s,
            u"-"_s,
            u"Generate Audio|on"_s,
        };
        QCOMPARE(menuRows(*rig.menu), common + QStringList{u"Align Lyrics to Audio|off"_s});
        // Without audio, Re-Analyze is missing from the menu rather than disabled.
        QVERIFY(!rig.item(u"theoryReAnalyzeAudio"_s));

        // An empty audio path still brings in the full audio tail.
        rig.show(withAudio(song(), QString()));
        const QStringList audioTail{u"Align Lyrics to Audio|on"_s, u"-"_s, u"Re-Analyze Audio|on"_s,
                                    u"Post-Production Ecosystem|on"_s};
        QCOMPARE(menuRows(*rig.menu), common + audioTail);
        QVERIFY(!rig.item(u"theoryGenerateChords"_s)->icon().isNull());

        // Without an id, every action is removed and the button is disabled.
        Song noId = song();
        noId.id.reset();
        rig.show(noId);
        QVERIFY(rig.menu->theoryMenu()->actions().isEmpty());
        QVERIFY(!rig.menu->isEnabled());
    }

    void exportMIDI_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("midiPath"); // "<file>", "<fifo>", or as given
        QTest::addColumn<QString>("answer"); // "<target>" or "" (cancel)
        QTest::addColumn<QString>("suggested"); // "" when no dialog is opened
        QTest::addColumn<QString>("error");

        QTest::newRow("copied") << u"Rain"_s << u"<file>"_s << u"<target>"_s << u"Rain.mid"_s << u"<none>"_s;
        QTest::newRow("untitled") << QString() << u"<file>"_s << u"<target>"_s << u"Untitled.mid"_s << u"<none>"_s;
        QTest::newRow("cancelled") << u"Rain"_s << u"<file>"_s << QString() << u"Rain.mid"_s << u"<none>"_s;
        // When the backend returns an empty midi_path, no dialog opens and no error is set, but
        // the song is still handed on.
        QTest::newRow("empty path: no dialog") << u"Rain"_s << QString() << u"<target>"_s << QString() << u"<none>"_s;
        QTest::newRow("not a regular file")
            << u"Rain"_s << u"<fifo>"_s << u"<target>"_s << u"Rain.mid"_s << u"<fifo> is not a regular file"_s;
    }

    // The song comes back first in every case; the file is copied only to a chosen place.
    void exportMIDI()
    {
        QFETCH(QString, title);
        QFETCH(QString, midiPath);
        QFETCH(QString, answer);
        QFETCH(QString, suggested);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"backend.mid"_s);
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("MThd-data");
        }
        const QString fifo = dir.filePath(u"pipe.mid"_s);
        // The fifo is created in every row; only the "not a regular file" row uses it as the
        // source.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString source = midiPath == u"<file>"_s ? file : midiPath == u"<fifo>"_s ? fifo : midiPath;
        const QString target = dir.filePath(u"chosen.mid"_s);

        Rig rig(song(title));
        const Song returned = song(u"Renamed by the backend"_s);
        // The returned song has a different title than the shown one. The suggested name
        // ("Rain.mid") must come from the shown song, and received must hold the returned one.
        JSONValue result = JSONValue::object({{u"song"_s, songJson(returned)}, {u"midi_path"_s, source}});
        rig.backend.results.insert(u"generate_midi"_s, result);
        // Each entry is the answer of one dialog; an empty string stands for Cancel.
        rig.seams.fileDialogs().nextAnswers = {answer == u"<target>"_s ? target : QString()};

        QVERIFY(rig.click(u"theoryExportMIDI"_s));
        QVERIFY(rig.settle());
        QCOMPARE(rig.backend.paramsOf(u"generate_midi"_s), uR"({"id":"s1"})"_s);
        QCOMPARE(rig.backend.calls.first().timeout, 120.0);
        QCOMPARE(rig.received, QList<Song>{returned});
        // The error names the rejected source, so its placeholder is replaced by the real fifo
        // path.
        QCOMPARE(rig.error(), error.replace(u"<fifo>"_s, fifo));
        if (suggested.isEmpty()) {
            QVERIFY(rig.seams.fileDialogs().requests.isEmpty());
        } else {
            QCOMPARE(rig.seams.fileDialogs().requests.size(), 1);
            QCOMPARE(rig.seams.fileDialogs().requests.first().suggestedName, suggested);
        }
        // The file is copied only when the source is a regular file and a target was chosen.
        const bool copied = midiPath == u"<file>"_s && answer == u"<target>"_s;
        QCOMPARE(QFile::exists(target), copied);
        if (copied)
            QCOMPARE(readAll(target), u"MThd-data"_s);
    }

    void exportMIDIFailure()
    {
        Rig rig(song());
        rig.backend.failures.insert(u"generate_midi"_s, RPCClientError::Case::timeout);
        QVERIFY(rig.click(u"theoryExportMIDI"_s));
        QVERIFY(rig.settle());
        QCOMPARE(rig.error(), u"Backend request timed out."_s);
        QVERIFY(rig.received.isEmpty());
        // A failed generate_midi opens no save dialog.
        QVERIFY(rig.seams.fileDialogs().requests.isEmpty());
    }

    void exportMusicXML_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer"); // "<target>", "<missing folder>" or "" (cancel)
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<bool>("fails");

        QTest::newRow("written") << u"Rain"_s << u"<target>"_s << u"Rain.musicxml"_s << false;
        QTest::newRow("untitled") << QString() << u"<target>"_s << u"Untitled.musicxml"_s << false;
        QTest::newRow("cancelled") << u"Rain"_s << QString() << u"Rain.musicxml"_s << false;
        QTest::newRow("write fails") << u"Rain"_s << u"<missing folder>"_s << u"Rain.musicxml"_s << true;
    }

    // The document is written as it came, replacing a file there; the song is not handed on.
    void exportMusicXML()
    {
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, suggested);
        QFETCH(bool, fails);

        QTemporaryDir dir;
        // The target is a real path, empty for Cancel, or a path inside a folder that does not
        // exist so the write fails.
        const QString target = answer == u"<target>"_s ? dir.filePath(u"Rain.musicxml"_s)
            : answer.isEmpty()                         ? QString()
                                                       : dir.filePath(u"missing/Rain.musicxml"_s);
        // Writing an old file first proves that the export replaces it.
        if (answer == u"<target>"_s) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        Rig rig(song(title));
        const QString content = u"<?xml version=\"1.0\"?><score-partwise>Café</score-partwise>"_s;
        rig.backend.results.insert(u"export_musicxml"_s, JSONValue::object({{u"content"_s, content}}));
        rig.seams.fileDialogs().nextAnswers = {target};

        QVERIFY(rig.click(u"theoryExportMusicXML"_s));
        QVERIFY(rig.settle());
        QCOMPARE(rig.backend.paramsOf(u"export_musicxml"_s), uR"({"id":"s1"})"_s);
        QCOMPARE(rig.backend.calls.first().timeout, 120.0);
        QVERIFY(rig.received.isEmpty());
        QCOMPARE(rig.seams.fileDialogs().requests.size(), 1);
        QCOMPARE(rig.seams.fileDialogs().requests.first().suggestedName, suggested);
        // An error is set only when writing fails; Cancel sets none.
        QCOMPARE(rig.runner->theoryError().has_value(), fails);
        if (answer == u"<target>"_s)
            QCOMPARE(readAll(target), content);
    }

    void audioJob_data()
    {
        QTest::addColumn<QStringList>("checks"); // answers of check_audio_job; the last repeats
        QTest::addColumn<int>("failingCheck");
        QTest::addColumn<int>("expectedChecks");
        QTest::addColumn<bool>("updates");
        QTest::addColumn<QString>("error");

        // Queued, running, then completed with a file: three checks, and then update_song stores
        // the audio_file.
        QTest::newRow("completed with a file")
            << QStringList{uR"({"status":"queued"})"_s, uR"({"status":"running"})"_s,
                           uR"({"status":"completed","audio_file":"/data/audio/s1.wav"})"_s}
            << 0 << 3 << true << u"<none>"_s;
        QTest::newRow("failed") << QStringList{uR"({"status":"running"})"_s, uR"({"status":"failed"})"_s} << 0 << 2
                                << false << u"Audio generation failed"_s;
        // Checks 1 to 4 answer "running" and check 5 times out, which ends the polling with the
        // request's error.
        QTest::newRow("check fails on the fifth poll")
            << QStringList{uR"({"status":"running"})"_s} << 5 << 5 << false << u"Backend request timed out."_s;
        // An answer without a status never ends the job, so polling runs until the limit of 120
        // checks and then reports that it did not finish.
        QTest::newRow("never finishes") << QStringList{uR"({})"_s} << 0 << 120 << false
                                        << u"Audio generation did not finish in time"_s;
        QTest::newRow("completed without a file") << QStringList{uR"({"status":"completed"})"_s} << 0 << 1 << false
                                                  << u"Audio generation finished without an audio file"_s;
        QTest::newRow("completed with an empty path")
            << QStringList{uR"({"status":"completed","audio_file":""})"_s} << 0 << 1 << false
            << u"Audio generation finished without an audio file"_s;
    }

    void audioJob()
    {
        QFETCH(QStringList, checks);
        QFETCH(int, failingCheck);
        QFETCH(int, expectedChecks);
        QFETCH(bool, updates);
        QFETCH(QString, error);

        Rig rig(song());
        rig.backend.results.insert(u"generate_audio"_s, json(uR"({"job_id":"job-1","status":"queued"})"_s));
        for (const QString &answer : checks)
            rig.backend.checkAnswers.append(json(answer));
        rig.backend.failingCheck = failingCheck;
        const Song updated = withAudio(song(), u"/data/audio/s1.wav"_s);
        rig.backend.results.insert(u"update_song"_s, songJson(updated));

        QVERIFY(rig.click(u"theoryGenerateAudio"_s));
        QVERIFY(rig.settle());
        // With a 1 ms interval, any check sent after the end would land within this wait and raise
        // checkCount.
        QTest::qWait(20); // no check follows the end
        QCOMPARE(rig.backend.paramsOf(u"generate_audio"_s),
                 uR"({"model_quality":"balanced","num_variants":1,"song_id":"s1"})"_s);
        QCOMPARE(rig.backend.checkCount, expectedChecks);
        // Only the first check's params are compared; they carry the job_id from the
        // generate_audio answer.
        QCOMPARE(rig.backend.paramsOf(u"check_audio_job"_s), uR"({"job_id":"job-1"})"_s);
        QCOMPARE(rig.error(), error);
        if (updates) {
            QCOMPARE(rig.backend.paramsOf(u"update_song"_s),
                     uR"({"fields":{"audio_file":"/data/audio/s1.wav"},"id":"s1"})"_s);
            QCOMPARE(rig.received, QList<Song>{updated});
            // The rig's callback passes the updated song to the menu, so Re-Analyze appears once
            // the song has audio.
            QVERIFY(rig.item(u"theoryReAnalyzeAudio"_s)); // the menu follows the handed-on song
        } else {
            QCOMPARE(rig.backend.paramsOf(u"update_song"_s), u"<not sent>"_s);
            QVERIFY(rig.received.isEmpty());
        }
    }

    void audioJobRefused()
    {
        Rig rig(song());
        rig.backend.results.insert(u"generate_audio"_s, json(uR"({"error":"No audio model installed"})"_s));
        QVERIFY(rig.click(u"theoryGenerateAudio"_s));
        QVERIFY(rig.settle());
        // A generate_audio answer with an "error" member is reported as a server error with code
        // -1, and no check is ever sent.
        QCOMPARE(rig.error(), u"Server error (-1): No audio model installed"_s);
        QCOMPARE(rig.backend.methods(), QStringList{u"generate_audio"_s});
    }

    // The job is checked at the interval, not at once.
    void audioJobWaitsBetweenChecks()
    {
        Rig rig(song());
        // With a 300 ms interval, no check has been sent at 100 ms. The single "failed" answer
        // then ends the job after one check.
        rig.runner->setAudioPolling(std::chrono::milliseconds(300), 120);
        rig.backend.results.insert(u"generate_audio"_s, json(uR"({"job_id":"job-1"})"_s));
        rig.backend.checkAnswers = {json(uR"({"status":"failed"})"_s)};
        QVERIFY(rig.click(u"theoryGenerateAudio"_s));
        QTest::qWait(100);
        QCOMPARE(rig.backend.checkCount, 0);
        QVERIFY(rig.runner->isGeneratingTheory());
        QVERIFY(rig.settle());
        QCOMPARE(rig.backend.checkCount, 1);
    }

    void postProductionNeedsAnalysis()
    {
        // The song has audio but no analysis, so the item is enabled. The runner refuses locally:
        // it sets the error but sends nothing and never turns busy.
        Rig rig(withAudio(song()));
        QSignalSpy busy(rig.runner, &SongTheoryRunner::isGeneratingTheoryChanged);
        QVERIFY(rig.click(u"theoryPostProductionEcosystem"_s));
        QCOMPARE(rig.error(), u"No audio analysis data. Run Re-Analyze Audio first."_s);
        QVERIFY(rig.backend.calls.isEmpty());
        QCOMPARE(busy.size(), 0);
        QVERIFY(rig.menu->isEnabled());
    }

    // Only the listed members of the analysis go back with the song.
    void reAnalysis()
    {
        // The analyze_audio answer carries every member. Only bpm, key, duration,
        // spectral_centroid, energy_curve and backends_used go on to update_song, under
        // fields.audio_metadata.
        Rig rig(withAudio(song()));
        rig.backend.results.insert(
            u"analyze_audio"_s,
            json(uR"({"analysis":{"bpm":98.5,"key":"E minor","duration":12.5,"spectral_centroid":900,
                     "energy_curve":[{"time":0,"energy":0.5}],"backends_used":["libsndfile"],
                     "chords":["Em","C"],"genre_tags":["folk"],"mood_tags":["calm"],"instruments":["piano"],
                     "midi_path":"/x.mid"}})"_s));
        Song updated = withAudio(song());
        updated.audioMetadata = AudioAnalysisResult{};
        rig.backend.results.insert(u"update_song"_s, songJson(updated));

        QVERIFY(rig.click(u"theoryReAnalyzeAudio"_s));
        QVERIFY(rig.settle());
        QCOMPARE(rig.backend.paramsOf(u"analyze_audio"_s), uR"({"path":"/music/a.wav"})"_s);
        QCOMPARE(rig.backend.calls.first().timeout, 300.0);
        QCOMPARE(rig.backend.paramsOf(u"update_song"_s),
                 uR"({"fields":{"audio_metadata":{"backends_used":["libsndfile"],"bpm":98.5,"duration":12.5,)"
                 uR"("energy_curve":[{"energy":0.5,"time":0}],"key":"E minor","spectral_centroid":900}},"id":"s1"})"_s);
        QCOMPARE(rig.received, QList<Song>{updated});
        QCOMPARE(rig.error(), u"<none>"_s);

        // Without an audio file nothing happens at all.
        rig.backend.calls.clear();
        // For a song without audio, a direct reAnalyzeAudio call sends nothing and emits no busy
        // change.
        rig.show(song());
        QSignalSpy busy(rig.runner, &SongTheoryRunner::isGeneratingTheoryChanged);
        rig.runner->reAnalyzeAudio(u"s1"_s);
        QVERIFY(rig.backend.calls.isEmpty());
        QCOMPARE(busy.size(), 0);
    }

    void reAnalysisFailure()
    {
        Rig rig(withAudio(song()));
        rig.backend.failures.insert(u"analyze_audio"_s, RPCClientError::Case::invalidResponse);
        QVERIFY(rig.click(u"theoryReAnalyzeAudio"_s));
        QVERIFY(rig.settle());
        QCOMPARE(rig.error(), u"Invalid response from backend."_s);
        // When analysis fails, no update_song is sent.
        QCOMPARE(rig.backend.paramsOf(u"update_song"_s), u"<not sent>"_s);
    }

    // A runner destroyed while its task waits: the task stops and hands nothing on.
    void destroyedWhileRunning_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("song operation") << u"generate_chords"_s;
        QTest::newRow("audio poll") << u"check_audio_job"_s;
    }

    // The runner has no parent and is deleted while the chosen request is held. For the poll row,
    // the scripted answer would complete with a file, so update_song would be sent if the task
    // went on after deletion.
    void destroyedWhileRunning()
    {
        QFETCH(QString, method);
        TestSeams seams;
        AudioJobBackend backend;
        backend.results.insert(u"generate_chords"_s, songJson(song()));
        backend.results.insert(u"generate_audio"_s, json(uR"({"job_id":"job-1"})"_s));
        backend.checkAnswers = {json(uR"({"status":"completed","audio_file":"/a.wav"})"_s)};
        backend.results.insert(u"update_song"_s, songJson(song()));
        backend.held.insert(method);
        int received = 0;
        auto *runner = new SongTheoryRunner(&backend, nullptr, [&received](const Song &) { ++received; });
        runner->setAudioPolling(std::chrono::milliseconds(1), 120);
        runner->setSong(song());
        if (method == u"generate_chords"_s)
            runner->generateChords(u"s1"_s);
        else
            runner->generateAudioForSong(u"s1"_s);
        // This waits until the held request has actually been sent, so the deletion falls in the
        // middle of it.
        QTRY_VERIFY(backend.methods().contains(method));
        delete runner;
        backend.held.clear();
        QTest::qWait(50);
        QCOMPARE(received, 0);
        QVERIFY(!backend.methods().contains(u"update_song"_s));
    }

    // The host may destroy the runner from inside the callback.
    void destroyedByTheCallback()
    {
        TestSeams seams;
        AudioJobBackend backend;
        backend.results.insert(u"generate_midi"_s,
                               JSONValue::object({{u"song"_s, songJson(song())}, {u"midi_path"_s, u"/x.mid"_s}}));
        seams.fileDialogs().nextAnswers = {u"/tmp/never.mid"_s};
        // The QPointer becomes null when the callback deletes the runner. The export stops there,
        // so the save dialog never opens.
        QPointer<SongTheoryRunner> runner;
        int received = 0;
        runner = new SongTheoryRunner(&backend, nullptr, [&](const Song &) {
            ++received;
            delete runner.data();
        });
        runner->setSong(song());
        runner->exportMIDI(u"s1"_s);
        QTRY_COMPARE(received, 1);
        QVERIFY(!runner);
        QVERIFY(seams.fileDialogs().requests.isEmpty());
    }
};

TESTKIT_GUI_MAIN(TestSongTheoryRunner)
#include "tst_songtheory_runner.moc"
