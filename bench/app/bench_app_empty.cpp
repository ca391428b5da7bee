// The baseline of the start-up figure: an empty Qt Widgets main window of the application's
// size, reported shown by the application's own hook.

#include "shell/ShownReporter.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ShownReporter::installIfAsked();
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    return application.exec();
}
