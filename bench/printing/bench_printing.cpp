// A song of 2,000 and of 10,000 lyric lines, on the offscreen platform:
// - "PDF export": Export ▸ PDF of the song's action bar, from the menu row to the
//   "Exported!" line, with the longest stretch the GUI thread did not answer (a 1 ms timer
//   measures the gaps between its ticks; the synchronous part of the click counts too);
// - "print pages": every page of the print job drawn into a PDF on the GUI thread, as the
//   print panel does after the user confirms it.
// Median of the rounds against the targets: the export within 3 s for 10,000 lines with no
// stall over 100 ms.

#include "bridge/records/Song.h"
#include "song/SongActionsView.h"
#include "song/SongPrintView.h"
#include "ui/testing/TestSeams.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 3;
constexpr double exportTargetMs = 3000;
constexpr double stallTargetMs = 100;

Song longSong(int lines)
{
    Song song;
    song.id = u"long"_s;
    song.title = u"The Long Road Home"_s;
    song.genre = u"folk"_s;
    song.bpm = 96;
    QList<SongSection> sections;
    for (int first = 0; first < lines; first += 10) {
        QStringList text;
        for (int line = first; line < std::min(first + 10, lines); ++line)
            text.append(u"line %1 walking down the long and winding road back home again"_s.arg(line + 1));
        sections.append({u"verse_%1"_s.arg(first / 10 + 1), text.join(u"\\n"_s)});
    }
    song.structure = sections;
    song.notes = u"Written on the way back."_s;
    return song;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct ExportRun
{
    double totalMs = 0;
    double stallMs = 0;
};

ExportRun exportOnce(const Song &song, const QString &path)
{
    TestSeams seams;
    seams.fileDialogs().nextAnswers = {path};
    SongActionsView bar(song, nullptr);
    QAction *row = bar.findChild<QAction *>(u"exportPdf"_s);

    ExportRun run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        run.stallMs = std::max(run.stallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    ticker.start();
    row->trigger();
    while (bar.exportMessage().value_or(QString()) != u"Exported!"_s && total.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    run.totalMs = total.nsecsElapsed() / 1e6;
    run.stallMs = std::max(run.stallMs, sinceTick.nsecsElapsed() / 1e6);
    return run;
}

double printPagesOnce(const Song &song, const QString &path)
{
    QElapsedTimer total;
    total.start();
    const PrintService::Job job = SongPrintView(song).printJob();
    QPdfWriter writer(path);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, job.margins, QPageLayout::Point));
    QPainter painter(&writer);
    const qreal scale = writer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRectF page(QPointF(), writer.pageLayout().paintRect(QPageLayout::Point).size());
    const int pages = job.pageCount(page);
    for (int index = 0; index < pages; ++index) {
        if (index > 0)
            writer.newPage();
        job.paintPage(painter, page, index);
    }
    painter.end();
    return total.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Fonts and the PDF engine warmed up once.
    exportOnce(longSong(20), dir.filePath(u"warm.pdf"_s));

    bool met = true;
    std::printf("%-34s %10s %10s %10s\n", "", "median", "worst", "target");
    for (const int lines : {2000, 10000}) {
        const Song song = longSong(lines);
        const int pages = SongPrintView(song).pageCount(SongPrintView::letterArea());
        QList<double> totals;
        QList<double> stalls;
        QList<double> printed;
        for (int round = 0; round < rounds; ++round) {
            const ExportRun run = exportOnce(song, dir.filePath(u"song.pdf"_s));
            totals.append(run.totalMs);
            stalls.append(run.stallMs);
            printed.append(printPagesOnce(song, dir.filePath(u"printed.pdf"_s)));
        }
        const double worstTotal = *std::max_element(totals.cbegin(), totals.cend());
        const double worstStall = *std::max_element(stalls.cbegin(), stalls.cend());
        const QByteArray label = u"%1 lines (%2 pages)"_s.arg(lines).arg(pages).toUtf8();
        std::printf("%s\n", label.constData());
        std::printf("  %-32s %8.0f ms %8.0f ms %8.0f ms\n", "PDF export, to \"Exported!\"", median(totals), worstTotal,
                    exportTargetMs);
        std::printf("  %-32s %8.1f ms %8.1f ms %8.0f ms\n", "  longest GUI stall", median(stalls), worstStall,
                    stallTargetMs);
        std::printf("  %-32s %8.0f ms %8.0f ms %10s\n", "print pages (GUI thread)", median(printed),
                    *std::max_element(printed.cbegin(), printed.cend()), "-");
        met = met && worstTotal <= exportTargetMs && worstStall <= stallTargetMs;
    }
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
