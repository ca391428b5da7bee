/*
 * Tests the song actions bar: the text and file names that SongExportText builds, copying through
 * the clipboard, the export menu, saving versions, Refine, Send to Studio, and printing and PDF
 * pages laid out by SongPrintView. Each test first builds a TestSeams, which stands in for the
 * file dialogs, the clipboard and the print service, and a TestKit::FakeBackend. It then scripts
 * their answers (results, failures, held calls, preset dialog answers) and only then builds the
 * SongActionsView it drives. Backend replies come later than the call, so the tests wait on them
 * with QTRY macros. Timed messages such as "Exported!" keep the view busy until their durations
 * end.
 */
#include "support/FakeBackend.h"
#include "support/TestEnvironment.h"

#include "shell/AppEvents.h"
#include "shell/core/PrintAvailability.h"
#include "song/SongActionsView.h"
#include "song/SongPrintView.h"
#include "song/SongTheoryRunner.h"
#include "song/core/SongExportText.h"
#include "ui/StatusLine.h"
#include "ui/testing/TestSeams.h"

#include "ui/FailureNotice.h"
#include "ui/seams/DesktopPrintService.h"
#include "support/FailureProbe.h"

#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Registers Song with the meta-type system, which QTest::addColumn<Song> and QFETCH need to carry
// songs in data rows.
Q_DECLARE_METATYPE(Song)

namespace {

// A small song with an id, so every id-gated control is shown. Its lyrics hold a backslash
// followed by n (the literal "a\\nb"), which the exports and the print view turn into a line
// break, as the expected texts in lyricsText_data show.
Song rainSong()
{
    Song song;
    song.id = u"s1"_s;
    song.title = u"Rain"_s;
    song.structure = QList<SongSection>{{u"verse_1"_s, u"a\\nb"_s}, {u"chorus"_s, u"c"_s}};
    return song;
}

// A song long enough to need several printed pages when called with 12. Each section has six lines
// joined with an escaped "\\n", and each line carries its line and part numbers so that the print
// tests can find every line.
Song longSong(int sections)
{
    Song song;
    song.id = u"long"_s;
    song.title = u"Long Road"_s;
    song.genre = u"folk"_s;
    song.bpm = 96;
    QList<SongSection> list;
    for (int i = 1; i <= sections; ++i) {
        QStringList lines;
        for (int j = 1; j <= 6; ++j)
            lines.append(u"line %1 of part %2 walking down the long road home"_s.arg(j).arg(i));
        list.append({u"verse_%1"_s.arg(i), lines.join(u"\\n"_s)});
    }
    song.structure = list;
    song.notes = u"Written on the way back."_s;
    return song;
}

// Turns a Song into the backend's JSON form, so a scripted FakeBackend result can return that
// song.
JSONValue songJson(const Song &song)
{
    return JSONValue::fromQt(song.toJson());
}

// The export menu's rows are QAction children found by object name; this returns nullptr when no
// row has that name.
QAction *menuRow(SongActionsView &view, const QString &name)
{
    return view.findChild<QAction *>(name);
}

// Counts pages in a written PDF by matching "/Type /Page" in its raw bytes; the lookahead skips
// "/Type /Pages", the page-tree node. Latin-1 maps each byte to one character, so binary streams
// cannot break the search. Returns -1 if the file cannot be opened.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString bytes = QString::fromLatin1(file.readAll());
    return int(bytes.count(QRegularExpression(u"/Type\\s*/Page(?!s)"_s)));
}

} // namespace

class TestSongActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lyricsText_data();
    void lyricsText();
    void jsonText();
    void fileNames_data();
    void fileNames();
    void exportRoutesProposeOneSafeName_data();
    void exportRoutesProposeOneSafeName();
    void copyThroughClipboard();
    void controlsNeedAnId();
    void exportFormats_data();
    void exportFormats();
    void exportCancelledAndFailed();
    void exportKeepsTheFocus();
    void exportWriteFailureKeepsFile();
    void saveAsVersionAndRefine();
    void sendToStudio();
    void printPaginatesLongSong();
    void shortSongIsOnePage();
    void pdfExport();
    void printSongCommand();
    void printThatFailsIsSaid();
    void printJobNameIsAFileName_data();
    void printJobNameIsAFileName();
};

