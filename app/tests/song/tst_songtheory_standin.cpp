// Every Theory menu item against the stand-in backend, through the menu as a user picks it.

#include "support/FakeBackend.h"
#include "support/StandIn.h"
#include "support/TaskRunner.h"
#include "support/TestEnvironment.h"

#include "bridge/records/Song.h"
#include "song/SongTheoryMenu.h"
#include "song/SongTheoryRunner.h"
#include "ui/testing/TestSeams.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

using namespace Qt::StringLiterals;

class TestSongTheoryStandIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestKit::FakeBackend> m_backend;
    // Holds the export targets written through the faked save dialogs; QTemporaryDir removes it
    // when the test object is destroyed.
    QTemporaryDir m_files;
    // The song as created in initTestCase; later tests copy it into each Host unchanged, so a Host
    // starts from this record even after the backend's copy has been changed by an earlier test.
    Song m_song;

    // The menu and runner in a host that shows each song handed back.
    struct Host
    {
        // Parent of both runner and menu, so they are deleted with the Host at the end of each
        // test.
        QWidget widget;
        // Every song handed back by the runner, in order; tests use its size to tell whether an
        // operation produced a song (one for generation and MIDI export, none for MusicXML export
        // or a refusal).
        QList<Song> received;
        SongTheoryRunner *runner;
        SongTheoryMenu *menu;

        Host(BackendViewModel *backend, const Song &song)
        {
            // The callback feeds each handed-back song into both the runner and the menu, so the
            // next pick works on the updated record; audioItems relies on this, since Align Lyrics
            // only becomes pickable after the generated audio file reaches the menu.
            runner = new SongTheoryRunner(
                backend, &widget,
                [this](const Song &updated) {
                    received.append(updated);
                    runner->setSong(updated);
                    menu->setSong(updated);
                },
                &widget);
            runner->setAudioPolling(std::chrono::milliseconds(100), 120);
            menu = new SongTheoryMenu(runner, &widget);
            runner->setSong(song);
            menu->setSong(song);
        }

        // Picks the item and waits for the operation to end.
        bool pick(const QString &name)
        {
            // Returns false for an item that is missing or disabled, so QVERIFY(pick) fails only
            // when the item can't be chosen; an operation that runs and fails still returns true
            // and is read through error().
            QAction *action = menu->theoryMenu()->findChild<QAction *>(name);
            if (!action || !action->isEnabled() || !menu->isEnabled())
                return false;
            action->trigger();
            // Waits up to 60 s for the runner to stop generating; false means the operation never
            // finished.
            return QTest::qWaitFor([this] { return !runner->isGeneratingTheory(); }, 60000);
        }

        QString error() const { return runner->theoryError().value_or(u"<none>"_s); }
    };

    QString paramsOfLast(const QString &method) const
    {
        for (qsizetype i = m_backend->calls.size() - 1; i >= 0; --i) {
            const auto &call = m_backend->calls.at(i);
            if (call.method == method)
                return call.params ? QString::fromUtf8(call.params->toJson()) : u"<none>"_s;
        }
        return u"<not sent>"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TESTKIT_REQUIRE_STAND_IN();
        // Keeps the application from quitting when the last window closes, since each Host's
        // widget and any dialogs come and go during the waits.
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_files.isValid());
        qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(TestKit::standInRoot()));
        qputenv("LYRANTIS_TEST_FAST", "1");
        for (const char *hook : {"LYRANTIS_TEST_DELAY", "LYRANTIS_TEST_ERROR", "LYRANTIS_TEST_CRASH",
                                 "LYRANTIS_TEST_MALFORMED", "LYRANTIS_TEST_BAD_STDERR"})
            qunsetenv(hook);
        m_backend = std::make_unique<TestKit::FakeBackend>(TestKit::FakeBackend::Mode::passThrough);
        QVERIFY(!m_backend->resolvedDataDirectory().startsWith(TestKit::standInRoot()));
        m_backend->start();
        const JSONValue fields = JSONValue::object({
            {u"title"_s, u"Lanterns on the River"_s},
            {u"bpm"_s, qint64(120)},
            {u"key"_s, u"G major"_s},
            {u"lyrics"_s,
             u"[VERSE 1]\nWe walked the river path at night\nThe lanterns swinging left and right\n\n"
             u"[CHORUS]\nHold on to the light"_s},
        });
        // Waits up to 30 s for the create task; on failure value is empty and the error code and
        // text are printed.
        auto created = TestKit::finish(m_backend->createSong(fields), 30000);
        QVERIFY2(created.value, qPrintable(created.error + u": "_s + created.errorText));
        m_song = *created.value;
        // Later tests dereference *m_song.id, so the created song must carry an id.
        QVERIFY(m_song.id);
    }

    void cleanupTestCase()
    {
        if (m_backend)
            m_backend->shutdown();
        m_backend.reset();
    }

    void init()
    {
        // If initTestCase stopped before the backend was made, every test is skipped rather than
        // dereferencing a null backend.
        if (!m_backend)
            QSKIP("the stand-in backend is not available");
    }

    void songItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("params"); // %1: the song id

        // Each row: object name of the menu action, backend method it must send, and the expected
        // params with %1 filled by the song id.
        QTest::newRow("chords") << u"theoryGenerateChords"_s << u"generate_chords"_s << uR"({"id":"%1"})"_s;
        QTest::newRow("tabs") << u"theoryGenerateTabs"_s << u"generate_tabs"_s << uR"({"id":"%1"})"_s;
        QTest::newRow("ecosystem") << u"theoryGenerateEcosystem"_s << u"generate_ecosystem"_s << uR"({"id":"%1"})"_s;
        // Enrich All sends the three features in one enrich_song call instead of three separate
        // calls.
        QTest::newRow("enrich all") << u"theoryEnrichAll"_s << u"enrich_song"_s
                                    << uR"({"features":["chords","tabs","ecosystem"],"id":"%1"})"_s;
    }

    void songItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, method);
        QFETCH(QString, params);
        TestSeams seams;
        Host host(m_backend.get(), m_song);
        QVERIFY(host.pick(item));
        QCOMPARE(host.error(), u"<none>"_s);
        QCOMPARE(paramsOfLast(method), params.arg(*m_song.id));
        QCOMPARE(host.received.size(), 1);
        const Song &song = host.received.first();
        QCOMPARE(song.id, m_song.id);
        // Each method must fill its own field; enrich_song must fill all three.
        if (method == u"generate_chords"_s || method == u"enrich_song"_s)
            QVERIFY(song.musicTheory);
        if (method == u"generate_tabs"_s || method == u"enrich_song"_s)
            QVERIFY(song.guitarTabs && !song.guitarTabs->isEmpty());
        if (method == u"generate_ecosystem"_s || method == u"enrich_song"_s) {
            QVERIFY(song.ecosystem);
            // Generation from the song alone marks the ecosystem "pre-production", unlike
            // "post-production" after audio analysis in audioItems.
            QCOMPARE(song.ecosystem->source, std::optional<QString>(u"pre-production"_s));
        }
    }

    void exportMIDI()
    {
        TestSeams seams;
        const QString target = m_files.filePath(u"song.mid"_s);
        {
            QFile old(target); // an earlier export at the chosen place is replaced
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Queues the answer for the next file dialog, so the save dialog returns this path without
        // user input.
        seams.fileDialogs().nextAnswers = {target};
        Host host(m_backend.get(), m_song);
        QVERIFY(host.pick(u"theoryExportMIDI"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        QCOMPARE(host.received.size(), 1);
        // The suggested file name is the song title plus ".mid".
        QCOMPARE(seams.fileDialogs().requests.first().suggestedName, u"Lanterns on the River.mid"_s);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // "MThd" is the Standard MIDI File header, so the "old" bytes written above must have been
        // replaced.
        QVERIFY(file.readAll().startsWith("MThd"));
    }

    void exportMusicXML()
    {
        TestSeams seams;
        const QString target = m_files.filePath(u"song.musicxml"_s);
        seams.fileDialogs().nextAnswers = {target};
        Host host(m_backend.get(), m_song);
        QVERIFY(host.pick(u"theoryExportMusicXML"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        QVERIFY(host.received.isEmpty());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // Counts start elements until the end; a parse error stops the loop and is reported below,
        // and more than one element means the file holds more than a bare root.
        int elements = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(elements > 1);
    }

    // Generate audio, then the items that need it: align, re-analyse, post-production.
    void audioItems()
    {
        TestSeams seams;
        Host host(m_backend.get(), m_song);
        // Before any audio exists, Align Lyrics is disabled.
        QVERIFY(!host.menu->theoryMenu()->findChild<QAction *>(u"theoryAlignLyrics"_s)->isEnabled());

        QVERIFY(host.pick(u"theoryGenerateAudio"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        QCOMPARE(host.received.size(), 1);
        const std::optional<QString> audioFile = host.received.last().audioFile;
        // The handed-back song names the generated audio file, which must exist on disk.
        QVERIFY(audioFile && QFile::exists(*audioFile));
        // The runner stores the path through update_song with only the audio_file field.
        QCOMPARE(paramsOfLast(u"update_song"_s),
                 uR"({"fields":{"audio_file":"%1"},"id":"%2"})"_s.arg(*audioFile, *m_song.id));

        // Not analysed yet: post-production refuses without sending anything.
        const qsizetype sent = m_backend->calls.size();
        // pick still returns true here: the item is enabled and the runner ends at once with its
        // own error.
        QVERIFY(host.pick(u"theoryPostProductionEcosystem"_s));
        QCOMPARE(host.error(), u"No audio analysis data. Run Re-Analyze Audio first."_s);
        // An unchanged call count proves nothing reached the backend.
        QCOMPARE(m_backend->calls.size(), sent);

        QVERIFY(host.pick(u"theoryAlignLyrics"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        // align_lyrics takes the id as "song_id", unlike the generate methods.
        QCOMPARE(paramsOfLast(u"align_lyrics"_s), uR"({"song_id":"%1"})"_s.arg(*m_song.id));
        QVERIFY(host.received.last().notes.value_or(QString()).contains(u"Lyric timing"_s));

        QVERIFY(host.pick(u"theoryReAnalyzeAudio"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        QCOMPARE(paramsOfLast(u"analyze_audio"_s), uR"({"path":"%1"})"_s.arg(*audioFile));
        const std::optional<AudioAnalysisResult> analysis = host.received.last().audioMetadata;
        QVERIFY(analysis && analysis->duration && analysis->energyCurve && analysis->backendsUsed);
        QVERIFY(!analysis->moodTags); // the stand-in's tags are not sent back
        QVERIFY(!paramsOfLast(u"update_song"_s).contains(u"mood_tags"_s));

        QVERIFY(host.pick(u"theoryPostProductionEcosystem"_s));
        QCOMPARE(host.error(), u"<none>"_s);
        // Post-production sends the stored analysis as an audio_metadata object inside the
        // generate_ecosystem params.
        QVERIFY(paramsOfLast(u"generate_ecosystem"_s).contains(u"\"audio_metadata\":{"_s));
        const Song &done = host.received.last();
        QVERIFY(done.ecosystem);
        QCOMPARE(done.ecosystem->source, std::optional<QString>(u"post-production"_s));
    }

    // A backend error reaches the error line with the bridge's text.
    void backendRefusal()
    {
        TestSeams seams;
        Song missing = m_song;
        // An id the backend does not know, so generate_chords is refused by the backend rather
        // than by the runner.
        missing.id = u"no-such-song"_s;
        Host host(m_backend.get(), missing);
        QVERIFY(host.pick(u"theoryGenerateChords"_s));
        QVERIFY2(host.error().startsWith(u"Server error (-32004): "_s), qPrintable(host.error()));
        QVERIFY(host.received.isEmpty());
    }
};

TESTKIT_GUI_MAIN(TestSongTheoryStandIn)
#include "tst_songtheory_standin.moc"
