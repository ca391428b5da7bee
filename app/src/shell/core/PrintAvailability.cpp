/*
 * Keeps one shared list of screens currently showing a song and reports whether that list is
 * non-empty. A screen is listed at most once, and its destruction removes it, so songShownChanged
 * fires only when the list becomes empty or non-empty.
 */
#include "PrintAvailability.h"

PrintAvailability *PrintAvailability::instance()
{
    static PrintAvailability availability;
    return &availability;
}

void PrintAvailability::setSongShown(QObject *screen, bool shown)
{
    if (!screen)
        return;
    const bool before = songShown();
    if (shown && !m_screens.contains(screen)) {
        m_screens.append(screen);
        connect(screen, &QObject::destroyed, this, &PrintAvailability::forget);
    } else if (!shown && m_screens.removeOne(screen)) {
        disconnect(screen, &QObject::destroyed, this, &PrintAvailability::forget);
    }
    if (songShown() != before)
        Q_EMIT songShownChanged(songShown());
}

void PrintAvailability::forget(QObject *screen)
{
    const bool before = songShown();
    m_screens.removeOne(screen);
    if (songShown() != before)
        Q_EMIT songShownChanged(songShown());
}
