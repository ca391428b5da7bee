// The Explore tab at the main window's default size, on the offscreen platform, with a
// prompt of 100 KB: each keystroke typed into it (at the end and in the middle of the text),
// with the text as many short lines (a pasted article) and as one paragraph, in Guided and in
// Full Control; a paste of the whole text; a switch between the two modes that show the
// prompt. Each step is followed by its posted work and a paint of the screen. The figure is
// the CPU time of the GUI thread, median and worst, against one frame at 60 Hz, and against
// the baseline of the same run: a bare text field of the prompt's width holding the same
// text (the toolkit's own cost of a keystroke, which lays out the whole paragraph typed in).

#include "bridge/BackendViewModel.h"
#include "bridge/RPCModels.h"
#include "generation/ExploreView.h"
#include "generation/core/SongGenerationQueue.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype promptBytes = 100 * 1024;
constexpr double frameMs = 16.0;
const QByteArray typed("and the night train hums along");

// Every request answers at once with no result.
class QuietBackend : public BackendViewModel
{
public:
    QCoro::Task<RPCResponse> send(QString, std::optional<JSONValue>, double) override
    {
        RPCResponse response;
        response.jsonrpc = u"2.0"_s;
        response.id = u"1"_s;
        co_return response;
    }
};

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double measure(QWidget *screen, const std::function<void()> &step)
{
    const double start = threadMs();
    step();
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

// A one-off step (a paste) is shown against the frame without a verdict.
void report(const QString &name, const Figures &f, const Figures *baseline = nullptr, bool oneOff = false)
{
    const char *verdict = oneOff ? "one-off" : f.worst() <= frameMs ? "ok" : "OVER BUDGET";
    std::printf("  %-52s median %7.2f ms  worst %7.2f ms  %5.2f of a frame  %s", qPrintable(name), f.median(),
                f.worst(), f.worst() / frameMs, verdict);
    if (baseline)
        std::printf("  %4.2fx the bare field", f.median() / baseline->median());
    std::printf("\n");
}

// Keystrokes typed at the end of the text and in its middle.
void typeInto(QPlainTextEdit *field, QWidget *screen, Figures &atEnd, Figures &inMiddle)
{
    field->moveCursor(QTextCursor::End);
    for (const char c : typed)
        atEnd.add(measure(screen, [&] { QTest::keyClick(field, c); }));
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(int(field->document()->characterCount() / 2));
    field->setTextCursor(cursor);
    for (const char c : typed)
        inMiddle.add(measure(screen, [&] { QTest::keyClick(field, c); }));
}

// About 100 KB of prose, as lines of about 70 characters or as one paragraph.
QString prose(bool lines)
{
    const QString sentence = u"We talked until the station lights went out and the last bus left "_s;
    QString text;
    text.reserve(promptBytes + sentence.size());
    while (text.size() < promptBytes) {
        text += sentence;
        if (lines)
            text += u'\n';
    }
    text.truncate(promptBytes);
    return text;
}

QPlainTextEdit *shownPrompt(QWidget *view)
{
    for (QPlainTextEdit *field : view->findChildren<QPlainTextEdit *>())
        if (field->accessibleName() == u"Song prompt"_s && field->isVisible())
            return field;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietBackend backend;
    SongGenerationQueue queue;

    std::printf("Explore tab: a prompt of %lld bytes, GUI-thread time, budget %.0f ms (one frame)\n",
                qlonglong(promptBytes), frameMs);

    for (const bool lines : {true, false}) {
        const QString text = prose(lines);
        Figures bareEnd, bareMiddle;
        {
            QPlainTextEdit bare;
            bare.setFrameShape(QFrame::NoFrame);
            bare.resize(270, 100);
            bare.show();
            bare.setPlainText(text);
            bare.setFocus();
            QCoreApplication::processEvents();
            typeInto(&bare, &bare, bareEnd, bareMiddle);
        }
        std::printf("Baseline: a bare text field, %s\n", lines ? "lines" : "one paragraph");
        report(u"keystroke at the end"_s, bareEnd);
        report(u"keystroke in the middle"_s, bareMiddle);
        for (const CreativeMode mode : {CreativeMode::guided, CreativeMode::full}) {
            ExploreView view(&backend, nullptr, &queue, nullptr);
            view.resize(1000, 700);
            view.show();
            view.model()->setCreativeMode(mode);
            QCoreApplication::processEvents();
            QPlainTextEdit *field = shownPrompt(&view);
            if (!field) {
                std::printf("  WRONG: no prompt field shown\n");
                return 1;
            }
            field->setFocus();

            Figures paste;
            for (int round = 0; round < 3; ++round) {
                field->clear();
                QCoreApplication::processEvents();
                QGuiApplication::clipboard()->setText(text);
                paste.add(measure(&view, [&] { QTest::keySequence(field, QKeySequence::Paste); }));
            }
            if (view.model()->prompt() != text)
                std::printf("  WRONG: the model does not hold the pasted prompt\n");

            Figures atEnd, inMiddle;
            typeInto(field, &view, atEnd, inMiddle);
            if (view.model()->prompt().size() != text.size() + 2 * typed.size())
                std::printf("  WRONG: the model missed keystrokes\n");

            const QString what = u"%1, %2"_s.arg(mode == CreativeMode::guided ? u"Guided"_s : u"Full Control"_s,
                                                   lines ? u"lines"_s : u"one paragraph"_s);
            std::printf("%s\n", qPrintable(what));
            report(u"keystroke at the end"_s, atEnd, &bareEnd);
            report(u"keystroke in the middle"_s, inMiddle, &bareMiddle);
            report(u"paste of the whole prompt"_s, paste, nullptr, true);

            if (mode == CreativeMode::full) {
                Figures switches;
                for (int round = 0; round < 6; ++round) {
                    const CreativeMode next = round % 2 == 0 ? CreativeMode::guided : CreativeMode::full;
                    switches.add(measure(&view, [&] { view.model()->setCreativeMode(next); }));
                }
                report(u"switch between Guided and Full Control"_s, switches);
            }
        }
    }
    return 0;
}
