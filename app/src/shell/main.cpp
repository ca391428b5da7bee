#include "LyrantisApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    LyrantisApp app;
    app.start();
    return application.exec();
}
