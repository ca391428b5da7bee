// A reply streamed at 500 pieces a second for 10 seconds: every GUI frame of the shown chat
// screen (holding a session of 2,000 messages) must stay under 50 ms. A 16 ms timer stands for
// the frames; the gap between its ticks is how long the GUI thread was busy. The same stream is
// first received with no screen shown, as the baseline of this machine and run.
// Then a message of 100 KB without a space is pasted into the composer and sent, and its reply
// streamed back: every frame of that must stay under 50 ms too.

#include "bridge/BackendViewModel.h"
#include "chat/ChatInputField.h"
#include "chat/ChatView.h"
#include "chat/core/ChatConversationStore.h"
#include "chat/core/ChatFileFormat.h"
#include "chat/core/ChatRoundTrip.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int frameMs = 16;
constexpr double limitMs = 50;

struct Frames
{
    double longest = 0;
    double longestBusy = 0; // the GUI thread's own time in its longest frame (a loaded machine adds none)
    double p99 = 0;
    int pieces = 0;
    double seconds = 0;
};

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Starts something and records the gaps between frame ticks until it is done (or a minute passed).
Frames measure(const std::function<void()> &start, const std::function<bool()> &done)
{
    QList<double> gaps;
    double busiest = 0;
    double cpuAtTick = threadMs();
    QElapsedTimer clock;
    QElapsedTimer total;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(frameMs);
    QList<std::pair<double, double>> slowest; // gap, the thread's own time in it
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const double gap = double(clock.nsecsElapsed()) / 1e6;
        const double cpu = threadMs();
        gaps.append(gap);
        busiest = std::max(busiest, cpu - cpuAtTick);
        if (gap > limitMs)
            slowest.append({gap, cpu - cpuAtTick});
        clock.restart();
        cpuAtTick = cpu;
    });
    total.start();
    clock.start();
    frames.start();
    start();
    while (!done() && total.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    frames.stop();
    for (const auto &[gap, busy] : std::as_const(slowest))
        std::printf("  frame of %.1f ms (%.1f ms of it busy)\n", gap, busy);
    Frames result;
    result.longestBusy = busiest;
    result.seconds = double(total.elapsed()) / 1000;
    if (!gaps.isEmpty()) {
        std::sort(gaps.begin(), gaps.end());
        result.longest = gaps.last();
        result.p99 = gaps.at(qsizetype(double(gaps.size() - 1) * 0.99));
    }
    return result;
}

// Sends one message and records the gaps between frame ticks until its exchange ends.
Frames streamOnce(BackendViewModel &backend, ChatRoundTrip &chat)
{
    int pieces = 0;
    QObject::connect(&backend, &BackendViewModel::streamingTextChanged, &chat, [&] { ++pieces; });
    bool done = false;
    QObject::connect(&chat, &ChatRoundTrip::exchangeFinished, &chat, [&] { done = true; });
    Frames result = measure(
        [&] {
            chat.setInputText(u"Write a long song about the harbour"_s);
            chat.sendMessage();
        },
        [&] { return done; });
    QObject::disconnect(&backend, nullptr, &chat, nullptr);
    QObject::disconnect(&chat, &ChatRoundTrip::exchangeFinished, nullptr, nullptr);
    result.pieces = pieces;
    return result;
}

