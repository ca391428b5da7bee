#include "LyrantisApp.h"
#include "QuitSignals.h"
#include "ShownReporter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include <thread>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // The knowledge graph's web view shares the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The font database (the system's font configuration read, its fonts listed) and the
    // application font's engine are the largest part of the first frame's work: made on a
    // thread of their own while the windows are built, which wait for them only when they
    // first measure text.
    std::thread fonts([] {
        QFontDatabase::families();
        QFontMetrics(QGuiApplication::font()).height();
    });
    // The installed desktop entry is lyrantis.desktop: the windows' Wayland app id names it.
    QGuiApplication::setDesktopFileName(u"lyrantis"_s);
    ShownReporter::installIfAsked();
    QuitSignals quitSignals;
    quitSignals.install();
    LyrantisApp app;
    app.followSystemQuit(&quitSignals);
    app.start();
    fonts.join();
    const int status = application.exec();
    // Calls the backend's stop failed finish their coroutines before the objects go.
    QCoreApplication::sendPostedEvents();
    return status;
}
