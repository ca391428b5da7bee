#include "LyrantisApp.h"
#include "QuitSignals.h"
#include "ShownReporter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The knowledge graph's web view shares the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ShownReporter::installIfAsked();
    QuitSignals quitSignals;
    quitSignals.install();
    LyrantisApp app;
    app.start();
    return application.exec();
}
