// The Library tab over a library of 10,000 songs, on the offscreen platform: opening the
// tab in a shown window (the screen built beforehand as the tab container does; shown, the
// list loaded, the tag bar built, painted), each
// filter change (content type, tag, favourites first, through their buttons) and each
// keystroke in the search field, each followed by a paint. The figure is the CPU time of
// the GUI thread (decoding the list runs on worker threads and is not counted), median and
// worst of the rounds, against one frame at 60 Hz. A number as argument sets the rounds (for
// a profiler).

#include "bridge/BackendViewModel.h"
#include "bridge/ContactResolver.h"
#include "bridge/RPCModels.h"
#include "library/LibraryView.h"
#include "library/TagFilterChip.h"
#include "library/core/LibraryModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 10000;
constexpr int defaultRounds = 11;
constexpr double frameMs = 16.0;

const QStringList tagPool{u"night"_s,  u"travel"_s, u"memory"_s, u"love"_s,      u"demo"_s, u"acoustic"_s,
                          u"summer"_s, u"rain"_s,   u"city"_s,   u"80s-vibes"_s, u"loss"_s, u"home"_s};

QJsonObject song(int i)
{
    QJsonArray tags;
    for (int t = 0; t < i % 6; ++t)
        tags.append(tagPool[(i + t * 5) % tagPool.size()]);
    QJsonObject s{
        {u"id"_s, u"song-%1-4f1c-9a7e-2b3d5c6e7f80"_s.arg(i, 6, 10, QChar(u'0'))},
        {u"title"_s, u"Late Train Home, Take %1"_s.arg(i)},
        {u"genre"_s, u"indie folk"_s},
        {u"mood"_s, u"wistful"_s},
        {u"person"_s, u"+15550%1"_s.arg(i % 500, 3, 10, QChar(u'0'))},
        {u"favorited"_s, i % 7 == 0},
        {u"created_at"_s, u"2024-05-%1T21:00:00"_s.arg(i % 28 + 1, 2, 10, QChar(u'0'))},
        {u"content_type"_s,
         i % 3 == 0       ? u"article"_s
             : i % 3 == 1 ? u"conversation"_s
                          : u"manual"_s},
    };
    if (!tags.isEmpty())
        s.insert(u"tags"_s, tags);
    return s;
}

// Answers list_songs with the library and search_songs with every other song, at once.
class LibraryBackend : public BackendViewModel
{
public:
    JSONValue library;
    JSONValue searchResults;