// The rows separate a song whose structure is an empty list from one with no structure at all. The
// first still yields its title and a blank line; the second yields nothing to copy.
void TestSongActions::lyricsText_data()
{
    QTest::addColumn<Song>("song");
    QTest::addColumn<QString>("expected"); // "<none>": nothing copied

    QTest::newRow("sections") << rainSong() << u"Rain\n\n[VERSE_1]\na\nb\n\n[CHORUS]\nc\n\n"_s;
    Song untitled;
    untitled.structure = QList<SongSection>{{u"pre_chorus"_s, u"x"_s}};
    // With no title the text starts with "Untitled"; section names are uppercased and keep their
    // underscores.
    QTest::newRow("untitled, underscores kept") << untitled << u"Untitled\n\n[PRE_CHORUS]\nx\n\n"_s;
    Song empty;
    empty.title = u"Rain"_s;
    empty.structure = QList<SongSection>{};
    QTest::newRow("empty section list") << empty << u"Rain\n\n"_s;
    Song none;
    none.title = u"Rain"_s;
    QTest::newRow("no sections") << none << u"<none>"_s;
}

void TestSongActions::lyricsText()
{
    QFETCH(Song, song);
    QFETCH(QString, expected);
    const std::optional<QString> text = SongExportText::lyrics(song);
    QCOMPARE(text.value_or(u"<none>"_s), expected);
}

// The expected text shows the JSON form: compact, keys sorted (bpm, id, structure, title; then
// lyrics, section), unset fields left out. The stored backslash is escaped, so "a\nb" becomes
// "a\\nb".
void TestSongActions::jsonText()
{
    Song song;
    song.id = u"s1"_s;
    song.title = u"Rain"_s;
    song.bpm = 120;
    song.structure = QList<SongSection>{{u"verse"_s, u"a\\nb"_s}};
    QCOMPARE(SongExportText::json(song),
             uR"({"bpm":120,"id":"s1","structure":[{"lyrics":"a\\nb","section":"verse"}],"title":"Rain"})"_s);
}

void TestSongActions::fileNames_data()
{
    QTest::addColumn<QString>("title"); // "<none>": no title
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"Rain"_s << u"md"_s << u"Rain.md"_s;
    QTest::newRow("none") << u"<none>"_s << u"md"_s << u"Untitled.md"_s;
    QTest::newRow("studio untitled") << u"<none>"_s << u"json"_s << u"Untitled.json"_s;
    QTest::newRow("empty") << u""_s << u"txt"_s << u"Untitled.txt"_s;
    // Path separators, backslashes and colons are dropped, and so are the leading dots left
    // behind: "../a/b\c:d" becomes "abcd".
    QTest::newRow("separators") << u"../a/b\\c:d"_s << u"txt"_s << u"abcd.txt"_s;
    QTest::newRow("leading dots") << u"...hidden"_s << u"txt"_s << u"hidden.txt"_s;
    QTest::newRow("control characters") << u"Rain\nDay\t\u0007"_s << u"pdf"_s << u"RainDay.pdf"_s;
    // A title that cleans down to nothing falls back to "Untitled" with the extension.
    QTest::newRow("only dots") << u".."_s << u"txt"_s << u"Untitled.txt"_s;
    QTest::newRow("inner dots and unicode") << u"Café v1.2"_s << u"md"_s << u"Café v1.2.md"_s;
    QTest::newRow("quotes") << u"The \"Real\" Me"_s << u"txt"_s << u"The Real Me.txt"_s;
    // Quotes and the characters ? * < > | are removed along with slashes, and the trailing ".."
    // goes too. Blanks between words stay, giving "ACDC BackInBlack".
    QTest::newRow("dialog and shell characters")
        << u"AC/DC: Back\\In/Black?*<>|\".."_s << u"txt"_s << u"ACDC BackInBlack.txt"_s;
    QTest::newRow("trailing dots and blanks") << u"Rain . . "_s << u"md"_s << u"Rain.md"_s;
    QTest::newRow("line separator") << u"Rain\u2028Day"_s << u"md"_s << u"RainDay.md"_s;
    // At most 255 bytes of UTF-8 in all, cut between characters.
    QTest::newRow("long ascii") << QString(600, u'a') << u"md"_s << QString(252, u'a') + u".md"_s;
    // "é" takes two bytes in UTF-8: 125 of them make 250 bytes, plus ".txt" gives 254. A 126th
    // would give 256, over the 255-byte limit.
    QTest::newRow("long two-byte") << QString(300, u'é') << u"txt"_s << QString(125, u'é') + u".txt"_s;
    // The emoji takes four bytes: 62 of them make 248, plus ".mid" gives 252. A 63rd would give
    // 256.
    QTest::newRow("long four-byte") << u"😀"_s.repeated(100) << u"mid"_s << u"😀"_s.repeated(62) + u".mid"_s;
    // Each "e" plus its combining acute accent takes 3 bytes: 82 pairs make 246, plus ".musicxml"
    // (9 bytes) gives exactly 255. The cut keeps each mark with its letter.
    QTest::newRow("long with combining marks")
        << u"e\u0301"_s.repeated(100) << u"musicxml"_s << u"e\u0301"_s.repeated(82) + u".musicxml"_s;
    // The stem may take 255 - 5 = 250 bytes before ".json"; the cut lands just after the blank
    // (249 a's plus " "), and the trailing blank is then trimmed.
    QTest::newRow("cut after a blank") << QString(249, u'a') + u" bcd"_s << u"json"_s
                                       << QString(249, u'a') + u".json"_s;
}

