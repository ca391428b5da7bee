// The inline audio player: loading, play/pause, the restart rule near the end, seeking,
// stopping when hidden, and the Qt Multimedia player on real files.

#include "song/FakeAudioPlayer.h"
#include "support/StderrCapture.h"

#include "song/AudioPlayerView.h"
#include "song/MediaAudioPlayer.h"
#include "song/PlaybackTrack.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString labelText(const AudioPlayerView &view, const char *name)
{
    auto *label = view.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : u"<none>"_s;
}

// A mono 16-bit WAV of the given length (silence).
void writeWav(const QString &path, double seconds, int rate = 8000)
{
    // The frame count is truncated toward zero; for 2.5 s at 8000 Hz that is 20000 frames, and
    // each mono 16-bit frame takes 2 bytes, so 40000 data bytes.
    const quint32 frames = quint32(seconds * rate);
    const quint32 dataBytes = frames * 2;
    QByteArray bytes;
    // Appends a 32-bit value little-endian, least significant byte first, as the RIFF layout
    // requires.
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    };
    // Same little-endian rule for a 16-bit field: low byte, then high byte.
    const auto u16 = [&](quint16 v) {
        bytes.append(char(v & 0xff));
        bytes.append(char(v >> 8));
    };
    bytes.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header and body
    // (8 + 16) and the data chunk header (8), which is 36, plus the samples.
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    // fmt chunk body length 16, then format tag 1 (plain PCM) and channel count 1.
    u32(16);
    u16(1);
    u16(1);
    // Sample rate, then byte rate = rate × 2 because one channel of two-byte samples is written;
    // block align 2 and 16 bits per sample follow.
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    // The samples are all zero bytes, so the file plays as silence of the requested length.
    bytes.append(QByteArray(int(dataBytes), '\0'));
    QFile file(path);
    // On failure QVERIFY records it and returns from this helper, so nothing is written and the
    // caller's later checks fail.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class SongPlayerTest : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; each test's files live in it and it is
    // removed with the object.
    QTemporaryDir m_dir;
    // Path of the file every test's view opens; init() rewrites it before each test.
    QString m_audio;

    // A shown view over the scripted file, loaded.
    std::unique_ptr<AudioPlayerView> shownView()
    {
        // Loading finishes asynchronously, so after showing the view this waits up to 2 s for
        // player() to become non-null and returns nullptr on timeout; each caller follows with
        // QVERIFY(view).
        auto view = std::make_unique<AudioPlayerView>(m_audio);
        // A fixed size gives the track a real width, which the seek tests convert click positions
        // against.
        view->resize(400, 40);
        view->show();
        if (!QTest::qWaitFor([&] { return view->player() != nullptr; }, 2000))
            return nullptr;
        return view;
    }

