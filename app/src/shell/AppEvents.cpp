/*
 * Keeps one process-wide AppEvents made on first use, and emits each post from its signals,
 * wrapping tab-switch payloads in a QVariant.
 */
#include "AppEvents.h"

AppEvents *AppEvents::instance()
{
    static AppEvents events;
    return &events;
}

void AppEvents::postSwitchToTab(const TabSwitchRequest &request)
{
    Q_EMIT instance()->switchToTab(QVariant::fromValue(request));
}

void AppEvents::postSwitchToTab(int tabNumber)
{
    Q_EMIT instance()->switchToTab(QVariant(tabNumber));
}

void AppEvents::postSwitchToTab(const QVariant &object)
{
    Q_EMIT instance()->switchToTab(object);
}

void AppEvents::postPrintSong()
{
    Q_EMIT instance()->printSong();
}