void TestSongActions::fileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    const std::optional<QString> stored = title == u"<none>"_s ? std::nullopt : std::optional<QString>(title);
    const QString name = SongExportText::fileName(stored, ext);
    QCOMPARE(name, expected);
    // Checks the 255-byte bound on its own, apart from the exact expected name.
    QVERIFY(name.toUtf8().size() <= 255);
}

// A route is either the object name of an export menu row or "midi"/"musicxml", which go through
// SongTheoryRunner. Studio export also proposes a .json name.
void TestSongActions::exportRoutesProposeOneSafeName_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text") << u"exportPlainText"_s << u"The Real Me.txt"_s;
    QTest::newRow("markdown") << u"exportMarkdown"_s << u"The Real Me.md"_s;
    QTest::newRow("json") << u"exportJson"_s << u"The Real Me.json"_s;
    QTest::newRow("studio") << u"exportStudio"_s << u"The Real Me.json"_s;
    QTest::newRow("pdf") << u"exportPdf"_s << u"The Real Me.pdf"_s;
    QTest::newRow("midi") << u"midi"_s << u"The Real Me.mid"_s;
    QTest::newRow("musicxml") << u"musicxml"_s << u"The Real Me.musicxml"_s;
}

// Every export proposes the title cleaned the same way: a save dialog never reads quotes
// as a list of names.
void TestSongActions::exportRoutesProposeOneSafeName()
{
    QFETCH(QString, route);
    QFETCH(QString, expected);
    TestSeams seams;
    TestKit::FakeBackend backend;
    Song song = rainSong();
    song.title = u"The \"Real\" Me"_s;
    // Every backend call any route might make is scripted, so each route reaches its save dialog;
    // only the name the dialog proposes is checked.
    backend.results[u"export_song"_s] = JSONValue::object({{u"content"_s, u"x"_s}});
    backend.results[u"generate_midi"_s] =
        JSONValue::object({{u"song"_s, songJson(song)}, {u"midi_path"_s, u"/nonexistent/a.mid"_s}});
    backend.results[u"export_musicxml"_s] = JSONValue::object({{u"content"_s, u"<score-partwise/>"_s}});
    SongActionsView view(song, &backend);
    SongTheoryRunner runner(&backend, &view);
    runner.setSong(song);
    if (route == u"midi"_s)
        runner.exportMIDI(*song.id);
    else if (route == u"musicxml"_s)
        runner.exportMusicXML(*song.id);
    else
        menuRow(view, route)->trigger();
    // The dialog is asked only after the backend answers, so the test waits until the request
    // shows up.
    QTRY_COMPARE(seams.fileDialogs().requests.size(), 1);
    QCOMPARE(seams.fileDialogs().requests[0].suggestedName, expected);
}

