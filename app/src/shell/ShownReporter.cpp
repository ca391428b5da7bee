/*
 * Installs an application-wide event filter only when the environment variable is set. It waits
 * for the first exposed QWindow, prints the steady-clock time once on the next loop turn, and then
 * removes itself.
 */
#include "ShownReporter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

const char *ShownReporter::variable()
{
    return "LYRANTIS_REPORT_SHOWN";
}

void ShownReporter::installIfAsked()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !qEnvironmentVariableIsSet(variable()))
        return;
    // Parented to the application, so the filter lives as long as the application and needs no
    // separate deletion.
    app->installEventFilter(new ShownReporter(app));
}

bool ShownReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Expose) {
        auto *window = qobject_cast<QWindow *>(watched);
        if (window && window->isExposed()) {
            m_seen = true;
            // The expose is handled (and the window painted) before the next turn of the loop.
            QTimer::singleShot(0, this, &ShownReporter::report);
        }
    }
    // Events are never swallowed; the filter only observes.
    return QObject::eventFilter(watched, event);
}

void ShownReporter::report()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("shown %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    QCoreApplication::instance()->removeEventFilter(this);
}