// Waits without measuring (the screen settles).
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A key pressed and released in the widget, as the window system delivers it.
void postKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + u"/project"_s;
    QDir().mkpath(root + u"/src/lyrantis"_s);
    QDir().mkpath(root + u"/data/songs"_s);
    QDir().mkpath(root + u"/.venv/bin"_s);
    QFile::copy(QString::fromUtf8(BENCH_SERVER_DIR "/bench_stream_server.py"), root + u"/src/lyrantis/rpc_server.py"_s);
    QFile(root + u"/src/lyrantis/__init__.py"_s).open(QIODevice::WriteOnly);
    QFile::link(u"/usr/bin/python3"_s, root + u"/.venv/bin/python"_s);
    qputenv("LYRANTIS_AGENT_ROOT", QFile::encodeName(root));

    // A long session in the file the screen shows.
    ChatConversation session = ChatConversation::create(u"tevrin"_s);
    const int messageCount =
        qEnvironmentVariableIsSet("BENCH_MESSAGES") ? qEnvironmentVariableIntValue("BENCH_MESSAGES") : 2000;
    for (int i = 0; i < messageCount; ++i)
        session.addMessage(ChatMessage(i % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user,
                                       u"Message %1: a verse about trains, rain and the lights of the harbour "
                                       "at night, long enough to wrap over two lines in the bubble."_s.arg(i)));
    const QString sessions = dir.path() + u"/conversations.json"_s;
    QFile file(sessions);
    file.open(QIODevice::WriteOnly);
    file.write(ChatFileFormat::write({session}));
    file.close();

    BackendViewModel backend;
    backend.locator().setAppSupportDir(dir.path() + u"/appdata"_s);
    backend.setWaitScale(0.001);
    backend.start();
    QElapsedTimer connecting;
    connecting.start();
    while (!backend.isConnected() && connecting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // Baseline: the stream received with no screen.
    ChatConversationStore baselineStore(dir.path() + u"/baseline.json"_s);
    ChatRoundTrip baselineChat(&backend, &baselineStore);
    const Frames baseline = streamOnce(backend, baselineChat);

    ChatConversationStore store(sessions);
    ChatView view(&backend, &store, nullptr);
    view.resize(1100, 800);
    view.show();
    // The screen's first layout of the long session is not part of the stream.
    settle(1000);
    const Frames shown = streamOnce(backend, *view.roundTrip());

    // 100 KB without a space: pasted into the composer, then sent with Return.
    settle(500);
    auto *input = view.findChild<ChatInputField *>();
    const QString blob = u"x"_s.repeated(100 * 1024);
    QGuiApplication::clipboard()->setText(blob);
    input->setFocus();
    QElapsedTimer pasted;
    const Frames paste = measure([&] { postKey(input, Qt::Key_V, Qt::ControlModifier); },
                                 [&] {
                                     if (!pasted.isValid() && input->toPlainText().size() == blob.size())
                                         pasted.start();
                                     return pasted.isValid() && pasted.elapsed() > 500;
                                 });
    bool replied = false;
    QObject::connect(view.roundTrip(), &ChatRoundTrip::exchangeFinished, &view, [&] { replied = true; });
    const Frames send = measure([&] { postKey(input, Qt::Key_Return, Qt::NoModifier); }, [&] { return replied; });
    const bool sent = store.currentConversation() && store.currentConversation()->messages.size() >= 2
        && store.currentConversation()->messages.at(store.currentConversation()->messages.size() - 2).content == blob;
    backend.shutdown();

    std::printf("stream: %d pieces in %.1f s (baseline %d pieces in %.1f s)\n", shown.pieces, shown.seconds,
                baseline.pieces, baseline.seconds);
    std::printf("longest frame: %.1f ms shown, %.1f ms baseline, ratio %.2f (busy %.1f ms shown, %.1f ms baseline)\n",
                shown.longest, baseline.longest, baseline.longest > 0 ? shown.longest / baseline.longest : 0.0,
                shown.longestBusy, baseline.longestBusy);
    std::printf("99th percentile frame: %.1f ms shown, %.1f ms baseline, ratio %.2f\n", shown.p99, baseline.p99,
                baseline.p99 > 0 ? shown.p99 / baseline.p99 : 0.0);
    const bool ok = shown.longest < limitMs && shown.pieces >= 4000;
    std::printf("every frame under %.0f ms: %s\n", limitMs, ok ? "yes" : "NO");
    std::printf("100 KB message without spaces: longest frame %.1f ms pasting (busy %.1f ms), %.1f ms sending and "
                "streaming its reply (busy %.1f ms, %.1f s), ratio %.2f to the streaming baseline\n",
                paste.longest, paste.longestBusy, send.longest, send.longestBusy, send.seconds,
                baseline.longest > 0 ? std::max(paste.longest, send.longest) / baseline.longest : 0.0);
    const bool longOk = sent && paste.longest < limitMs && send.longest < limitMs;
    std::printf("100 KB message: every frame under %.0f ms: %s%s\n", limitMs, longOk ? "yes" : "NO",
                sent ? "" : " (the message was not sent)");
    return ok && longOk ? 0 : 1;
}
