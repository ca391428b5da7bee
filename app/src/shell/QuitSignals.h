#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Ends the application through its normal quit path when the system asks: SIGTERM, SIGINT
// and SIGHUP, and the session manager's request to save before logout. The signal handler
// only writes the signal's number to a pipe; a notifier on the GUI thread reads it and asks
// the application to quit. From the first such signal on the three are back at their
// default action, so a second one during the quit ends the process at once.
// One instance per process.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    static QList<int> handledSignals();

    explicit QuitSignals(QObject *parent = nullptr);
    // Gives the three signals back their default action.
    ~QuitSignals() override;

    // Installs the handlers; false when the pipe or a handler cannot be set up.
    bool install();

Q_SIGNALS:
    // A quit was asked for (the signal's number, 0 for the session manager); the
    // application's quit follows from the event loop.
    void quitRequested(int signal);

private:
    void readSignals();
    void requestQuit(int signal);

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
