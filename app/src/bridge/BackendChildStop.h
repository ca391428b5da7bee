#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QProcess;
class QSocketNotifier;

// The staged end of one backend child: its input is closed, its own exit awaited, SIGTERM sent
// past terminateAfterMs and SIGKILL past killAfterMs (both counted from the input's closing).
// A child of the process object, so it outlives the client that started the child; the process
// object is deleted once the child has exited.
class BackendChildStop : public QObject
{
    Q_OBJECT

public:
    static constexpr int terminateAfterMs = 1000;
    static constexpr int killAfterMs = 2000;

    // `input` and `output` are the client's notifiers on the child's pipes (children of the
    // process too): deleting the input one closes the child's input, the output one is read
    // and dropped while waiting.
    BackendChildStop(QProcess *process, QSocketNotifier *input, QSocketNotifier *output);

    // Closes the input and arms the two time-outs, run from the event loop. Once only.
    void begin();
    // Begins, then blocks until the child has exited, sending the signals at the same times
    // and dropping its output meanwhile; for the quit, when no event loop runs any more.
    void waitForExit();
    bool hasBegun() const { return m_clock.isValid(); }

private:
    // Sends what the time since begin() calls for.
    void escalate();
    bool childRunning() const;

    QProcess *m_process;
    QPointer<QSocketNotifier> m_input;
    QPointer<QSocketNotifier> m_output;
    QElapsedTimer m_clock;
    bool m_terminated = false;
    bool m_killed = false;
};