// The two buttons copy the lyrics text and the JSON text, in that order, through the clipboard
// seam.
void TestSongActions::copyThroughClipboard()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    SongActionsView view(rainSong(), &backend);
    view.findChild<QPushButton *>(u"copyLyricsButton"_s)->click();
    view.findChild<QPushButton *>(u"copyJsonButton"_s)->click();
    QCOMPARE(seams.clipboard().copies,
             (QStringList{u"Rain\n\n[VERSE_1]\na\nb\n\n[CHORUS]\nc\n\n"_s, SongExportText::json(rainSong())}));

    Song noSections;
    noSections.title = u"Rain"_s;
    SongActionsView bare(noSections, &backend);
    // A song without a structure has no lyrics text, so nothing is copied: the count stays at 2.
    // Copying never calls the backend.
    bare.copyLyrics();
    QCOMPARE(seams.clipboard().copies.size(), 2);
    QVERIFY(backend.calls.isEmpty());
}

void TestSongActions::controlsNeedAnId()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    Song song = rainSong();
    song.id.reset();
    SongActionsView view(song, &backend);
    // The view is shown so that isVisible tells hidden controls from shown ones; an unshown widget
    // always reports false.
    view.show();
    QVERIFY(view.findChild<QPushButton *>(u"copyLyricsButton"_s)->isVisible());
    QVERIFY(!view.findChild<QToolButton *>(u"exportButton"_s)->isVisible());
    QVERIFY(!view.findChild<QPushButton *>(u"refineButton"_s)->isVisible());
    QVERIFY(!view.findChild<QPushButton *>(u"sendToStudioButton"_s)->isVisible());
    // Giving the view a song with an id brings Export back; the copy button needs no id.
    view.setSong(rainSong());
    QVERIFY(view.findChild<QToolButton *>(u"exportButton"_s)->isVisible());
    QCOMPARE(view.findChild<QToolButton *>(u"exportButton"_s)->accessibleName(), u"Export song"_s);
}

// Each row gives the menu row's object name, the value expected in the request's "format"
// parameter, and the name the save dialog should propose.
void TestSongActions::exportFormats_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("text") << u"exportPlainText"_s << u"text"_s << u"Rain.txt"_s;
    QTest::newRow("markdown") << u"exportMarkdown"_s << u"markdown"_s << u"Rain.md"_s;
    QTest::newRow("json") << u"exportJson"_s << u"json"_s << u"Rain.json"_s;
    QTest::newRow("studio") << u"exportStudio"_s << u"rozididiz"_s << u"Rain.json"_s;
}

void TestSongActions::exportFormats()
{
    QFETCH(QString, row);
    QFETCH(QString, format);
    QFETCH(QString, fileName);

    TestSeams seams;
    TestKit::FakeBackend backend;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out"_s);
    // The content is not ASCII, so reading the file back with fromUtf8 shows it was written as
    // UTF-8 without change.
    const QString content = u"exported ünïcode %1\n"_s.arg(format);
    backend.results[u"export_song"_s] = JSONValue::object({{u"content"_s, content}});
    // The preset answer makes the next save dialog return this path, as if the user chose it.
    seams.fileDialogs().nextAnswers = {path};
    SongActionsView view(rainSong(), &backend);
    view.show();

    menuRow(view, row)->trigger();
    // The view turns busy right away, before the backend replies.
    QVERIFY(view.isExporting());
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Exported!"_s);
    QCOMPARE(backend.calls.size(), 1);
    QCOMPARE(backend.calls[0].method, u"export_song"_s);
    QCOMPARE(backend.calls[0].params->member(u"format"_s)->stringValue().value_or(QString()), format);
    QCOMPARE(seams.fileDialogs().requests.size(), 1);
    QCOMPARE(seams.fileDialogs().requests[0].suggestedName, fileName);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), content);

    // The line and the disabled controls last the message's duration.
    // (Timed from here, a while after the message came: the time seen is a lower bound that
    // a busy machine only makes longer.)
    QElapsedTimer shown;
    shown.start();
    auto *line = view.findChild<StatusLine *>(u"exportMessageLine"_s);
    QVERIFY(line->isVisible());
    // While the message shows, Export and Save as Version stay disabled.
    QVERIFY(!view.findChild<QToolButton *>(u"exportButton"_s)->isEnabled());
    QVERIFY(!view.findChild<QPushButton *>(u"saveVersionButton"_s)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!view.isExporting(), 10 * SongActionsView::exportMessageMs);
    // Prints the elapsed time if the message vanished too early.
    QVERIFY2(shown.elapsed() >= SongActionsView::exportMessageMs / 2, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(!view.exportMessage());
    QVERIFY(!line->isVisible());
    QVERIFY(view.findChild<QToolButton *>(u"exportButton"_s)->isEnabled());
}

