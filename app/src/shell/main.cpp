#include "LyrantisApp.h"
#include "QuitSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QuitSignals quitSignals;
    quitSignals.install();
    LyrantisApp app;
    app.start();
    return application.exec();
}
