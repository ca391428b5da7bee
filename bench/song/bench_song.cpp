// The song screen on the offscreen platform, in a shown window of 1000 by 800:
// - "open 5 MB song": a song whose sections hold 5 MB of lyrics (about 14,000 sections of
//   nine lines, as an imported 5 MB text file gives);
// - "open 20 MB notes": a short song with 20 MB of notes;
// - "first Ctrl+End": a song of 11,250 lyric lines (1,250 sections of nine lines), opened,
//   then Ctrl+End in its text, the first time and again.
// For each opening: the longest stretch the GUI thread did not answer, from the song given
// to the screen until its text shows and has been painted (a 1 ms timer measures the gaps
// between its ticks; the synchronous part counts too), and the resident memory the screen
// added, against 10 times the text's size in UTF-8. For the jump: the time from the key to the
// painted end. Targets: stalls and the jump within 100 ms.

#include "bridge/JSONDocument.h"
#include "bridge/JSONNode.h"
#include "bridge/records/Song.h"
#include "song/LongTextView.h"
#include "song/SongView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr double stallTargetMs = 100;
constexpr double memoryFactor = 10;

qint64 residentBytes()
{
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

QString verseLine(int n)
{
    return u"line %1 walking down the long and winding road"_s.arg(n);
}

Song sectionsSong(qint64 bytes, int linesPerSection)
{
    Song song;
    song.id = u"long"_s;
    song.title = u"The Long Road Home"_s;
    QList<SongSection> sections;
    qint64 size = 0;
    int line = 0;
    while (size < bytes) {
        QStringList text;
        for (int i = 0; i < linesPerSection; ++i)
            text.append(verseLine(++line));
        SongSection section{u"verse_%1"_s.arg(sections.size() + 1), text.join(u"\\n"_s)};
        size += section.lyrics.toUtf8().size() + section.section.size();
        sections.append(section);
    }
    song.structure = sections;
    return song;
}

Song linesSong(int lines)
{
    Song song;
    song.id = u"lines"_s;
    song.title = u"The Longest Road"_s;
    QList<SongSection> sections;
    for (int first = 0; first < lines; first += 9) {
        QStringList text;
        for (int l = first; l < std::min(first + 9, lines); ++l)
            text.append(verseLine(l + 1));
        sections.append({u"verse_%1"_s.arg(first / 9 + 1), text.join(u"\\n"_s)});
    }
    song.structure = sections;
    return song;
}

Song notesSong(qint64 bytes)
{
    Song song;
    song.id = u"notes"_s;
    song.title = u"Notes"_s;
    song.structure = QList<SongSection>{{u"verse_1"_s, u"one\\ntwo"_s}};
    QString notes;
    notes.reserve(bytes);
    int n = 0;
    while (notes.size() < bytes) {
        notes += u"Session note %1: the bridge wants a softer landing, try the capo on the third fret. "_s.arg(++n);
        if (n % 4 == 0)
            notes += u'\n';
    }
    song.notes = notes;
    return song;
}

// Runs `start`, then the event loop until `done`, and returns the longest gap between the
// ticks of a 1 ms timer (the synchronous part of `start` counts as one gap).
double longestStall(const std::function<void()> &start, const std::function<bool()> &done, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    start();
    const qint64 afterStart = clock.nsecsElapsed();
    worst = std::max(worst, afterStart - last);
    last = afterStart;
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Two more rounds of painting once shown.
    const qint64 settle = clock.elapsed() + 50;
    while (clock.elapsed() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(worst) / 1e6;
}

bool textsReady(const QList<LongTextView *> &boxes)
{
    return !boxes.isEmpty() && std::all_of(boxes.cbegin(), boxes.cend(), [](const LongTextView *b) {
        return b->isReady() && b->isVisible();
    });
}

struct Opened
{
    double makeMs; // the synchronous part: the screen made and shown
    double stallMs;
    double addedMb;
    double textMb;
};

Opened openSong(QWidget *window, const Song &song, qint64 textBytes, std::unique_ptr<SongView> &view)
{
    const qint64 before = residentBytes();
    double makeMs = 0;
    QList<LongTextView *> boxes; // found once the screen is made
    const double stall = longestStall(
        [&] {
            QElapsedTimer clock;
            clock.start();
            view = std::make_unique<SongView>(song, nullptr, SongView::SongCallback{}, window);
            window->layout()->addWidget(view.get());
            view->show();
            makeMs = double(clock.nsecsElapsed()) / 1e6;
            boxes = view->findChildren<LongTextView *>();
        },
        [&] { return textsReady(boxes); });
    const qint64 after = residentBytes();
    return {makeMs, stall, double(after - before) / (1024.0 * 1024.0), double(textBytes) / (1024.0 * 1024.0)};
}

// The backend's answer read as the client reads it, on the GUI thread: the line parsed and
// the song decoded from it.
double decodeMs(const Song &song)
{
    const QByteArray line = QJsonDocument(QJsonObject{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, u"1"_s},
                                                      {u"result"_s, song.toJson()}})
                                .toJson(QJsonDocument::Compact);
    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<const JSONDocument> parsed = JSONDocument::parse(line);
    const double parseMs = double(clock.nsecsElapsed()) / 1e6;
    const Song decoded = Song::fromJson(parsed->root().member("result"_L1));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%-20s %8.1f ms parsing the line, %.1f ms decoding the song\n", "", parseMs, ms - parseMs);
    return decoded.id == song.id ? ms : -1;
}

void report(const char *name, const Opened &opened)
{
    if (std::strncmp(name, "baseline", 8) == 0) {
        std::printf("%-20s longest stall %8.1f ms, memory added %7.1f MB (fonts, icons, styles)\n", name,
                    opened.stallMs, opened.addedMb);
        return;
    }
    const double budget = opened.textMb * memoryFactor;
    std::printf("%-20s longest stall %8.1f ms (target <= %.0f ms) %s   memory added %7.1f MB for %5.1f MB of text "
                "(target <= %.0f MB) %s\n%-20s %8.1f ms of it making the screen\n",
                name, opened.stallMs, stallTargetMs, opened.stallMs <= stallTargetMs ? "ok  " : "OVER",
                opened.addedMb, opened.textMb, budget, opened.addedMb <= budget ? "ok" : "OVER", "", opened.makeMs);
}

qint64 utf8Size(const Song &song)
{
    qint64 size = song.notes ? song.notes->toUtf8().size() : 0;
    for (const SongSection &section : song.structure.value_or(QList<SongSection>{}))
        size += section.lyrics.toUtf8().size() + section.section.size();
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 800);
    new QVBoxLayout(&window);
    window.show();
    QCoreApplication::processEvents();

    std::unique_ptr<SongView> view;
    {
        // The first screen of the run pays for fonts, icons and styles: a short song opened
        // first, as the baseline.
        Song small = sectionsSong(40 * 1024, 9);
        report("baseline 40 KB song", openSong(&window, small, utf8Size(small), view));
        view.reset();
    }
    {
        const Song song = sectionsSong(5 * 1024 * 1024, 9);
        report("open 5 MB song", openSong(&window, song, utf8Size(song), view));
        std::printf("%-20s %8.1f ms to read the answer (on the GUI thread)\n", "", decodeMs(song));
        view.reset();
    }
    {
        const Song song = notesSong(20 * 1024 * 1024);
        report("open 20 MB notes", openSong(&window, song, utf8Size(song), view));
        std::printf("%-20s %8.1f ms to read the answer (on the GUI thread)\n", "", decodeMs(song));
        view.reset();
    }
    {
        const Song song = linesSong(11250);
        openSong(&window, song, utf8Size(song), view);
        auto *text = view->findChild<LongTextView *>(u"sectionsText"_s);
        if (!text) {
            std::printf("first Ctrl+End       no text box\n");
            return 1;
        }
        text->setFocus();
        for (const char *round : {"first Ctrl+End", "second Ctrl+End"}) {
            text->moveCursor(QTextCursor::Start);
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
            text->viewport()->repaint();
            const auto atEnd = [text] {
                return text->textCursor().atEnd() && text->viewport()->rect().contains(text->cursorRect().center());
            };
            // Until the end shows (at most two seconds).
            while (!atEnd() && clock.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            std::printf("%-20s %8.1f ms (target <= %.0f ms) %s%s\n", round, ms, stallTargetMs,
                        ms <= stallTargetMs ? "ok" : "OVER", atEnd() ? "" : "  (not at the end)");
        }
        view.reset();
    }
    std::printf("machine load: ");
    QFile load(u"/proc/loadavg"_s);
    if (load.open(QIODevice::ReadOnly))
        std::printf("%s", load.readAll().constData());
    return 0;
}
