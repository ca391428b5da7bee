#pragma once

#include <QString>

// The application's bundled resources (symbol drawings, artwork). They live in a static
// library, so they are registered here: once when this file is linked in, and again on
// demand, which is harmless.
class AppResources
{
public:
    AppResources() = delete;

    static void ensureRegistered();

    // The application's artwork.
    static QString artworkPath()
    {
        using namespace Qt::StringLiterals;
        return u":/images/ZidIrarad.png"_s;
    }
};