// Export chosen by the keys keeps the focus through the save dialog and its "Exported!"
// spell: it never passes to Save as Version or Refine, which do something else on Space.
void TestSongActions::exportKeepsTheFocus()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    QTemporaryDir dir;
    backend.results[u"export_song"_s] = JSONValue::object({{u"content"_s, u"x"_s}});
    seams.fileDialogs().nextAnswers = {dir.filePath(u"out.txt"_s)};
    SongActionsView view(rainSong(), &backend);
    view.show();
    view.activateWindow();
    // The window must be active for focus changes and key clicks to reach its widgets.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *exportButton = view.findChild<QToolButton *>(u"exportButton"_s);
    exportButton->setFocus(Qt::TabFocusReason);
    QList<QPointer<QWidget>> focused;
    QObject watch; // goes before the list it fills
    // The connection's context is watch, which is destroyed before focused because locals are
    // destroyed in reverse order, so the lambda can never append to a destroyed list.
    connect(qApp, &QApplication::focusChanged, &watch, [&focused](QWidget *, QWidget *now) { focused.append(now); });

    // Space opens the menu; Return on its first row exports as plain text.
    QTimer::singleShot(0, &view, [] {
        // Queued before the Space press, this runs once the menu is showing: it picks the first
        // row and presses Return on it.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(exportButton, Qt::Key_Space);
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Exported!"_s);
    // The window's focus is on Export (the test platform leaves the closed menu active).
    QCOMPARE(view.focusWidget(), exportButton);
    view.activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), exportButton);
    // Busy, it answers nothing: its rows are off until the spell ends.
    QVERIFY(!menuRow(view, u"exportPlainText"_s)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!view.isExporting(), SongActionsView::exportMessageMs * 2);
    QCOMPARE(QApplication::focusWidget(), exportButton);
    QVERIFY(exportButton->isEnabled());
    QVERIFY(menuRow(view, u"exportPlainText"_s)->isEnabled());
    // Every widget that took focus was null, Export itself, a child of Export, or in another
    // window such as the menu popup.
    for (const QPointer<QWidget> &widget : std::as_const(focused))
        QVERIFY2(!widget || widget == exportButton || exportButton->isAncestorOf(widget) || widget->window() != &view,
                 widget ? qPrintable(widget->objectName()) : "");
}

// Covers, in order, a cancelled save dialog, a backend failure and a later success, all on one
// view.
void TestSongActions::exportCancelledAndFailed()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    backend.results[u"export_song"_s] = JSONValue::object({{u"content"_s, u"x"_s}});
    SongActionsView view(rainSong(), &backend);

    // No answer preset: the dialog is cancelled.
    view.exportAs(u"markdown"_s, u"md"_s);
    QTRY_VERIFY(!view.isExporting());
    QCOMPARE(seams.fileDialogs().requests.size(), 1);
    QVERIFY(!view.exportMessage());
    QVERIFY(!view.refineError());

    // The backend fails before any dialog opens, so the request count stays at 1. The error line
    // shows the timeout's text, and the notice's accessible name repeats it.
    backend.failures[u"export_song"_s] = RPCClientError::Case::timeout;
    view.exportAs(u"markdown"_s, u"md"_s);
    QTRY_VERIFY(!view.isExporting());
    QCOMPARE(view.refineError().value_or(QString()), RPCClientError::timeout().localizedDescription());
    QCOMPARE(view.findChild<FailureNotice *>(u"refineError"_s)->accessibleName(), *view.refineError());
    QCOMPARE(seams.fileDialogs().requests.size(), 1);

    // A later success of the bar clears its error line.
    backend.failures.clear();
    QTemporaryDir dir;
    seams.fileDialogs().nextAnswers = {dir.filePath(u"out.md"_s)};
    view.exportAs(u"markdown"_s, u"md"_s);
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Exported!"_s);
    QVERIFY(!view.refineError());
    QVERIFY(!view.findChild<FailureNotice *>(u"refineError"_s)->isVisibleTo(&view));
}

