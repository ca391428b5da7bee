#include "QuitSignals.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

namespace {

// Both ends of the self-pipe; the write end is the only thing the handler touches.
int pipeEnds[2] = {-1, -1};

extern "C" void writeSignalNumber(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

void restoreDefaultActions()
{
    for (const int signal : QuitSignals::handledSignals())
        std::signal(signal, SIG_DFL);
}

} // namespace

QList<int> QuitSignals::handledSignals()
{
    return {SIGTERM, SIGINT, SIGHUP};
}

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{ }

QuitSignals::~QuitSignals()
{
    if (!m_installed)
        return;
    restoreDefaultActions();
    delete m_notifier;
    for (int &end : pipeEnds) {
        ::close(end);
        end = -1;
    }
}

bool QuitSignals::install()
{
    if (m_installed)
        return true;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_installed = true;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // The handler runs once per signal; the next one of the same kind has its default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    bool ok = true;
    for (const int signal : handledSignals())
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;

#ifndef QT_NO_SESSIONMANAGER
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { requestQuit(0); });
#endif
    return ok;
}

void QuitSignals::readSignals()
{
    unsigned char numbers[16];
    ssize_t read;
    int first = 0;
    while ((read = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        if (!first)
            first = numbers[0];
    }
    if (first)
        requestQuit(first);
}

void QuitSignals::requestQuit(int signal)
{
    // A second request of any kind while the quit runs ends the process at once.
    restoreDefaultActions();
    Q_EMIT quitRequested(signal);
    // The same path as File ▸ Quit.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