    QCoro::Task<RPCResponse> send(QString method, std::optional<JSONValue>, double) override
    {
        RPCResponse response;
        response.jsonrpc = u"2.0"_s;
        response.id = u"1"_s;
        if (method == u"list_songs"_s)
            response.result = library;
        else if (method == u"search_songs"_s)
            response.result = searchResults;
        co_return response;
    }
};

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// GUI-thread time of the step, its posted work and a paint of the screen.
double measure(QWidget *screen, const std::function<void()> &step, const std::function<bool()> &done = {})
{
    const double start = threadMs();
    step();
    while (done && !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // blocks, as the real loop does
    QCoreApplication::processEvents();
    screen->repaint();
    return threadMs() - start;
}

struct Figures
{
    QList<double> samples;
    void add(double ms) { samples.append(ms); }
    double median() const
    {
        QList<double> s = samples;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double worst() const { return *std::max_element(samples.cbegin(), samples.cend()); }
};

void report(const char *name, const Figures &f)
{
    std::printf("  %-44s median %6.2f ms  worst %6.2f ms  %5.2f of a frame  %s\n", name, f.median(), f.worst(),
                f.worst() / frameMs, f.worst() <= frameMs ? "ok" : "OVER BUDGET");
}

QAbstractButton *segment(LibraryView *view, const QString &value)
{
    return view->findChild<QAbstractButton *>(u"contentType-"_s + value);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : defaultRounds;

    QJsonArray all;
    QJsonArray half;
    for (int i = 0; i < songCount; ++i) {
        all.append(song(i));
        if (i % 2 == 0)
            half.append(song(i));
    }
    LibraryBackend backend;
    backend.library = JSONValue::fromQt(all);
    backend.searchResults = JSONValue::fromQt(half);
    ContactResolver resolver;

    std::printf("Library tab: %d songs, GUI-thread time of %d rounds, budget %.0f ms (one frame)\n", songCount, rounds,
                frameMs);

    // The main window with its tab pages: another tab shows while the Library tab is built.
    QWidget window;
    window.resize(1000, 700);
    auto *tabs = new QStackedWidget(&window);
    auto *otherTab = new QWidget(tabs);
    tabs->addWidget(otherTab);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    window.show();
    QCoreApplication::processEvents();

    Figures firstOpen, open, reopen, types, tag, favorites, keystroke, searchAnswer;
    for (int round = 0; round < rounds; ++round) {
        backend.setLibrarySongs({});
        // The tab container builds every screen up front; opening the tab shows it.
        auto *view = new LibraryView(&backend, &resolver, {});
        tabs->addWidget(view);
        QCoreApplication::processEvents();
        const double start = threadMs();
        tabs->setCurrentWidget(view);
        while (view->model()->isLoading() || view->model()->filteredCount() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // blocks, as the real loop does
        QCoreApplication::processEvents();
        window.repaint();
        (round == 0 ? firstOpen : open).add(threadMs() - start);
        // Showing the tab again reloads the same list.
        tabs->setCurrentWidget(otherTab);
        QCoreApplication::processEvents();
        reopen.add(measure(
            &window, [&] { tabs->setCurrentWidget(view); }, [&] { return !view->model()->isLoading(); }));
        if (view->model()->filteredCount() != songCount)
            std::printf("  WRONG: %lld songs shown\n", qlonglong(view->model()->filteredCount()));

        for (const QString &type : {u"article"_s, u"conversation"_s, u"manual"_s, u"all"_s})
            types.add(measure(&window, [&] { segment(view, type)->click(); }));

        const QList<TagFilterChip *> chips = view->tagChips();
        if (chips.size() > 3) {
            tag.add(measure(&window, [&] { chips[3]->click(); }));
            tag.add(measure(&window, [&] { view->tagChips()[0]->click(); }));
        }
        auto *star = view->findChild<QToolButton *>(u"favoritesFirst"_s);
        favorites.add(measure(&window, [&] { star->click(); }));
        favorites.add(measure(&window, [&] { star->click(); }));

        auto *field = view->findChild<QLineEdit *>(u"searchField"_s);
        field->setFocus();
        for (const char c : QByteArray("take 12"))
            keystroke.add(measure(&window, [&] { QTest::keyClick(field, c); }));
        const qsizetype before = view->model()->filteredCount();
        searchAnswer.add(measure(
            &window, [&] { QTest::keyClick(field, Qt::Key_Return); },
            [&] { return view->model()->filteredCount() != before; }));
        delete view;
    }

    // The view model's own share: list_songs of the same list without any screen.
    Figures bridgeNew, bridgeSame;
    for (int round = 0; round < rounds; ++round) {
        backend.setLibrarySongs({});
        const auto reload = [&](Figures &into) {
            const double start = threadMs();
            auto task = backend.listSongs();
            bool finished = false;
            task.then([&finished] { finished = true; });
            while (!finished)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // blocks, as the real loop does
            into.add(threadMs() - start);
        };
        reload(bridgeNew);
        reload(bridgeSame);
    }

    report("opening the tab, first time in the process", firstOpen);
    report("opening the tab (load, tag bar, paint)", open);
    report("showing the tab again (same list reloaded)", reopen);
    report("content-type filter change", types);
    report("tag filter change", tag);
    report("favourites-first switch", favorites);
    report("search keystroke", keystroke);
    report("search answer applied (5,000 results)", searchAnswer);
    std::printf("Of which the view model's list_songs alone (no screen):\n");
    report("list_songs, a new list of 10,000", bridgeNew);
    report("list_songs, the same 10,000 again", bridgeSame);
    return 0;
}
