#pragma once

#include <QList>
#include <QObject>

// Whether any song screen currently shows a song, so "Print Song…" is offered only then.
// A song screen reports itself with setSongShown(this, true/false); a screen that goes
// away counts as no longer showing one.
class PrintAvailability : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool songShown READ songShown NOTIFY songShownChanged)

public:
    static PrintAvailability *instance();

    bool songShown() const { return !m_screens.isEmpty(); }
    void setSongShown(QObject *screen, bool shown);

Q_SIGNALS:
    void songShownChanged(bool shown);

private:
    using QObject::QObject;
    void forget(QObject *screen);

    QList<QObject *> m_screens;
};
