/*
 * Reports the application's version and its build number as optionals, turning an empty version or
 * an undefined or empty build macro into none.
 */
#include "AppBundle.h"

#include <QCoreApplication>

namespace AppBundle {

std::optional<QString> shortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

std::optional<QString> buildNumber()
{
#ifdef LYRANTIS_BUILD_NUMBER
    const QString build = QString::fromUtf8(LYRANTIS_BUILD_NUMBER);
#else
    const QString build;
#endif
    if (build.isEmpty())
        return std::nullopt;
    return build;
}

} // namespace AppBundle
