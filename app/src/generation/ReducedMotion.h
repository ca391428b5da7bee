#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Whether the desktop asks applications to keep motion to a minimum: KDE's animation speed
// set to instant (kdeglobals), GTK's animations switched off (settings.ini), or GNOME's
// "enable-animations" off (asked of gsettings once, in the background). Until GNOME's answer
// arrives the configuration files decide.
class ReducedMotion
{
public:
    static bool requested();
    // A fixed answer for tests; none asks the desktop again.
    static void setOverride(std::optional<bool> reduced);

    // The answer of the configuration files under `configHome`, none when they say nothing.
    static std::optional<bool> fromConfigFiles(const QString &configHome);
    // The answer in the output of "gsettings get org.gnome.desktop.interface enable-animations".
    static std::optional<bool> fromGSettings(const QByteArray &output);
};
