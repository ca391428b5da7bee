#pragma once

#include "TabSwitchRequest.h"

#include <QObject>
#include <QVariant>

// The application-wide notifications. Post on the GUI thread; every receiver runs in
// the sender's turn.
//
// "switchToTab" carries a TabSwitchRequest or a bare tab number (int); every tab container
// receives every switch and ignores any other object. "printSong" carries nothing.
class AppEvents : public QObject
{
    Q_OBJECT

public:
    static AppEvents *instance();

    // Posts "switchToTab" with a request.
    static void postSwitchToTab(const TabSwitchRequest &request);
    // Posts "switchToTab" with a bare tab number (stored unchanged by the receivers).
    static void postSwitchToTab(int tabNumber);
    // Posts "switchToTab" with any object (receivers ignore what they do not know).
    static void postSwitchToTab(const QVariant &object);
    static void postPrintSong();

Q_SIGNALS:
    void switchToTab(const QVariant &object);
    void printSong();

private:
    using QObject::QObject;
};
