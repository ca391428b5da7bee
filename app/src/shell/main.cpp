#include "LyrantisApp.h"
#include "QuitSignals.h"
#include "ShownReporter.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // The knowledge graph's web view shares the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The installed desktop entry is lyrantis.desktop: the windows' Wayland app id names it.
    QGuiApplication::setDesktopFileName(u"lyrantis"_s);
    ShownReporter::installIfAsked();
    QuitSignals quitSignals;
    quitSignals.install();
    LyrantisApp app;
    app.followSystemQuit(&quitSignals);
    app.start();
    const int status = application.exec();
    // Calls the backend's stop failed finish their coroutines before the objects go.
    QCoreApplication::sendPostedEvents();
    return status;
}