void TestSongActions::exportWriteFailureKeepsFile()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    QTemporaryDir dir;
    backend.results[u"export_song"_s] = JSONValue::object({{u"content"_s, u"x"_s}});
    // The chosen path runs through folders that do not exist, so writing fails. The error is
    // reported, no "Exported!" shows, and no file or folder is created.
    seams.fileDialogs().nextAnswers = {dir.filePath(u"missing/folder/out.txt"_s)};
    SongActionsView view(rainSong(), &backend);
    view.exportAs(u"text"_s, u"txt"_s);
    QTRY_VERIFY(!view.isExporting());
    QVERIFY(view.refineError().has_value());
    QVERIFY(!view.exportMessage());
    QVERIFY(!QFile::exists(dir.filePath(u"missing/folder/out.txt"_s)));
}

void TestSongActions::saveAsVersionAndRefine()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    Song copy = rainSong();
    copy.id = u"s2"_s;
    copy.title = u"Rain (v2)"_s;
    Song refined = rainSong();
    refined.structure = QList<SongSection>{{u"verse"_s, u"better"_s}};
    backend.results[u"duplicate_song"_s] = songJson(copy);
    backend.results[u"refine_song"_s] = songJson(refined);
    QList<Song> received;
    // The callback gets every song the actions produce; the test records them.
    SongActionsView view(rainSong(), &backend, [&received](const Song &song) { received.append(song); });

    view.saveAsNewVersion();
    // Save as Version reports the new copy's title, hands the copy to the callback, and leaves the
    // view's own song (id "s1") in place.
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Version saved: Rain (v2)"_s);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0].id, copy.id);
    QCOMPARE(view.song().id, rainSong().id);
    QVERIFY(view.isExporting());
    // The version message keeps the view busy for versionMessageMs.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isExporting(), SongActionsView::versionMessageMs + 1000);
    QVERIFY(!view.exportMessage());

    // A held call keeps the reply pending, so the refining state and its spinner can be seen
    // before the reply comes.
    backend.held.insert(u"refine_song"_s);
    view.refine();
    QVERIFY(view.isRefining());
    QCOMPARE(view.findChild<QWidget *>(u"refineSpinner"_s)->accessibleName(), u"Refining in progress"_s);
    backend.held.clear();
    QTRY_VERIFY(!view.isRefining());
    QCOMPARE(received.size(), 2);
    // A successful Refine hands the refined song to the callback and shows no message.
    QCOMPARE(received[1].structure, refined.structure);
    QVERIFY(!view.exportMessage());

    // Failures reach the red line and never the callback; Refine clears an old error first.
    backend.failures[u"refine_song"_s] = RPCClientError::Case::serverError;
    view.refine();
    QTRY_VERIFY(!view.isRefining());
    QVERIFY(view.refineError().value_or(QString()).endsWith(u"Unknown provider"_s));
    QCOMPARE(received.size(), 2);

    // Without a callback the actions still run.
    SongActionsView plain(rainSong(), &backend);
    plain.saveAsNewVersion();
    QTRY_VERIFY(plain.exportMessage().has_value());
}

void TestSongActions::sendToStudio()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    backend.results[u"send_to_studio"_s] =
        JSONValue::object({{u"sent"_s, true}, {u"track_id"_s, u"t"_s}, {u"url"_s, u"u"_s}});
    SongActionsView view(rainSong(), &backend);
    backend.held.insert(u"send_to_studio"_s);
    view.sendToStudio();
    QVERIFY(view.isSendingToStudio());
    backend.held.clear();
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Sent to Studio!"_s);
    // The send request carries no "studio_url" parameter.
    QVERIFY(!backend.calls[0].params->member(u"studio_url"_s).has_value());
    // "Sent to Studio!" lasts studioMessageMs, and the sending state lasts just as long.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isSendingToStudio(), SongActionsView::studioMessageMs + 1000);
    QVERIFY(!view.exportMessage());

    // An answer that does not confirm the send is a failure.
    backend.results[u"send_to_studio"_s] = JSONValue::object({{u"sent"_s, false}});
    view.sendToStudio();
    QTRY_VERIFY(!view.isSendingToStudio());
    // A reply with "sent" set to false counts as an invalid response, shown with a "Studio: "
    // prefix.
    QCOMPARE(view.refineError().value_or(QString()),
             u"Studio: "_s + RPCClientError::invalidResponse().localizedDescription());
    QVERIFY(!view.exportMessage());
}

