#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zarvella"));
    QCoreApplication::setApplicationName(QStringLiteral("Lyrantis"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LYRANTIS_VERSION));
    QMainWindow window;
    window.resize(1000, 700);
    window.setWindowTitle(QStringLiteral("Lyrantis"));
    window.show();
    return app.exec();
}
