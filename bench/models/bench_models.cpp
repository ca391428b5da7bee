// Applying a new 10,000-song list to the keyed list model that shows the library: the same
// list again, one changed song, 100 new songs, the list reversed and others. Each case starts
// from a model holding the first list (a view's worth of persistent indexes held), applies the
// second, and reports the median and the worst thread time against one frame at 60 Hz. Arguments:
// a part of a case's name runs that case alone, and a number after it sets the rounds (for a
// profiler).

#include "bridge/models/RecordListModel.h"
#include "bridge/records/SongSummary.h"

#include <QCoreApplication>
#include <QPersistentModelIndex>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 10000;
constexpr int defaultRounds = 15;
constexpr double frameMs = 16.0;

SongSummary song(int i, const QString &prefix = u"song"_s)
{
    SongSummary s;
    s.id = u"%1-%2-4f1c-9a7e-2b3d5c6e7f80"_s.arg(prefix).arg(i, 6, 10, QChar(u'0'));
    s.title = u"Late Train Home, Take %1"_s.arg(i);
    s.genre = u"indie folk"_s;
    s.mood = u"wistful"_s;
    s.person = u"+15550%1"_s.arg(i % 500, 3, 10, QChar(u'0'));
    s.favorited = i % 7 == 0;
    s.tags = QStringList{u"night"_s, u"travel"_s, u"memory"_s, u"draft-%1"_s.arg(i % 13)};
    s.provider = u"openrouter"_s;
    s.createdAt = u"2024-05-%1T21:00:00"_s.arg(i % 28 + 1, 2, 10, QChar(u'0'));
    s.contentType = i % 3 ? u"conversation"_s : u"article"_s;
    s.audioFile = u"/home/user/.local/share/LyrantisAgent/audio/song-%1.wav"_s.arg(i);
    return s;
}

QList<SongSummary> library()
{
    QList<SongSummary> songs;
    songs.reserve(songCount);
    for (int i = 0; i < songCount; ++i)
        songs.append(song(i));
    return songs;
}

struct Case
{
    const char *name;
    std::function<QList<SongSummary>(QList<SongSummary>)> change;
};

// CPU time of this thread, so other work on the machine does not count.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const QList<double> &values)
{
    return *std::max_element(values.cbegin(), values.cend());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<SongSummary> base = library();

    const QList<Case> cases{
        {"unchanged (a copy, compared in full)",
         [](QList<SongSummary> s) { return QList<SongSummary>(s.cbegin(), s.cend()); }},
        {"one song changed",
         [](QList<SongSummary> s) {
             s[songCount / 2].favorited = !s[songCount / 2].favorited;
             return s;
         }},
        {"100 new songs at the top",
         [](QList<SongSummary> s) {
             for (int i = 0; i < 100; ++i)
                 s.prepend(song(i, u"new"_s));
             return s;
         }},
        {"100 new songs scattered",
         [](QList<SongSummary> s) {
             for (int i = 0; i < 100; ++i)
                 s.insert(i * 100, song(i, u"new"_s));
             return s;
         }},
        {"10 new songs scattered",
         [](QList<SongSummary> s) {
             for (int i = 0; i < 10; ++i)
                 s.insert(i * 1000, song(i, u"new"_s));
             return s;
         }},
        {"10 songs removed, scattered",
         [](QList<SongSummary> s) {
             for (int i = 9; i >= 0; --i)
                 s.remove(i * 1000 + 7);
             return s;
         }},
        {"one song moved to the top",
         [](QList<SongSummary> s) {
             s.move(songCount - 1, 0);
             return s;
         }},
        {"reversed",
         [](QList<SongSummary> s) {
             std::reverse(s.begin(), s.end());
             return s;
         }},
    };

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRounds;
    std::printf("Keyed list model: %d songs, median and worst of %d applies, target %.0f ms (one frame)\n", songCount,
                rounds, frameMs);
    for (const Case &c : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only))
            continue;
        const QList<SongSummary> next = c.change(base);
        QList<double> times;
        for (int round = 0; round < rounds; ++round) {
            RecordListModel<SongSummary> model([](const SongSummary &s) { return s.id; });
            model.setRecords(base);
            QList<QPersistentModelIndex> visible; // a view's worth of rows and a selection
            for (int row = 0; row < 40; ++row)
                visible.append(QPersistentModelIndex(model.index(row * 250)));
            const QList<SongSummary> copy(next.cbegin(), next.cend()); // not shared with anything
            const double start = threadMs();
            model.setRecords(copy);
            times.append(threadMs() - start);
            if (model.records() != next)
                std::printf("  WRONG RESULT for %s\n", c.name);
        }
        std::printf("  %-40s median %6.2f ms  worst %6.2f ms  %5.2f of a frame  %s\n", c.name, median(times),
                    worst(times), worst(times) / frameMs, worst(times) <= frameMs ? "ok" : "OVER BUDGET");
    }
    return 0;
}