void TestSongActions::printPaginatesLongSong()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    const Song song = longSong(12);
    SongActionsView view(song, &backend);
    view.printSong();
    // Printing records its job at once, with no wait, under the song's title.
    QCOMPARE(seams.printService().jobs.size(), 1);
    const PrintService::Job &job = seams.printService().jobs[0];
    QCOMPARE(job.documentName, u"Long Road"_s);
    const int pages = TestPrintService::pageCount(job);
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));

    // Every section's label and every lyric line is on some page, in order, once.
    const QList<QStringList> texts = SongPrintView(song).pageTexts(SongPrintView::letterArea());
    QCOMPARE(texts.size(), pages);
    QStringList all;
    for (const QStringList &page : texts)
        all += page;
    qsizetype at = 0;
    for (int i = 1; i <= 12; ++i) {
        // Searching from just after the previous label proves the labels come in order.
        // Underscores in labels become spaces: verse_3 prints as "[VERSE 3]".
        const qsizetype label = all.indexOf(u"[VERSE %1]"_s.arg(i), at);
        QVERIFY2(label >= at, qPrintable(u"[VERSE %1]"_s.arg(i)));
        QCOMPARE(all.count(u"[VERSE %1]"_s.arg(i)), 1);
        for (int j = 1; j <= 6; ++j)
            QVERIFY(all.join(u'\n').contains(u"line %1 of part %2 "_s.arg(j).arg(i)));
        at = label + 1;
    }
    // The title opens the first page and the notes close the last.
    QCOMPARE(all.first(), u"Long Road"_s);
    QCOMPARE(all.last(), u"Written on the way back."_s);
    // A label never ends a page.
    for (const QStringList &page : texts)
        QVERIFY(!page.last().startsWith(u'['));

    // Each page draws something and the last page differs from the first.
    const QImage first = TestPrintService::render(job, 1.0, 0);
    // Pages are counted from 0 here, so pages - 1 is the last page.
    const QImage last = TestPrintService::render(job, 1.0, pages - 1);
    QVERIFY(first != last);
    QImage blank(first.size(), first.format());
    blank.fill(Qt::white);
    QVERIFY(last != blank);
}

void TestSongActions::shortSongIsOnePage()
{
    // A song with nothing set prints one page: "Untitled" followed by one empty line.
    Song bare;
    const QList<QStringList> texts = SongPrintView(bare).pageTexts(SongPrintView::letterArea());
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0], (QStringList{u"Untitled"_s, QString()}));

    // An empty title prints as an empty line, not as "Untitled". BPM and key share one line.
    // Lyrics break on both the escaped "\n" and a real newline, and empty notes add no line.
    Song meta;
    meta.title = u""_s;
    meta.bpm = 120;
    meta.key = u"C"_s;
    meta.notes = u""_s;
    meta.structure = QList<SongSection>{{u"pre_chorus_two"_s, u"a\\nb\nc"_s}};
    QCOMPARE(SongPrintView(meta).pageTexts(SongPrintView::letterArea()),
             (QList<QStringList>{{QString(), u"120 BPM Key: C"_s, u"[PRE CHORUS TWO]"_s, u"a"_s, u"b"_s, u"c"_s}}));
}

void TestSongActions::pdfExport()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"song.pdf"_s);
    // The first export gets the path; the empty second answer cancels the next dialog.
    seams.fileDialogs().nextAnswers = {path, QString()};
    SongActionsView view(longSong(12), &backend);
    menuRow(view, u"exportPdf"_s)->trigger();
    QCOMPARE(seams.fileDialogs().requests[0].suggestedName, u"Long Road.pdf"_s);
    // The pages are written away from the window: it answers meanwhile, the menu is disabled.
    QVERIFY(view.isExporting());
    QVERIFY(!view.exportMessage());
    QVERIFY(!view.findChild<QToolButton *>(u"exportButton"_s)->isEnabled());
    QTRY_COMPARE(view.exportMessage().value_or(QString()), u"Exported!"_s);
    const int pages = pdfPages(path);
    // The written PDF has as many pages as the letter-area layout, and making a PDF calls no
    // backend method.
    QCOMPARE(pages, SongPrintView(longSong(12)).pageCount(SongPrintView::letterArea()));
    QVERIFY(pages > 1);
    QVERIFY(backend.calls.isEmpty());

    // Cancelled: no file, nothing shown.
    QTRY_VERIFY_WITH_TIMEOUT(!view.isExporting(), SongActionsView::exportMessageMs + 1000);
    QFile::remove(path);
    // The empty answer cancels, so no file appears and nothing is shown.
    view.exportPDF();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!view.exportMessage());
    QVERIFY(!view.refineError());
}

