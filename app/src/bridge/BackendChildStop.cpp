#include "BackendChildStop.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// Longest blocking wait between two reads of the child's output.
constexpr int drainSliceMs = 20;

// Reads and drops what the pipe holds; false once the output has ended.
bool dropOutput(int fd)
{
    char scratch[65536];
    for (;;) {
        const ssize_t read = ::read(fd, scratch, sizeof scratch);
        if (read > 0)
            continue;
        if (read < 0 && errno == EINTR)
            continue;
        return read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

BackendChildStop::BackendChildStop(QProcess *process, QSocketNotifier *input, QSocketNotifier *output)
    : QObject(process), m_process(process), m_input(input), m_output(output)
{ }

bool BackendChildStop::childRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

void BackendChildStop::begin()
{
    if (hasBegun())
        return;
    m_clock.start();
    delete m_input.data(); // closes the child's input: its end of requests
    if (!childRunning())
        return;
    QTimer::singleShot(terminateAfterMs, this, &BackendChildStop::escalate);
    QTimer::singleShot(killAfterMs, this, &BackendChildStop::escalate);
}

void BackendChildStop::escalate()
{
    if (!childRunning())
        return;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= killAfterMs && !m_killed) {
        m_killed = true;
        m_process->kill();
    } else if (elapsed >= terminateAfterMs && !m_terminated) {
        m_terminated = true;
        m_process->terminate();
    }
}

void BackendChildStop::waitForExit()
{
    begin();
    while (childRunning()) {
        escalate();
        int wait = drainSliceMs;
        if (m_output && m_output->isEnabled()) {
            if (!dropOutput(int(m_output->socket())))
                m_output->setEnabled(false); // ended: nothing more to read
        } else if (!m_killed) {
            // Nothing to read: sleep until the next step is due.
            const qint64 next = m_terminated ? killAfterMs : terminateAfterMs;
            wait = int(std::clamp<qint64>(next - m_clock.elapsed(), 1, killAfterMs));
        } else {
            wait = 1000;
        }
        // Reaps the child and delivers finished() when it has exited.
        if (m_process->waitForFinished(wait) || (m_killed && m_clock.elapsed() > killAfterMs + 5000))
            break;
    }
}
