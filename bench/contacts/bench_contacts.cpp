// Generates an address book of 5,000 cards with photos (one phone-style export file), reads it
// through the contact resolver as the application does, and prints the read time, the peak
// memory and the longest gap between ticks of a 1 ms timer on the GUI thread.

#include "bridge/ContactNameFile.h"
#include "bridge/ContactResolver.h"
#include "bridge/VCardContactStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int cardCount = 5000;
// Each photo is written as 74-character lines until at least this many characters are out: 24,576
// / 74 rounds up to 333 lines, so each photo is 24,642 characters.
constexpr int photoBytes = 24 * 1024; // base64 text per photo
constexpr double frameBudgetMs = 16.0;

long peakKilobytes()
{
    // ru_maxrss is the process's peak resident size (kilobytes on Linux), so it never drops;
    // differences show growth of the peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray card(int i)
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Family" + QByteArray::number(i) + ";Given;;;\r\nFN:Given Family"
        + QByteArray::number(i) + "\r\nTEL;TYPE=CELL:+1 555 " + QByteArray::number(1000000 + i) + "\r\nEMAIL:person"
        + QByteArray::number(i) + "@example.com\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    const QByteArray line(74, 'Q');
    // Each photo line starts with CRLF and a space, the vCard folding of one long value over many
    // lines.
    for (int written = 0; written < photoBytes; written += line.size())
        text += "\r\n " + line;
    text += "\r\nEND:VCARD\r\n";
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"ZarvellaBench"_s);
    QCoreApplication::setApplicationName(u"LyrantisBench"_s);

    QTemporaryDir dir;
    {
        QFile file(dir.path() + u"/export.vcf"_s);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < cardCount; ++i)
            file.write(card(i));
        // The file is closed at the end of this block, before the resolver reads it.
        std::printf("address book: %d cards, %.1f MB in one file\n", cardCount, double(file.size()) / 1e6);
    }
    // Taken after the file is written, so the printed rise counts only memory the read adds beyond
    // this peak.
    const long baseline = peakKilobytes();

    ContactResolver resolver(std::make_unique<VCardContactStore>(dir.path()));
    resolver.setCacheFile(dir.path() + u"/names.json"_s);

    // The GUI thread's longest stall while the read runs.
    QElapsedTimer sinceTick;
    double longestGapMs = 0;
    QTimer ticker;
    // With a 1 ms interval, any gap much longer than that means the GUI thread was busy in
    // between.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });

    QElapsedTimer total;
    QObject::connect(&resolver, &ContactResolver::loadFinished, &app, [&] {
        const double seconds = double(total.nsecsElapsed()) / 1e9;
        std::printf("names resolved: %lld (e.g. %s)\n", qint64(resolver.cache().size()),
                    qPrintable(resolver.resolve(u"+15551000042"_s)));
        std::printf("read and stored in %.2f s\n", seconds);
        std::printf("peak memory: %.1f MB (%.1f MB above the start)\n", double(peakKilobytes()) / 1024,
                    double(peakKilobytes() - baseline) / 1024);
        std::printf("longest GUI-thread stall: %.1f ms (target: at most %.0f ms) %s\n", longestGapMs, frameBudgetMs,
                    longestGapMs <= frameBudgetMs ? "ok" : "OVER");
        // The exit code is the verdict: 0 only when no stall exceeded the frame budget.
        app.exit(longestGapMs <= frameBudgetMs ? 0 : 1);
    });
    // Deferred until the event loop runs, so the clocks, the ticker and the read all start
    // together.
    QTimer::singleShot(0, &app, [&] {
        total.start();
        sinceTick.start();
        ticker.start();
        resolver.startRequestAccess();
    });
    return app.exec();
}