void TestSongActions::printSongCommand()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    // PrintAvailability reports whether a song bar is shown; no view exists yet.
    QVERIFY(!PrintAvailability::instance()->songShown());
    {
        SongActionsView view(rainSong(), &backend);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(PrintAvailability::instance()->songShown());
        // A print command posted while the bar is shown is answered at once with one job.
        AppEvents::postPrintSong();
        QCOMPARE(seams.printService().jobs.size(), 1);
        QCOMPARE(seams.printService().jobs[0].documentName, u"Rain"_s);

        // A bar that is not shown does not answer.
        view.hide();
        // Hiding the view clears songShown, and the next print command makes no job.
        QVERIFY(!PrintAvailability::instance()->songShown());
        AppEvents::postPrintSong();
        QCOMPARE(seams.printService().jobs.size(), 1);
        view.show();
        QVERIFY(PrintAvailability::instance()->songShown());
    }
    // Once the view is destroyed at the end of its scope, songShown is false again.
    QVERIFY(!PrintAvailability::instance()->songShown());
}

// A print that cannot start (the print support missing, the printer refusing) is said in the
// bar, as an alert; a cancelled panel says nothing, and the next print clears the failure.
void TestSongActions::printThatFailsIsSaid()
{
    TestSeams seams;
    TestKit::FakeBackend backend;
    TestKit::FailureProbe probe;
    SongActionsView view(rainSong(), &backend);
    view.resize(640, view.sizeHint().height());
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *notice = view.findChild<FailureNotice *>(u"refineError"_s);
    // A false result with no failure text is a cancelled panel: the job is recorded, but no notice
    // shows.
    seams.printService().result = false;
    AppEvents::postPrintSong();
    QCOMPARE(seams.printService().jobs.size(), 1);
    QVERIFY(!notice->isVisible());

    // With a failure text set, the notice shows that text, and the probe must find no fault in the
    // notice before the test goes on.
    seams.printService().failure = DesktopPrintService::unavailableText();
    AppEvents::postPrintSong();
    QCOMPARE(seams.printService().jobs.size(), 2);
    QCOMPARE(view.refineError(), std::optional<QString>(DesktopPrintService::unavailableText()));
    QTRY_VERIFY2(probe.faults(notice).isEmpty(), qPrintable(probe.faults(notice).join(u"; "_s)));
    QCOMPARE(notice->label()->text(), u"Printing is not available: the print support could not be loaded."_s);

    // A later print that succeeds hides the notice and clears the error.
    seams.printService().failure.clear();
    seams.printService().result = true;
    AppEvents::postPrintSong();
    QVERIFY(!notice->isVisible());
    QVERIFY(!view.refineError());
}

void TestSongActions::printJobNameIsAFileName_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << std::optional<QString>(u"Rain"_s) << u"Rain"_s;
    QTest::newRow("slash and quotes") << std::optional<QString>(u"He said \"Go/Stay\""_s) << u"He said GoStay"_s;
    QTest::newRow("no title") << std::optional<QString>() << u"Untitled"_s;
    // A title made only of removed characters falls back to "Untitled".
    QTest::newRow("only unsafe characters") << std::optional<QString>(u"/\"/"_s) << u"Untitled"_s;
}

void TestSongActions::printJobNameIsAFileName()
{
    // The print dialog proposes "print to file" from the job's name: a name a file can have,
    // the one the exports propose.
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, name);
    TestSeams seams;
    TestKit::FakeBackend backend;
    Song song = rainSong();
    song.title = title;
    SongActionsView view(song, &backend);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    AppEvents::postPrintSong();
    QCOMPARE(seams.printService().jobs.size(), 1);
    QCOMPARE(seams.printService().jobs[0].documentName, name);
    // The job name plus ".pdf" is exactly the file name that exports propose for the same title.
    QCOMPARE(seams.printService().jobs[0].documentName + u".pdf"_s, SongExportText::fileName(title, u"pdf"_s));
}

TESTKIT_GUI_MAIN(TestSongActions)
#include "tst_song_actions.moc"