private Q_SLOTS:
    // Runs before every test: installs the fake player and recreates the file. Its bytes are not a
    // WAV; the fake player is what gets loaded, and the missing-file test shows no player is made
    // when the path does not exist.
    void init()
    {
        FakeAudioPlayer::install();
        m_audio = m_dir.filePath(u"take.wav"_s);
        QFile file(m_audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("scripted");
    }
    // Clears the view's player factory after each test so a test never inherits the previous one's
    // player.
    void cleanup() { AudioPlayerView::setPlayerFactory({}); }

    // With no file, no player is created at all. Clicking play and clicking the track are both
    // no-ops, and nothing reaches stderr.
    void missingFileStaysSilentAndUnloaded()
    {
        StderrCapture stderrCapture;
        AudioPlayerView view(m_dir.filePath(u"nowhere.wav"_s));
        view.show();
        // A short event-loop turn gives any asynchronous load a chance to happen before checking
        // that none did.
        QTest::qWait(20);
        QVERIFY(FakeAudioPlayer::made().isEmpty());
        QCOMPARE(view.player(), nullptr);
        QCOMPARE(labelText(view, "elapsedTime"), u"0:00"_s);
        QCOMPARE(labelText(view, "totalTime"), u"0:00"_s);
        QCOMPARE(view.track()->fraction(), 0.0);
        QTest::mouseClick(view.playButton(), Qt::LeftButton);
        QVERIFY(!view.isPlaying());
        QCOMPARE(view.playButton()->accessibleName(), u"Play"_s);
        // Clicks the middle of the track; without a loaded duration the seek has nothing to scale
        // against, so the time stays 0.
        QTest::mouseClick(view.track(), Qt::LeftButton, {}, QPoint(view.track()->width() / 2, 5));
        QCOMPARE(view.currentTime(), 0.0);
        QCOMPARE(stderrCapture.text(), QString());
    }

    void unreadableFileWritesOneErrorLine()
    {
        // Scripting a failure message makes the fake report a load failure; the view must log
        // exactly one line in the "[ERROR] AudioPlayer: failed to load <path>: <reason>" form and
        // keep no player.
        FakeAudioPlayer::script().failure = u"The file format is not supported"_s;
        StderrCapture stderrCapture;
        AudioPlayerView view(m_audio);
        view.show();
        // QTRY because the failure arrives after the event loop runs.
        QTRY_COMPARE(stderrCapture.lines().size(), 1);
        QCOMPARE(stderrCapture.lines().first(),
                 u"[ERROR] AudioPlayer: failed to load "_s + m_audio + u": The file format is not supported"_s);
        QCOMPARE(view.player(), nullptr);
        QCOMPARE(labelText(view, "totalTime"), u"0:00"_s);
        QTest::mouseClick(view.playButton(), Qt::LeftButton);
        QVERIFY(!view.isPlaying());
    }

    void playsPausesAndReturnsToPlayAtTheEnd()
    {
        // 125.4 s shows as "2:05": the fraction is dropped, leaving 125 s = 2 min 5 s.
        FakeAudioPlayer::script().duration = 125.4;
        auto view = shownView();
        QVERIFY(view);
        auto *player = FakeAudioPlayer::made().constLast().data();
        QCOMPARE(player->openedPath, m_audio);
        QCOMPARE(labelText(*view, "totalTime"), u"2:05"_s);
        QCOMPARE(labelText(*view, "elapsedTime"), u"0:00"_s);

        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QVERIFY(player->playing);
        QVERIFY(view->isPlaying());
        QCOMPARE(view->playButton()->accessibleName(), u"Pause"_s);

        // Changing the fake's position directly does not notify the view; the label only follows
        // on the view's next timer tick, hence QTRY. 62.7 s shows as "1:02".
        player->position = 62.7;
        QTRY_COMPARE(labelText(*view, "elapsedTime"), u"1:02"_s);
        // The track fraction is position over duration, here exactly 0.5.
        QCOMPARE(view->track()->fraction(), 62.7 / 125.4);

        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QVERIFY(!player->playing);
        QCOMPARE(view->playButton()->accessibleName(), u"Play"_s);

        // Played to the end: the last tick copies the final position and shows play again.
        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QVERIFY(view->isPlaying());
        // Simulates playback reaching the end: position equals the duration and the player has
        // stopped by itself. The view must notice on its next tick and switch back to the play
        // form.
        player->position = 125.4;
        player->playing = false;
        QTRY_VERIFY(!view->isPlaying());
        QCOMPARE(labelText(*view, "elapsedTime"), u"2:05"_s);
        QCOMPARE(view->playButton()->accessibleName(), u"Play"_s);
    }

    void playerThatRefusesKeepsThePlayForm()
    {
        // The fake ignores play requests, so the view must read the player's state back rather
        // than assume play succeeded.
        FakeAudioPlayer::script().refusesToPlay = true;
        auto view = shownView();
        QVERIFY(view);
        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QVERIFY(!view->isPlaying());
        QCOMPARE(view->playButton()->accessibleName(), u"Play"_s);
    }

    // The fake's default duration is 10 s. Positions 0.05 s before the end or at the end rewind to
    // 0 when play is pressed; 0.2 s before the end and the middle resume where they are.
    void restartNearTheEnd_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("startsAt");
        QTest::newRow("0.05 s before the end") << 9.95 << 0.0;
        QTest::newRow("finished") << 10.0 << 0.0;
        QTest::newRow("0.2 s before the end") << 9.8 << 9.8;
        QTest::newRow("middle") << 4.0 << 4.0;
    }
    void restartNearTheEnd()
    {
        QFETCH(double, position);
        QFETCH(double, startsAt);
        auto view = shownView();
        QVERIFY(view);
        auto *player = FakeAudioPlayer::made().constLast().data();
        player->position = position;
        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        QVERIFY(player->playing);
        // The position after the click shows whether the view rewound before starting playback.
        QCOMPARE(player->position, startsAt);
    }

    // The x column is coded: -1 is the right edge, -2 is 30 px past it, -3 is the middle, and any
    // other value is a literal pixel.
    void seekMovesWithoutChangingPlayback_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("time");
        QTest::newRow("left edge, paused") << false << 0 << 0.0;
        QTest::newRow("right edge, paused") << false << -1 << 10.0;
        QTest::newRow("beyond the right edge, paused") << false << -2 << 10.0;
        QTest::newRow("middle, playing") << true << -3 << 5.0;
    }
    void seekMovesWithoutChangingPlayback()
    {
        QFETCH(bool, playing);
        QFETCH(int, x);
        QFETCH(double, time);
        auto view = shownView();
        QVERIFY(view);
        auto *player = FakeAudioPlayer::made().constLast().data();
        if (playing)
            QTest::mouseClick(view->playButton(), Qt::LeftButton);
        PlaybackTrack *track = view->track();
        const int width = track->width();
        const int at = x == -1 ? width : x == -2 ? width + 30 : x == -3 ? width / 2 : x;
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(at, track->height() / 2));
        // The tolerance adds one pixel's worth of time (10 s over the width) to 0.05 s, covering
        // rounding of the click position.
        QVERIFY(std::fabs(player->position - time) < 0.05 + 10.0 / width);
        QVERIFY(std::fabs(view->currentTime() - time) < 0.05 + 10.0 / width);
        // Seeking never starts or stops playback; the play state stays as it was before the click.
        QCOMPARE(player->playing, playing);
        QCOMPARE(view->isPlaying(), playing);
        // The elapsed label updates on a seek even while paused, matching the view's own
        // formatting of the new time.
        QCOMPARE(labelText(*view, "elapsedTime"), AudioPlayerView::formatTime(view->currentTime()));
    }

    // With the keys alone: the track takes the focus, the arrows step five seconds, Home and
    // End go to the ends; a screen reader reads a slider named "Playback position" whose value
    // is the time.
    void seekByKeyboardAndScreenReader()
    {
        auto view = shownView();
        QVERIFY(view);
        auto *player = FakeAudioPlayer::made().constLast().data();
        PlaybackTrack *track = view->track();
        QVERIFY(track->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(track);
        QCOMPARE(accessible->role(), QAccessible::Slider);
        QCOMPARE(accessible->text(QAccessible::Name), u"Playback position"_s);
        // The value text is "elapsed of total", using the fake's default 10 s duration.
        QCOMPARE(accessible->text(QAccessible::Value), u"0:00 of 0:10"_s);
        // The key clicks below only reach the track once it holds focus.
        track->setFocus(Qt::TabFocusReason);
        QTest::keyClick(track, Qt::Key_Right);
        QVERIFY(std::fabs(player->position - 5.0) < 0.05);
        QCOMPARE(accessible->text(QAccessible::Value), u"0:05 of 0:10"_s);
        // The numeric accessible value is the current time in seconds, the same number the view
        // reports.
        QCOMPARE(accessible->valueInterface()->currentValue().toDouble(), view->currentTime());
        QTest::keyClick(track, Qt::Key_Left);
        QVERIFY(std::fabs(player->position) < 0.05);
        QTest::keyClick(track, Qt::Key_End);
        QVERIFY(std::fabs(player->position - 10.0) < 0.05);
        QTest::keyClick(track, Qt::Key_Home);
        QVERIFY(std::fabs(player->position) < 0.05);
        // Setting the value through the accessibility interface seeks exactly as the keys do.
        accessible->valueInterface()->setCurrentValue(7.0);
        QVERIFY(std::fabs(player->position - 7.0) < 0.05);
    }

    // Hiding stops the player exactly once and freezes the view's timer. Showing again loads a
    // second player, which picks up the changed script duration, while the first is destroyed.
    void hidingStopsAndShowingLoadsAFreshPlayer()
    {
        auto view = shownView();
        QVERIFY(view);
        // A QPointer turns null when the first player is destroyed, which the last check relies
        // on.
        QPointer<FakeAudioPlayer> first = FakeAudioPlayer::made().constLast();
        QTest::mouseClick(view->playButton(), Qt::LeftButton);
        first->position = 3;
        QTRY_COMPARE(view->currentTime(), 3.0);

        view->hide();
        QCOMPARE(first->stops, 1);
        QVERIFY(!first->playing);
        QVERIFY(!view->isPlaying());
        QCOMPARE(view->playButton()->accessibleName(), u"Play"_s);
        first->position = 4;
        // 250 ms is long enough that a running timer would have copied position 4; the time stays
        // 3.
        QTest::qWait(250);
        QCOMPARE(view->currentTime(), 3.0); // no timer runs while hidden

        // Changing the script before showing proves the shown view uses a freshly loaded player,
        // not the old one.
        FakeAudioPlayer::script().duration = 60;
        view->show();
        QTRY_COMPARE(view->player(), FakeAudioPlayer::made().constLast().data());
        QCOMPARE(FakeAudioPlayer::made().size(), 2);
        QCOMPARE(labelText(*view, "totalTime"), u"1:00"_s);
        QCOMPARE(view->playButton()->accessibleName(), u"Play"_s);
        // The first player is destroyed once the event loop runs, not during show(), hence QTRY.
        QTRY_VERIFY(first.isNull());
    }

    // Minutes are never folded into hours, so 3725 s is "62:05", and fractions of a second are
    // dropped (59.9 is "0:59"). NaN, infinity and values too large to format all show "--:--".
    void timeLabels_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.9") << 59.9 << u"0:59"_s;
        QTest::newRow("60") << 60.0 << u"1:00"_s;
        QTest::newRow("125.4") << 125.4 << u"2:05"_s;
        QTest::newRow("3725") << 3725.0 << u"62:05"_s;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"--:--"_s;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"--:--"_s;
        QTest::newRow("too large") << 1e300 << u"--:--"_s;
    }
    void timeLabels()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(AudioPlayerView::formatTime(seconds), text);
    }

    // The Qt Multimedia player on real files (needs the GStreamer plug-ins of scripts/setup).
    void mediaPlayerOpensAWav()
    {
        // A real 2.5 s silent WAV at the default 8000 Hz, built by writeWav.
        const QString path = m_dir.filePath(u"tone.wav"_s);
        writeWav(path, 2.5);
        MediaAudioPlayer player;
        QSignalSpy loaded(&player, &AudioPlayer::loaded);
        QSignalSpy failed(&player, &AudioPlayer::failed);
        player.open(path);
        // Waits up to 10 s for either signal; the next line then fails the test with the reported
        // reason if loading failed.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !failed.isEmpty(), 10000);
        // The failure text is the first argument of the first failed emission.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
        // The duration is only checked to within 0.1 s of 2.5, and may settle after loaded fires,
        // hence the timed wait.
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(player.duration() - 2.5) < 0.1, 5000);
        // Seeking a loaded but paused player moves its position and does not start playback.
        player.setCurrentTime(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(player.currentTime() - 1.0) < 0.1, 5000);
        QVERIFY(!player.isPlaying());
    }

    void mediaPlayerReportsAnUnreadableFile()
    {
        // 4096 'x' bytes carry no valid header; the player must emit failed exactly once with a
        // non-empty reason and never emit loaded.
        const QString path = m_dir.filePath(u"broken.wav"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        MediaAudioPlayer player;
        QSignalSpy loaded(&player, &AudioPlayer::loaded);
        QSignalSpy failed(&player, &AudioPlayer::failed);
        player.open(path);
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
        QCOMPARE(failed.size(), 1);
        QVERIFY(loaded.isEmpty());
        QVERIFY(!failed.first().first().toString().isEmpty());
    }
};

// QTEST_MAIN creates a full application object, which the widget tests need.
QTEST_MAIN(SongPlayerTest)
#include "tst_song_player.moc"
