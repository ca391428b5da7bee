#pragma once

#include <QObject>

// Start-up measurement: when LYRANTIS_REPORT_SHOWN is set, the first window exposed is
// reported on standard output as "shown <steady clock in nanoseconds>", once its expose
// has been handled (the window painted). Without the variable nothing is installed.
class ShownReporter : public QObject
{
public:
    static const char *variable();
    // Installs a reporter on the application when the variable is set.
    static void installIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ShownReporter(QObject *parent) : QObject(parent) { }
    void report();

    bool m_seen = false;
};
